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

constexpr size_t kMaxFrame = sizeof(FrameHeader) + kMaxCopyData;
// How often an owner thread tries a connection somebody else is reading before it gives it up.
constexpr int kReadAttempts = 64;
// The connections one thread watches in its waits at most (the others stay with the I/O thread).
// Each one taken over or given up costs calls on both epoll sets, not on every wait.
constexpr size_t kMaxWatchedPeers = 4;
// Numbers the routings, so that a thread watches the connections used last.
std::atomic<uint64_t> g_routings{0};

void routeTo(PeerConnection& peer, uint32_t owner) {
  peer.routedTo.store(owner, std::memory_order_relaxed);
  peer.routedSequence.store(g_routings.fetch_add(1, std::memory_order_relaxed) + 1,
                            std::memory_order_relaxed);
}

// --- Reading a connection (the I/O thread, or the owner thread it was last routed to).

// One frame: queued for the window's owner, or answered. False when the connection is finished
// (a malformed frame).
bool handleFrame(const std::shared_ptr<PeerConnection>& peer, const char* bytes, size_t size)
    VOK_REQUIRES(peer->readMutex) {
  if (size < sizeof(FrameHeader)) return false;
  FrameHeader h;
  std::memcpy(&h, bytes, sizeof h);
  if (h.magic != FrameHeader::kMagic || h.dataLength != size - sizeof h) return false;
  const bool copyData = (h.flags & FrameHeader::kFlagCopyData) != 0;
  if (h.dataLength > 0 && !copyData) return false;
  detail::RemoteMessage m{h.hwnd,   h.message,        h.wParam,    h.lParam,
                          copyData, bytes + sizeof h, h.dataLength};
  uint32_t owner = 0;
  switch (h.kind) {
    case FrameHeader::kSend: {
      if (copyData && h.message != WM_COPYDATA) return false;
      auto sent = detail::queueRemoteSend(m, peer, h.requestId, owner);
      if (!sent) {
        peer->reply(h.requestId, kStatusNoWindow, 0);
        return true;
      }
      routeTo(*peer, owner);
      if (peer->inFlight.size() >= 64) {
        std::erase_if(peer->inFlight, [](const auto& entry) { return entry.second.expired(); });
      }
      peer->inFlight[h.requestId] = sent;
      return true;
    }
    case FrameHeader::kPost: {
      if (copyData) return false;
      const bool queued = detail::queueRemotePost(m, peer->peerPid(), owner);
      if (queued) routeTo(*peer, owner);
      peer->reply(h.requestId, queued ? kStatusOk : kStatusNoWindow, 0);
      return true;
    }
    case FrameHeader::kCancel: {
      auto it = peer->inFlight.find(h.requestId);
      if (it == peer->inFlight.end()) return true;
      if (auto sent = it->second.lock()) sent->withdraw();
      peer->inFlight.erase(it);
      return true;
    }
    case FrameHeader::kQuery: {
      const uint32_t tid = detail::ownerThreadOf(h.hwnd);
      peer->reply(h.requestId, tid != 0 ? kStatusOk : kStatusNoWindow, tid,
                  static_cast<uint64_t>(getpid()));
      return true;
    }
    default:
      return false;
  }
}

// Reads the frames waiting on the connection: every one (drain), or the first one (an owner
// thread: it is woken again, or the I/O thread is, while more wait). False when the connection
// is finished (closed by the peer, or a malformed frame); it stays finished for every later
// reader.
bool readFrames(const std::shared_ptr<PeerConnection>& peer, std::vector<char>& buffer, bool drain)
    VOK_REQUIRES(peer->readMutex) {
  if (peer->finished.load(std::memory_order_relaxed)) return false;
  for (;;) {
    iovec part{buffer.data(), buffer.size()};
    msghdr msg{};
    msg.msg_iov = &part;
    msg.msg_iovlen = 1;
    const ssize_t n = recvmsg(peer->fd(), &msg, MSG_DONTWAIT);
    bool ok = true;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
      ok = false;
    } else if (n == 0 || (msg.msg_flags & MSG_TRUNC) != 0) {
      ok = false;
    } else {
      ok = handleFrame(peer, buffer.data(), static_cast<size_t>(n));
    }
    if (!ok) {
      peer->finished.store(true, std::memory_order_relaxed);
      return false;
    }
    if (!drain) return true;
  }
}

