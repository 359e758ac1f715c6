/*
 * Binds one IPv4 UDP socket and moves datagrams through it: start() makes and binds it, receive()
 * polls it together with an eventfd, and send() and sendOnce() write to the same descriptor.
 * stop() only sets a flag and signals the eventfd, so a waiting receive() returns while both
 * descriptors stay open until the destructor.
 */
#include "server/core/protocol/server_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/process.h"

namespace vok::protocol {

in_addr_t serverBindAddress(const char* hostName) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (hostName == nullptr || *hostName == '\0' ||
      getaddrinfo(hostName, nullptr, &hints, &found) != 0 || found == nullptr) {
    return htonl(INADDR_ANY);
  }
  // The AF_INET hint makes the cast to sockaddr_in valid; the address is copied out before
  // freeaddrinfo() ends the list.
  const in_addr_t first = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  // 127.0.0.0/8 (Debian maps the host name to 127.0.1.1): listen on every interface.
  if ((ntohl(first) >> 24) == 127) return htonl(INADDR_ANY);
  return first;
}

namespace {

// An address of one of this machine's interfaces: a socket can be bound to it.
bool isLocalAddress(in_addr address) {
  const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr = address;
  // The port is left 0, so the system picks a free one and a busy port cannot make a local address
  // look foreign.
  const bool local = ::bind(probe, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  ::close(probe);
  return local;
}

}  // namespace

ServerSocket::~ServerSocket() {
  if (fd_ >= 0) ::close(fd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool ServerSocket::start() {
  // Refused also after a failed bind, because the descriptor stays open then; lastError_ keeps its
  // earlier value.
  if (fd_ >= 0) return false;
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    lastError_ = errno;
    return false;
  }
  const std::string host = proc::hostName();
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port_);
  addr.sin_addr.s_addr = serverBindAddress(host.c_str());
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    lastError_ = errno;
    return false;
  }
  // With port_ 0 the system chooses the port, and only getsockname() tells which; sentByItself()
  // compares against this value.
  socklen_t len = sizeof bound_;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&bound_), &len) != 0) bound_ = addr;
  return true;
}

bool ServerSocket::sentByItself(const sockaddr_in& from) const {
  if (fd_ < 0 || bound_.sin_port == 0 || from.sin_port != bound_.sin_port) return false;
  if (bound_.sin_addr.s_addr != htonl(INADDR_ANY)) {
    return from.sin_addr.s_addr == bound_.sin_addr.s_addr;
  }
  return isLocalAddress(from.sin_addr);
}

long ServerSocket::receive(char* buffer, size_t capacity, sockaddr_in* from, int timeoutMs) {
  if (stopped_.load() || fd_ < 0) return -1;
  pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
  const int ready = ::poll(fds, wakeFd_ >= 0 ? 2 : 1, timeoutMs);
  // Checked before ready: a wake by stop() makes poll() return 1 with nothing to read on the
  // socket.
  if (stopped_.load()) return -1;
  if (ready == 0) return 0;
  if (ready < 0) return errno == EINTR ? 0 : -1;
  if ((fds[0].revents & POLLIN) == 0) return -1;
  sockaddr_in sender{};
  socklen_t len = sizeof sender;
  // MSG_TRUNC: the whole datagram leaves the queue whatever its size; only capacity is kept.
  const ssize_t n = ::recvfrom(fd_, buffer, capacity, MSG_TRUNC | MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&sender), &len);
  if (n < 0) {
    lastError_ = errno;
    return -1;
  }
  if (from != nullptr) *from = sender;
  // MSG_TRUNC makes recvfrom() return the full length: 1006 bytes into a 256-byte buffer give n =
  // 1006, and the caller must get 256.
  return static_cast<long>(static_cast<size_t>(n) < capacity ? static_cast<size_t>(n) : capacity);
}

void ServerSocket::stop() {
  // The flag goes first, so the receiver that the write wakes already finds it set. The eventfd is
  // not read back, so it stays readable.
  stopped_ = true;
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wakeFd_, &one, sizeof one);
  }
}

bool ServerSocket::send(std::string_view text, const sockaddr_in& to) {
  for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
    if (fd_ < 0) break;
    const ssize_t n = ::sendto(fd_, text.data(), text.size(), MSG_NOSIGNAL,
                               reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (n >= 0 && static_cast<size_t>(n) >= text.size()) return true;
    // A short send leaves no errno, so EMSGSIZE stands for it.
    lastError_ = n < 0 ? errno : EMSGSIZE;
  }
  if (fd_ < 0) lastError_ = EBADF;
  return false;
}

void ServerSocket::sendOnce(std::string_view text, const sockaddr_in& to) {
  if (fd_ < 0) return;
  [[maybe_unused]] const ssize_t ignored =
      ::sendto(fd_, text.data(), text.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
               sizeof to);
}

}  // namespace vok::protocol
