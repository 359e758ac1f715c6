/*
 * Exchanges text datagrams with one IPv4 server and reports failures as Winsock numbers. The order
 * of use is create, setServer, startReceiving, then sends and exchanges, and close at the end. The
 * receive thread passes the server's datagrams to the handler, while a caller of exchange sleeps
 * on an event until deliverReply fills the single reply slot. One mutex lets a single sender or
 * exchange through at a time; a second one guards the slot and is held only briefly, so a reply
 * can be delivered while an exchange waits.
 */
#include "client/transport/datagram_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "client/transport/incoming_datagram.h"
#include "platform/clock.h"

namespace vok::client {

namespace {

constexpr int kSendAttempts = 3;
constexpr uint32_t kReceiveErrorPauseMs = 100;  // after a failed receive, before the next

struct ErrnoToWinsock {
  int errnoValue;   // the condition as this platform reports it
  int32_t winsock;  // Winsock's number for it
};

// Winsock numbers are 10000 plus the BSD numbers of the same conditions.
constexpr std::array<ErrnoToWinsock, 22> kWinsockErrors{{
    {EINTR, 10004},         {EBADF, 10009},        {EACCES, 10013},
    {EFAULT, 10014},        {EINVAL, 10022},       {EMFILE, 10024},
    {EWOULDBLOCK, 10035},   {ENOTSOCK, 10038},     {EDESTADDRREQ, 10039},
    {EMSGSIZE, 10040},      {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048},
    {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},     {ENETUNREACH, 10051},
    {ENOBUFS, 10055},       {ENOTCONN, 10057},     {ETIMEDOUT, kWsaTimedOut},
    {ECONNREFUSED, 10061},  {EHOSTDOWN, 10064},    {EHOSTUNREACH, 10065},
    {EPERM, 10013},
}};
constexpr int32_t kWsaSysCallFailure = 10107;

bool sameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

}  // namespace

// A condition outside the table gives 10107, so a failure never comes out as 0, which means
// success.
int32_t winsockError(int errnoValue) {
  for (const ErrnoToWinsock& e : kWinsockErrors) {
    if (e.errnoValue == errnoValue) return e.winsock;
  }
  return kWsaSysCallFailure;
}

DatagramSocket::~DatagramSocket() { close(); }

// Drops any earlier socket first, so it can be called again. After a failure fd_ stays -1 and the
// reason is in lastError_.
bool DatagramSocket::create() {
  close();
  replyEvent_ = sync::CreateEvent(true, false);
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || !replyEvent_) {
    lastError_ = winsockError(errno);
    if (fd >= 0) ::close(fd);
    return false;
  }
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  // Port 0 lets the system pick a free port, which localPort reads back.
  any.sin_port = 0;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
    lastError_ = winsockError(errno);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  // close has set this flag; left set, a new receive loop would end at once.
  stopping_ = false;
  lastError_ = 0;
  return true;
}

// A dotted address is taken as it is, without a name lookup; any other name is resolved, which can
// block, and the first IPv4 result is used.
void DatagramSocket::setServer(std::string_view name, uint16_t port) {
  server_ = sockaddr_in{};
  server_.sin_family = AF_INET;
  server_.sin_port = htons(port);
  const std::string host(name);
  if (host.empty()) return;
  in_addr dotted{};
  if (::inet_pton(AF_INET, host.c_str(), &dotted) == 1) {
    server_.sin_addr = dotted;
    return;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return;
  server_.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
}

uint16_t DatagramSocket::localPort() const {
  sockaddr_in own{};
  socklen_t len = sizeof own;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&own), &len) != 0) return 0;
  return ntohs(own.sin_port);
}