// The sender is gone: what it sent and has not started never runs.
void dropPeer(PeerConnection& peer) {
  ScopedLock lock(peer.readMutex);
  peer.finished.store(true, std::memory_order_relaxed);
  for (auto& [id, weak] : peer.inFlight) {
    if (auto sent = weak.lock()) sent->withdraw();
  }
  peer.inFlight.clear();
}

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

  // An accepted connection is registered exclusive: of the epoll sets that watch it (this one,
  // and those of the owner threads that sleep with it) its frames wake the first one waiting.
  // Edge-triggered: the I/O thread reads every frame when woken, except one it leaves to an
  // owner thread coming back to its wait, which it is not woken for again.
  static constexpr uint32_t kPeerEvents = EPOLLIN | EPOLLEXCLUSIVE | EPOLLET;
  bool watch(int fd, uint32_t events = EPOLLIN) {
    epoll_event ev{};
    ev.events = events;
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
          ScopedLock lock(peersMutex_);
          for (auto& peer : peers_) peer->listed = false;
          peers_.clear();
          return;
        }
        if (fd == listenFd_) {
          acceptPeers(peers);
          continue;
        }
        auto it = peers.find(fd);
        if (it == peers.end()) continue;
        int returning = PeerConnection::kOwnerReturning;
        if (it->second->handOff.compare_exchange_strong(returning, PeerConnection::kFrameLeft,
                                                        std::memory_order_acq_rel)) {
          continue;  // the owner thread reads it
        }
        bool open = false;
        {
          ScopedLock lock(it->second->readMutex);
          open = readFrames(it->second, buffer, true);
        }
        if (!open) {
          dropPeer(*it->second);
          {
            // Unlisted first: an owner thread no longer puts it back into the set.
            ScopedLock lock(peersMutex_);
            it->second->listed = false;
            std::erase(peers_, it->second);
          }
          epoll_ctl(epollFd_, EPOLL_CTL_DEL, fd, nullptr);
          peers.erase(it);
        }
      }
    }
  }

  void acceptPeers(std::unordered_map<int, std::shared_ptr<PeerConnection>>& peers) {
    for (;;) {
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
      if (!watch(fd, kPeerEvents)) {
        close(fd);
        continue;
      }
      auto peer = std::make_shared<PeerConnection>(fd, pid);
      peers[fd] = peer;
      ScopedLock lock(peersMutex_);
      peer->listed = true;
      peers_.push_back(std::move(peer));
    }
  }

 public:
  // The connections whose last frame was for a window of thread tid.
  void peersRoutedTo(uint32_t tid, std::vector<std::shared_ptr<PeerConnection>>& out)
      VOK_EXCLUDES(peersMutex_) {
    ScopedLock lock(peersMutex_);
    const size_t first = out.size();
    for (const auto& peer : peers_) {
      if (peer->routedTo.load(std::memory_order_relaxed) == tid &&
          !peer->finished.load(std::memory_order_relaxed)) {
        out.push_back(peer);
      }
    }
    // Only the most recently used ones.
    if (out.size() - first > kMaxWatchedPeers) {
      const auto begin = out.begin() + static_cast<ptrdiff_t>(first);
      std::nth_element(begin, begin + kMaxWatchedPeers, out.end(),
                       [](const auto& a, const auto& b) {
                         return a->routedSequence.load(std::memory_order_relaxed) >
                                b->routedSequence.load(std::memory_order_relaxed);
                       });
      out.resize(first + kMaxWatchedPeers);
    }
  }

  // Moves the I/O thread's registration of the connection to the end of its wait queue (behind
  // the registration an owner thread has just made). A connection no longer listed has left
  // the I/O thread's set for good.
  void putBehind(const PeerConnection& peer) VOK_EXCLUDES(peersMutex_) {
    ScopedLock lock(peersMutex_);
    if (!peer.listed) return;
    epoll_ctl(epollFd_, EPOLL_CTL_DEL, peer.fd(), nullptr);
    // A frame already waiting wakes the I/O thread now.
    [[maybe_unused]] bool added = watch(peer.fd(), kPeerEvents);
  }

 private:
  // The accepted connections, for the owner threads that watch them; the I/O thread adds and
  // removes them.
  Mutex peersMutex_;
  std::vector<std::shared_ptr<PeerConnection>> peers_ VOK_GUARDED_BY(peersMutex_);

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

