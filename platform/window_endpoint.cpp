// The serving end: the process endpoint, its I/O thread and its accepted connections.
#include "platform/window_transport.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/window_runtime.h"

namespace vok::win::transport {

namespace {

// The longest frame expected: a header followed by a full WM_COPYDATA payload. It sizes the
// receive buffer in serve().
constexpr size_t kMaxFrame = sizeof(FrameHeader) + kMaxCopyData;

// --- The endpoint.

class Endpoint {
 public:
  // Counts users of the one shared endpoint: the first call starts it, later ones only add to the
  // count. A failed start leaves users_ at 0, so the next call tries again from the beginning.
  bool acquire() {
    std::lock_guard lock(mutex_);
    if (users_ > 0) {
      ++users_;
      return true;
    }
    if (!start()) return false;
    users_ = 1;
    return true;
  }

  // The last user stops the endpoint; a call without a matching acquire() is ignored. The mutex
  // stays held while stop() joins the I/O thread, so nothing that thread runs may wait for this
  // mutex.
  void release() {
    std::lock_guard lock(mutex_);
    if (users_ == 0 || --users_ > 0) return;
    stop();
  }

  // Returns 0 when the endpoint is not running. inUse is called with the mutex held, so it must
  // not call back into the endpoint.
  HWND newHandle(bool (*inUse)(HWND)) {
    std::lock_guard lock(mutex_);
    if (users_ == 0) return 0;
    for (;;) {
      // The sequence runs from 1 to kSequenceMask and then starts again at 1. Skipping 0 keeps the
      // first handle of slot 0 from being the null handle.
      counter_ = (counter_ & kSequenceMask) + 1;
      if (counter_ > kSequenceMask) counter_ = 1;
      const HWND hwnd = (slot_ << kSequenceBits) | counter_;
      // In slot 0 the sequence 65535 would give 0xFFFF, which is HWND_BROADCAST. After a wrap, a
      // long-lived window may still hold its old number, so that one is passed over too.
      if (hwnd == HWND_BROADCAST || inUse(hwnd)) continue;
      // The next owner of the slot goes on from here.
      [[maybe_unused]] ssize_t n = pwrite(slotFd_, &counter_, sizeof counter_, 0);
      return hwnd;
    }
  }

  // kSlotCount is one past the last valid slot and stands for "no slot".
  uint32_t slot() {
    std::lock_guard lock(mutex_);
    return users_ > 0 ? slot_ : kSlotCount;
  }

  std::string classDir() {
    std::lock_guard lock(mutex_);
    return users_ > 0 ? classDir_ : std::string();
  }