bool DatagramSocket::startReceiving(Handler handler) {
  if (fd_ < 0 || receiver_.joinable()) return false;
  // Set before the thread starts, since the loop reads it without a lock.
  handler_ = std::move(handler);
  try {
    receiver_ = std::thread([this] { receiveLoop(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// The order matters: the flag is set before the wake-up so the loop sees it, and the descriptor is
// closed only after the join, so the receive thread never reads from a number the system has given
// to another file. It must not be called from the handler, because a thread cannot join itself.
void DatagramSocket::close() {
  stopping_ = true;
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);  // wakes the blocked receive
  if (receiver_.joinable()) receiver_.join();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  handler_ = nullptr;
}

bool DatagramSocket::fromServer(const sockaddr_in& from) const {
  return from.sin_family == AF_INET && sameAddress(from, server_);
}

// Runs until close sets the flag or the handler returns false. Empty datagrams and those from
// another address or port are dropped before the handler sees them.
void DatagramSocket::receiveLoop() {
  char buffer[kReceiveCapacity];
  while (!stopping_) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n =
        ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (stopping_) break;
    if (n < 0) {
      // The pause keeps a lasting error from spinning the thread; an interrupted call is simply
      // repeated at once.
      if (errno != EINTR) clock::sleepMs(kReceiveErrorPauseMs);
      continue;
    }
    if (n == 0 || !fromServer(from)) continue;
    if (handler_ && !handler_(buffer, static_cast<size_t>(n))) break;
  }
}

// Tries up to three times in a row without a pause and returns the last attempt's error; a partly
// sent text counts as 10040.
int32_t DatagramSocket::sendText(std::string_view text) {
  if (fd_ < 0) return winsockError(ENOTSOCK);
  int32_t error = 0;
  for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
    const ssize_t sent = ::sendto(fd_, text.data(), text.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&server_), sizeof server_);
    if (sent == static_cast<ssize_t>(text.size())) return 0;
    error = sent < 0 ? winsockError(errno) : winsockError(EMSGSIZE);
  }
  return error;
}

int32_t DatagramSocket::sendOnly(std::string_view text) {
  // Waits for a running exchange to finish, so this can block for as long as that exchange's
  // time-out.
  ScopedLock exchange(exchangeMutex_);
  lastError_ = sendText(text);
  return lastError_;
}

// Returns 0 with the reply's argument, the send error, or kWsaTimedOut; reply is written only on
// 0.
int32_t DatagramSocket::exchange(std::string_view text, std::string_view replyKeyword,
                                 uint32_t timeoutMs, std::string* reply) {
  ScopedLock exchange(exchangeMutex_);
  {
    // The slot is armed before the text is sent, so even an immediate reply finds it waiting.
    ScopedLock slot(slotMutex_);
    waiting_ = true;
    expected_ = std::string(replyKeyword);
    replied_ = false;
    reply_.clear();
    sync::ResetEvent(replyEvent_);
  }
  lastError_ = 0;
  if (const int32_t error = sendText(text); error != 0) {
    ScopedLock slot(slotMutex_);
    waiting_ = false;
    lastError_ = error;
    return error;
  }
  const uint32_t start = clock::tickCount();
  for (;;) {
    const uint32_t elapsed = clock::ticksSince(start);
    {
      ScopedLock slot(slotMutex_);
      // Looked at before the time-out, so a reply that is already there counts even when the time
      // is up.
      if (replied_) {
        waiting_ = false;
        if (reply != nullptr) *reply = reply_;
        return 0;
      }
      if (elapsed >= timeoutMs) {
        // From here on a late reply is ignored by deliverReply instead of being taken for the next
        // exchange's.
        waiting_ = false;
        lastError_ = kWsaTimedOut;
        return kWsaTimedOut;
      }
      // A signal meant for an earlier exchange may come late (it is given after the lock):
      // cleared under the lock, so only this exchange's reply sets the event from here on.
      sync::ResetEvent(replyEvent_);
    }
    // Waits only for what is left: with a time-out of 5000 ms and a wake-up after 1200 ms without
    // a reply, the next wait is 3800 ms.
    const sync::Handle objects[] = {replyEvent_};
    (void)sync::MsgWaitForMultipleObjects(objects, false, timeoutMs - elapsed, 0);
  }
}

// The first matching reply wins; later ones, and those arriving while no exchange waits, are
// dropped. An empty expected keyword accepts any reply.
void DatagramSocket::deliverReply(std::string_view keyword, std::string_view argument) {
  {
    ScopedLock slot(slotMutex_);
    if (!waiting_ || replied_) return;
    if (!expected_.empty() && expected_ != keyword) return;
    reply_ = std::string(argument);
    replied_ = true;
  }
  // Signalled after unlocking, so the woken exchange finds the slot free instead of sleeping
  // again on it. A signal that lands after that exchange has ended costs the next exchange one
  // look at its slot (it clears the event before it waits).
  sync::SetEvent(replyEvent_);
}

}  // namespace vok::client