bool PeerConnection::knownPeerWindow(HWND hwnd) const {
  if (hwnd == 0) return false;
  ScopedLock lock(ownedMutex_);
  return std::find(owned_.begin(), owned_.end(), hwnd) != owned_.end();
}

void PeerConnection::rememberPeerWindow(HWND hwnd) {
  if (hwnd == 0) return;
  ScopedLock lock(ownedMutex_);
  if (std::find(owned_.begin(), owned_.end(), hwnd) != owned_.end()) return;
  owned_[nextOwned_] = hwnd;
  nextOwned_ = (nextOwned_ + 1) % owned_.size();
}

// --- Endpoint.

bool acquireEndpoint() { return endpoint().acquire(); }
void releaseEndpoint() { endpoint().release(); }
HWND newHandle(bool (*inUse)(HWND)) { return endpoint().newHandle(inUse); }
uint32_t ownSlot() { return endpoint().slot(); }
std::string endpointClassDir() { return endpoint().classDir(); }

// --- Owner threads reading their connections.

void peersRoutedHere(std::vector<std::shared_ptr<PeerConnection>>& peers) {
  endpoint().peersRoutedTo(currentThreadId(), peers);
}

void putIoThreadBehind(const PeerConnection& peer) { endpoint().putBehind(peer); }

namespace {
// The connections the calling thread replies on as their owner thread, until takeLeftFrames.
thread_local std::vector<std::shared_ptr<PeerConnection>> t_handOffs;
}  // namespace

void replyingAsOwner(const std::shared_ptr<PeerConnection>& peer) {
  if (peer->routedTo.load(std::memory_order_relaxed) != currentThreadId()) return;
  if (std::find(t_handOffs.begin(), t_handOffs.end(), peer) == t_handOffs.end()) {
    t_handOffs.push_back(peer);
  }
  peer->handOff.store(PeerConnection::kOwnerReturning, std::memory_order_release);
}

bool takeLeftFrames() {
  if (t_handOffs.empty()) return false;
  bool read = false;
  // Moved out first: reading runs no procedure, but keeps the list safe from re-entry.
  auto handOffs = std::move(t_handOffs);
  t_handOffs.clear();
  for (const auto& peer : handOffs) {
    if (peer->handOff.exchange(PeerConnection::kNoHandOff, std::memory_order_acq_rel) ==
        PeerConnection::kFrameLeft) {
      readPeerFrames(peer);
      read = true;
    }
  }
  return read;
}

void readPeerFrames(const std::shared_ptr<PeerConnection>& peer) {
  // The I/O thread, woken by a later frame, usually holds the connection for a moment only;
  // but it may be writing a reply to a peer that does not read. Then this thread stops watching
  // the connection rather than wait for it or wake again and again for its frames; the I/O
  // thread is woken for the frame this thread leaves unread.
  int attempts = 0;
  while (!peer->readMutex.try_lock()) {
    if (++attempts == kReadAttempts) {
      uint32_t me = currentThreadId();
      peer->routedTo.compare_exchange_strong(me, 0, std::memory_order_relaxed);
      endpoint().putBehind(*peer);
      return;
    }
    std::this_thread::yield();
  }
  thread_local std::vector<char> buffer;  // made on first use: most threads never read a peer
  if (buffer.empty()) buffer.resize(kMaxFrame + 1);
  const bool open = readFrames(peer, buffer, false);
  peer->readMutex.unlock();
  // The I/O thread sees the end (a shut down socket is readable) and drops the connection.
  if (!open) shutdown(peer->fd(), SHUT_RDWR);
}

}  // namespace vok::win::transport
