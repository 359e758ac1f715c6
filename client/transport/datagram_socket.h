// The control module's datagram socket: one UDP socket per process, from which every request
// goes to the server and on which every reply and notice of the server arrives (the server
// answers to the address a request came from). It owns the receive thread and the one
// request/reply exchange at a time.
//
// The socket is bound to a port the system chooses. Only datagrams whose source is the server's
// address and port are read: the server sends its replies and notices from its one socket, and
// nobody else can make the control raise events or end its receive thread.
//
// The receive thread blocks in recvfrom and hands each datagram to the handler at once; it is
// ended by shutting the socket down (which wakes the blocked receive), then joined, before the
// socket is closed. The handler runs on the receive thread.
//
// Thread: exchange() from any thread (one at a time, the others wait); start/stop from the
// owner.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/sync.h"

namespace vok::client {

// Winsock's numbers for the socket errors this platform reports as errno values.
int32_t winsockError(int errnoValue);

class DatagramSocket {
 public:
  // Returns false to end the receive thread.
  using Handler = std::function<bool(const char* bytes, size_t n)>;

  DatagramSocket() = default;
  ~DatagramSocket();
  DatagramSocket(const DatagramSocket&) = delete;
  DatagramSocket& operator=(const DatagramSocket&) = delete;

  // Creates and binds the socket; false (and lastError set) when it cannot be made.
  [[nodiscard]] bool create();
  bool valid() const { return fd_ >= 0; }
  // The reference port of the module (LocalPortNumber + instance number), kept for the log.
  void setReferencePort(uint16_t port) { referencePort_ = port; }
  uint16_t referencePort() const { return referencePort_; }
  // The server: a dotted IPv4 address, else a host name resolved to its first IPv4 address
  // (unresolvable: address 0). port in host order.
  void setServer(std::string_view name, uint16_t port);
  const sockaddr_in& server() const { return server_; }
  // The port the system bound the socket to (host order).
  uint16_t localPort() const;

  // Starts the receive thread; false when it cannot be started.
  [[nodiscard]] bool startReceiving(Handler handler);
  // Ends the receive thread (shutting the socket down) and closes the socket.
  void close();

  // One request/reply exchange: empties the reply slot, sends text (up to 3 attempts when it
  // goes out short), then waits until a reply with the keyword replyKeyword arrives (any reply
  // when it is empty) or timeoutMs have passed. While it waits, the messages sent to the
  // calling thread are run (never the posted ones). Returns 0 and the reply's argument, or
  // the Winsock error of the send, or 10060 when no reply came in time.
  int32_t exchange(std::string_view text, std::string_view replyKeyword, uint32_t timeoutMs,
                   std::string* reply);
  // Sends without waiting for a reply; 0 or the Winsock error.
  int32_t sendOnly(std::string_view text);
  int32_t lastError() const { return lastError_.load(); }

  // Called by the receive handler with a reply datagram: lands in the slot when an exchange
  // waits for that keyword, otherwise it is dropped (a reply that came too late).
  void deliverReply(std::string_view keyword, std::string_view argument);

 private:
  int32_t sendText(std::string_view text);
  void receiveLoop();
  bool fromServer(const sockaddr_in& from) const;

  int fd_ = -1;
  uint16_t referencePort_ = 0;
  sockaddr_in server_{};
  std::atomic<int32_t> lastError_{0};

  std::thread receiver_;
  std::atomic<bool> stopping_{false};
  Handler handler_;

  std::mutex exchangeMutex_;  // one exchange at a time
  std::mutex slotMutex_;      // the reply slot below
  bool waiting_ = false;
  std::string expected_;
  bool replied_ = false;
  std::string reply_;
  sync::Handle replyEvent_;
};

}  // namespace vok::client