 private:
  bool start() {
    if (!runtime::prepare(dir_)) return false;
    classDir_ = runtime::prepareSubdir(dir_, "class");
    // The slot comes before the socket and the sweep, because its lock is what entitles this
    // process to remove the files left under that slot number.
    if (classDir_.empty() || !claimSlot()) return false;
    socketPath_ = socketPath(dir_, slot_);
    sockaddr_un addr{};
    if (!fillAddress(socketPath_, addr)) return abandonStart();
    // SOCK_SEQPACKET keeps message boundaries, so one receive yields one frame. The listener is
    // non-blocking so that acceptPeers() can accept until nothing is left.
    listenFd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listenFd_ < 0) return abandonStart();
    unlink(socketPath_.c_str());  // left by an earlier owner of the slot
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listenFd_, 64) != 0) {
      return abandonStart();
    }
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    epollFd_ = epoll_create1(EPOLL_CLOEXEC);
    if (stopFd_ < 0 || epollFd_ < 0 || !watch(listenFd_) || !watch(stopFd_)) return abandonStart();
    // Runs before any window of this endpoint can be published: classDir() waits for the mutex
    // until the start is over. Every entry found for this slot is therefore a leftover.
    sweepSlotEntries(classDir_, slot_);
    try {
      thread_ = std::thread([this] { serve(); });
    } catch (...) {
      return abandonStart();
    }
    return true;
  }

  bool abandonStart() {
    closeAll();
    return false;
  }

  // The eventfd wakes epoll_wait. The join must come before closeAll(), since the I/O thread uses
  // these descriptors until it returns.
  void stop() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(stopFd_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    closeAll();
  }

  // Also cleans up a partial start, where descriptors not yet opened are still -1. The slot lock
  // is closed last: once it is free, another process may bind the same socket path, and a later
  // unlink would remove that process's socket.
  void closeAll() {
    if (listenFd_ >= 0) {
      close(listenFd_);
      unlink(socketPath_.c_str());
    }
    if (epollFd_ >= 0) close(epollFd_);
    if (stopFd_ >= 0) close(stopFd_);
    if (slotFd_ >= 0) close(slotFd_);  // frees the slot
    listenFd_ = epollFd_ = stopFd_ = slotFd_ = -1;
    slot_ = kSlotCount;
  }

  // The first slot whose lock file nobody holds; its counter goes on where the last owner left.
  bool claimSlot() {
    // With slots 0 and 1 held by other processes, both flock calls fail and slot 2 is taken. The
    // descriptor stays open in slotFd_ because closing it drops the lock.
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
      const std::string path = slotLockPath(dir_, slot);
      const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd < 0) return false;
      if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        continue;
      }
      uint32_t counter = 0;
      // A new lock file is empty, so the read comes up short and the counter starts at 0, making
      // the first sequence number 1.
      if (pread(fd, &counter, sizeof counter, 0) != sizeof counter) counter = 0;
      slotFd_ = fd;
      slot_ = slot;
      counter_ = counter & kSequenceMask;
      return true;
    }
    return false;
  }

  bool watch(int fd) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    return epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev) == 0;
  }

  // --- The I/O thread.
  void serve() {
    std::unordered_map<int, std::shared_ptr<PeerConnection>> peers;
    std::vector<char> buffer(kMaxFrame + 1);
    epoll_event events[32];
    for (;;) {
      const int n = epoll_wait(epollFd_, events, 32, -1);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      for (int i = 0; i < n; ++i) {
        const int fd = events[i].data.fd;
        if (fd == stopFd_) {
          for (auto& [peerFd, peer] : peers) dropPeer(*peer);
          return;
        }
        if (fd == listenFd_) {
          acceptPeers(peers);
          continue;
        }
        auto it = peers.find(fd);
        if (it == peers.end()) continue;
        if (!readPeer(it->second, buffer)) {
          dropPeer(*it->second);
          peers.erase(it);
        }
      }
    }
  }

  void acceptPeers(std::unordered_map<int, std::shared_ptr<PeerConnection>>& peers) {
    for (;;) {
      // Linux does not pass the listener's non-blocking mode on to accepted sockets, which is why
      // readPeer() asks for MSG_DONTWAIT on each receive.
      const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // EAGAIN, or out of descriptors: the rest waits in the backlog
      }
      uint32_t pid = 0;
      if (!peerAllowed(fd, &pid)) {
        close(fd);
        continue;
      }
      boundSends(fd);
      if (!watch(fd)) {
        close(fd);
        continue;
      }
      // From here the PeerConnection owns the descriptor and closes it in its destructor; the
      // failure paths above have to close it themselves.
      peers[fd] = std::make_shared<PeerConnection>(fd, pid);
    }
  }

  // False when the connection is finished (closed by the peer, or a malformed frame).
  bool readPeer(const std::shared_ptr<PeerConnection>& peer, std::vector<char>& buffer) {
    for (;;) {
      iovec part{buffer.data(), buffer.size()};
      msghdr msg{};
      msg.msg_iov = &part;
      msg.msg_iovlen = 1;
      const ssize_t n = recvmsg(peer->fd(), &msg, MSG_DONTWAIT);
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
      }
      // MSG_TRUNC means the frame was larger than the buffer and its tail is lost, so the
      // connection is given up.
      if (n == 0 || (msg.msg_flags & MSG_TRUNC) != 0) return false;
      if (!handleFrame(peer, buffer.data(), static_cast<size_t>(n))) return false;
    }
  }

  // False ends the connection and is kept for frames that break the protocol. A window that does
  // not exist is an ordinary outcome, answered with kStatusNoWindow.
  bool handleFrame(const std::shared_ptr<PeerConnection>& peer, const char* bytes, size_t size) {
    if (size < sizeof(FrameHeader)) return false;
    FrameHeader h;
    std::memcpy(&h, bytes, sizeof h);
    // The stated length must match what arrived: a frame announcing 10 data bytes has to be
    // exactly 10 bytes longer than the header.
    if (h.magic != FrameHeader::kMagic || h.dataLength != size - sizeof h) return false;
    const bool copyData = (h.flags & FrameHeader::kFlagCopyData) != 0;
    if (h.dataLength > 0 && !copyData) return false;
    // The data pointer leads into the receive buffer, which the next frame overwrites, so whatever
    // is queued needs its own copy of the bytes.
    detail::RemoteMessage m{h.hwnd,   h.message,        h.wParam,    h.lParam,
                            copyData, bytes + sizeof h, h.dataLength};
    switch (h.kind) {
      case FrameHeader::kSend: {
        if (copyData && h.message != WM_COPYDATA) return false;
        // Only a refused send is answered here. An accepted one is queued with the connection and
        // request id that its answer needs.
        auto sent = detail::queueRemoteSend(m, peer, h.requestId);
        if (!sent) {
          peer->reply(h.requestId, kStatusNoWindow, 0);
          return true;
        }
        // The map holds weak pointers, so entries of finished sends linger until they are pruned.
        // 64 is the point where pruning begins, not a limit: live sends stay and the map may grow
        // past it.
        if (peer->inFlight.size() >= 64) {
          std::erase_if(peer->inFlight, [](const auto& entry) { return entry.second.expired(); });
        }
        peer->inFlight[h.requestId] = sent;
        return true;
      }
      case FrameHeader::kPost:
        if (copyData) return false;
        // A post is answered as soon as it is queued, so kStatusOk does not mean that the
        // procedure has run.
        peer->reply(h.requestId,
                    detail::queueRemotePost(m, peer->peerPid()) ? kStatusOk : kStatusNoWindow, 0);
        return true;
      case FrameHeader::kCancel: {
        auto it = peer->inFlight.find(h.requestId);
        // An unknown id is no error: the send may have been refused, or its entry pruned after it
        // finished. A cancel gets no reply.
        if (it == peer->inFlight.end()) return true;
        if (auto sent = it->second.lock()) sent->withdraw();
        peer->inFlight.erase(it);
        return true;
      }
      case FrameHeader::kQuery: {
        // The reply carries the owner's thread id as its result and this process's id as the extra
        // value.
        const uint32_t tid = detail::ownerThreadOf(h.hwnd);
        peer->reply(h.requestId, tid != 0 ? kStatusOk : kStatusNoWindow, tid,
                    static_cast<uint64_t>(getpid()));
        return true;
      }
      default:
        return false;
    }
  }

  // The sender is gone: what it sent and has not started never runs.
  static void dropPeer(PeerConnection& peer) {
    for (auto& [id, weak] : peer.inFlight) {
      if (auto sent = weak.lock()) sent->withdraw();
    }
    peer.inFlight.clear();
  }

  // Guards the count, the slot and the handle counter. The I/O thread reads the descriptors
  // without it, which works because they are set before that thread starts and change only after
  // it is joined.
  std::mutex mutex_;
  int users_ = 0;
  std::string dir_;
  std::string classDir_;
  std::string socketPath_;
  uint32_t slot_ = kSlotCount;
  uint32_t counter_ = 0;
  int slotFd_ = -1;
  int listenFd_ = -1;
  int stopFd_ = -1;
  int epollFd_ = -1;
  std::thread thread_;
};

Endpoint& endpoint() {
  static auto* e =
      new Endpoint;  // never destroyed: other threads may use it while the process ends
  return *e;
}
}  // namespace

// --- PeerConnection.

PeerConnection::~PeerConnection() { close(fd_); }

// A reply reuses the request's header layout: the result travels in lParam and the extra value in
// wParam, with no data after the header.
void PeerConnection::reply(uint32_t requestId, uint8_t status, int64_t result, uint64_t extra) {
  FrameHeader h;
  h.kind = FrameHeader::kReply;
  h.status = status;
  h.requestId = requestId;
  h.lParam = result;
  h.wParam = extra;
  [[maybe_unused]] bool sent = sendFrame(fd_, h, nullptr);  // a vanished sender needs no reply
}

// --- Endpoint.

bool acquireEndpoint() { return endpoint().acquire(); }
void releaseEndpoint() { endpoint().release(); }
HWND newHandle(bool (*inUse)(HWND)) { return endpoint().newHandle(inUse); }
uint32_t ownSlot() { return endpoint().slot(); }
std::string endpointClassDir() { return endpoint().classDir(); }

}  // namespace vok::win::transport
