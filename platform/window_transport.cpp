// The sending end: connections of a sending thread, requests and their replies.
#include "platform/window_transport.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/window_runtime.h"

namespace vok::win::transport {

// --- Shared by both ends.

std::string slotLockPath(const std::string& dir, uint32_t slot) {
  char name[32];
  std::snprintf(name, sizeof name, "/slot-%04u", slot);
  return dir + name;
}

std::string socketPath(const std::string& dir, uint32_t slot) {
  return slotLockPath(dir, slot) + ".sock";
}

bool fillAddress(const std::string& path, sockaddr_un& addr) {
  addr = {};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Same user, or root.
bool peerAllowed(int fd, uint32_t* pid) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  if (pid != nullptr) *pid = cred.pid > 0 ? static_cast<uint32_t>(cred.pid) : 0;
  return cred.uid == geteuid() || cred.uid == 0;
}

bool sendFrame(int fd, const FrameHeader& header, const void* data) {
  iovec parts[2] = {{const_cast<FrameHeader*>(&header), sizeof header},
                    {const_cast<void*>(data), header.dataLength}};
  msghdr msg{};
  msg.msg_iov = parts;
  msg.msg_iovlen = header.dataLength > 0 ? 2 : 1;
  for (;;) {
    const ssize_t n = sendmsg(fd, &msg, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<size_t>(n) == sizeof header + header.dataLength;
    if (errno != EINTR) return false;
  }
}

void boundSends(int fd) {
  static constexpr timeval kSendTimeout{5, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &kSendTimeout, sizeof kSendTimeout);
}

namespace {

using detail::Clock;

// Posts and queries are answered by the peer's I/O thread, which never waits for a window.
constexpr uint32_t kAckTimeoutMs = 5000;

// --- Connections of a sending thread.

struct Reply {
  uint8_t status = 0;
  int64_t result = 0;
  uint64_t extra = 0;
};

struct ClientConnection {
  explicit ClientConnection(int f) : fd(f) {}
  ~ClientConnection() { close(fd); }
  ClientConnection(const ClientConnection&) = delete;
  ClientConnection& operator=(const ClientConnection&) = delete;

  const int fd;
  bool broken = false;
  uint32_t nextRequestId = 1;
  std::vector<uint32_t> awaited;                // requests this thread still waits for
  std::unordered_map<uint32_t, Reply> arrived;  // replies read by a nested wait for an outer one

  uint32_t newRequestId() {
    if (nextRequestId == 0) nextRequestId = 1;
    return nextRequestId++;
  }
  bool awaits(uint32_t id) const {
    return std::find(awaited.begin(), awaited.end(), id) != awaited.end();
  }

  // Reads the first reply waiting on the socket (its wait polls again while more wait).
  void readReply() {
    for (;;) {
      FrameHeader h;
      const ssize_t n = recv(fd, &h, sizeof h, MSG_DONTWAIT);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (n != static_cast<ssize_t>(sizeof h) || h.magic != FrameHeader::kMagic ||
          h.kind != FrameHeader::kReply) {
        broken = true;  // closed, failed, or not our protocol
        return;
      }
      // A late reply to a request that timed out is dropped.
      if (awaits(h.requestId)) arrived[h.requestId] = Reply{h.status, h.lParam, h.wParam};
      return;
    }
  }
};

struct ConnectionCache {
  std::string dir;
  std::unordered_map<uint32_t, std::shared_ptr<ClientConnection>> bySlot;
};

thread_local ConnectionCache t_connections;

// The events of a connection whose peer has gone. A reply that arrives late (POLLIN) is not one.
constexpr short kPeerGoneEvents = POLLRDHUP | POLLHUP | POLLERR | POLLNVAL;

// The thread's connection to the process owning the slot; fresh forces a new one.
std::shared_ptr<ClientConnection> connectionTo(uint32_t slot, bool fresh, bool& reused) {
  reused = false;
  ConnectionCache& cache = t_connections;
  std::string dir = runtime::dir();
  if (dir != cache.dir) {
    cache.bySlot.clear();
    cache.dir = std::move(dir);
  }
  auto it = cache.bySlot.find(slot);
  if (it != cache.bySlot.end()) {
    if (!fresh && !it->second->broken) {
      reused = true;
      return it->second;
    }
    cache.bySlot.erase(it);
  }
  // A new peer: the connections to peers that have gone are closed first, so that a thread that
  // never sleeps in its queue still keeps no more than its live peers and this one.
  dropGoneConnections();
  sockaddr_un addr{};
  if (!fillAddress(socketPath(cache.dir, slot), addr)) return nullptr;
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  auto conn = std::make_shared<ClientConnection>(fd);
  // Also bounds connect, which waits while the listener's backlog is full.
  boundSends(fd);
  int rc;
  do {
    rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0 || !peerAllowed(fd)) return nullptr;
  cache.bySlot[slot] = conn;
  return conn;
}

void forget(uint32_t slot, const std::shared_ptr<ClientConnection>& conn) {
  auto it = t_connections.bySlot.find(slot);
  if (it != t_connections.bySlot.end() && it->second == conn) t_connections.bySlot.erase(it);
}

enum class Outcome { kReplied, kTimedOut, kBroken };

// Waits for the reply to request id. With serveSends the thread runs the messages sent to it
// meanwhile (they may come back over this same connection's peer).
Outcome awaitReply(ClientConnection& conn, uint32_t id, Clock::time_point deadline, bool serveSends,
                   Reply& out) {
  conn.awaited.push_back(id);
  detail::ThreadQueue* queue = serveSends ? detail::currentQueue() : nullptr;
  Outcome outcome = Outcome::kTimedOut;
  for (;;) {
    if (auto it = conn.arrived.find(id); it != conn.arrived.end()) {
      out = it->second;
      conn.arrived.erase(it);
      outcome = Outcome::kReplied;
      break;
    }
    if (conn.broken) {
      outcome = Outcome::kBroken;
      break;
    }
    if (queue != nullptr && detail::serveSentMessages(*queue)) continue;
    if (Clock::now() >= deadline) break;
    short revents = 0;
    if (queue != nullptr) {
      revents = queue->sleep(deadline, conn.fd, POLLIN);
    } else {
      pollfd pfd{conn.fd, POLLIN, 0};
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (poll(&pfd, 1, static_cast<int>(std::clamp<int64_t>(left.count(), 0, 1 << 30))) > 0) {
        revents = pfd.revents;
      }
    }
    if (revents != 0) conn.readReply();
  }
  std::erase(conn.awaited, id);
  if (queue != nullptr) queue->keepExportedFdTrue();
  return outcome;
}

Clock::time_point deadlineAfter(uint32_t timeoutMs) {
  if (timeoutMs == kInfinite) return Clock::time_point::max();
  return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

// One request and its reply. A request on a reused connection whose peer has meanwhile gone is
// tried once more on a new connection (the slot may have a new owner, which answers no window).
Outcome exchange(FrameHeader& header, const void* data, uint32_t timeoutMs, bool serveSends,
                 Reply& reply) {
  const uint32_t slot = slotOf(header.hwnd);
  const auto deadline = deadlineAfter(timeoutMs);
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool reused = false;
    auto conn = connectionTo(slot, attempt > 0, reused);
    if (!conn) return Outcome::kBroken;
    header.requestId = conn->newRequestId();
    if (!sendFrame(conn->fd, header, data)) {
      conn->broken = true;
      forget(slot, conn);
      if (reused) continue;
      return Outcome::kBroken;
    }
    const Outcome outcome = awaitReply(*conn, header.requestId, deadline, serveSends, reply);
    if (outcome == Outcome::kTimedOut) {
      FrameHeader cancel;
      cancel.kind = FrameHeader::kCancel;
      cancel.requestId = header.requestId;
      cancel.hwnd = header.hwnd;
      [[maybe_unused]] bool sent = sendFrame(conn->fd, cancel, nullptr);
      return outcome;
    }
    if (outcome == Outcome::kBroken) {
      forget(slot, conn);
      if (reused) continue;
    }
    return outcome;
  }
  return Outcome::kBroken;
}

bool finish(Outcome outcome, const Reply& reply) {
  if (outcome == Outcome::kTimedOut) {
    SetLastError(ERROR_TIMEOUT);
    return false;
  }
  if (outcome == Outcome::kBroken || reply.status != kStatusOk) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return true;
}

}  // namespace

// --- Sending.

bool sendRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, uint32_t timeoutMs,
                LRESULT* result) {
  FrameHeader h;
  h.kind = FrameHeader::kSend;
  h.hwnd = hwnd;
  h.message = msg;
  h.wParam = wParam;
  h.lParam = lParam;
  const void* data = nullptr;
  if (msg == WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(static_cast<intptr_t>(lParam));
    if (cds == nullptr || cds->cbData > kMaxCopyData ||
        (cds->cbData > 0 && cds->lpData == nullptr)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    h.flags = FrameHeader::kFlagCopyData;
    h.lParam = static_cast<int64_t>(cds->dwData);
    h.dataLength = cds->cbData;
    data = cds->lpData;
  }
  Reply reply;
  const Outcome outcome = exchange(h, data, timeoutMs, (flags & SMTO_BLOCK) == 0, reply);
  if (!finish(outcome, reply)) return false;
  if (result != nullptr) *result = reply.result;
  return true;
}

bool postRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  FrameHeader h;
  h.kind = FrameHeader::kPost;
  h.hwnd = hwnd;
  h.message = msg;
  h.wParam = wParam;
  h.lParam = lParam;
  Reply reply;
  return finish(exchange(h, nullptr, kAckTimeoutMs, false, reply), reply);
}

bool queryRemote(HWND hwnd, uint32_t* threadId, uint32_t* pid) {
  FrameHeader h;
  h.kind = FrameHeader::kQuery;
  h.hwnd = hwnd;
  Reply reply;
  if (!finish(exchange(h, nullptr, kAckTimeoutMs, false, reply), reply)) return false;
  if (threadId != nullptr) *threadId = static_cast<uint32_t>(reply.result);
  if (pid != nullptr) *pid = static_cast<uint32_t>(reply.extra);
  return true;
}

// --- The calling thread's connections.

void watchConnections(std::vector<pollfd>& fds, int skipFd) {
  for (const auto& [slot, conn] : t_connections.bySlot) {
    if (conn->fd != skipFd) fds.push_back({conn->fd, POLLRDHUP, 0});
  }
}

void connectionsForWait(std::vector<std::pair<int, std::shared_ptr<void>>>& out) {
  for (const auto& [slot, conn] : t_connections.bySlot) out.emplace_back(conn->fd, conn);
}

void readReplyOn(int fd) {
  for (const auto& [slot, conn] : t_connections.bySlot) {
    if (conn->fd == fd) {
      conn->readReply();
      return;
    }
  }
}

void dropGoneConnections() {
  auto& bySlot = t_connections.bySlot;
  if (bySlot.empty()) return;
  std::vector<pollfd> fds;
  fds.reserve(bySlot.size());
  watchConnections(fds);
  int n;
  do {
    n = poll(fds.data(), fds.size(), 0);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return;
  // A connection still in use by a wait of this thread (a nested send) stays open until that
  // wait lets go of it; it only leaves the table here.
  std::erase_if(bySlot, [&](const auto& entry) {
    for (const pollfd& p : fds) {
      if (p.fd == entry.second->fd) return (p.revents & kPeerGoneEvents) != 0;
    }
    return false;
  });
}

size_t connectionCount() { return t_connections.bySlot.size(); }

}  // namespace vok::win::transport
