// The server's one UDP socket: bound to the first IPv4 address of the host name at the port
// PortNumber (to any address when that first address is a loopback one, or when the name does
// not resolve); the listener receives on it and every reply and notice is sent from it.
//
// Thread: start() and stop() by the owner (the core thread at start-up and shutdown); receive()
// by the listener only; send() and sendOnce() by any thread (the system serialises datagrams).
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vok::protocol {

class ServerSocket {
 public:
  static constexpr uint16_t kDefaultPort = 1000;  // before PortNumber is read
  static constexpr int kSendAttempts = 3;

  ServerSocket() = default;
  ~ServerSocket();
  ServerSocket(const ServerSocket&) = delete;
  ServerSocket& operator=(const ServerSocket&) = delete;

  void setPort(uint16_t port) { port_ = port; }
  uint16_t port() const { return port_; }

  // Makes the socket and binds it. False when either fails (the error is kept); a socket made
  // but not bound stays open, so the listener still runs and only receives errors.
  [[nodiscard]] bool start();
  bool valid() const { return fd_ >= 0; }
  // The address bound (port in network order); zero before a successful start.
  sockaddr_in boundAddress() const { return bound_; }
  // True when a datagram from this address was sent by this socket itself: from the bound port
  // and the bound address or, bound to any address, from an address of this machine (the
  // system refuses such a source address from outside). No other socket can hold the port.
  bool sentByItself(const sockaddr_in& from) const;

  // Waits at most timeoutMs for one datagram. The bytes received (at most capacity are kept,
  // the rest of a longer datagram is dropped), 0 on time-out, -1 on an error or after stop();
  // from receives the sender's address.
  long receive(char* buffer, size_t capacity, sockaddr_in* from, int timeoutMs);
  // True once stop() was called: a listener waiting in receive() returns at once.
  bool stopped() const { return stopped_.load(); }
  void stop();

  // A notice: sends the whole text, trying again when fewer bytes went out, up to 3 attempts.
  // False after the third failure; the error is kept as lastError().
  [[nodiscard]] bool send(std::string_view text, const sockaddr_in& to);
  // A reply: one attempt, outcome ignored by the caller.
  void sendOnce(std::string_view text, const sockaddr_in& to);
  int lastError() const { return lastError_.load(); }

 private:
  int fd_ = -1;
  int wakeFd_ = -1;  // eventfd that ends a waiting receive() at stop()
  uint16_t port_ = kDefaultPort;
  sockaddr_in bound_{};
  std::atomic<int> lastError_{0};
  std::atomic<bool> stopped_{false};
};

// The address the server binds to: the first IPv4 address of hostName, or any address when
// that is a loopback address or the name does not resolve (network byte order).
in_addr_t serverBindAddress(const char* hostName);

}  // namespace vok::protocol
