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
// Thread: exchange() and sendOnly() from any thread (one at a time, the others wait);
// create, setServer, startReceiving and close from the owner, never while another thread is in
// exchange() or sendOnly(). The receive thread reads fd_, server_ and handler_ without a lock:
// they are written only before it starts and after it has been joined.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/annotated_mutex.h"
#include "platform/sync.h"

namespace vok::client {

// Winsock's numbers for the socket errors this platform reports as errno values.
int32_t winsockError(int errnoValue);

// Winsock's "the reply did not come in time".
inline constexpr int32_t kWsaTimedOut = 10060;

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
                   std::string* reply) VOK_EXCLUDES(exchangeMutex_, slotMutex_);
  // Sends without waiting for a reply (a request the server never answers); 0 or the Winsock
  // error.
  int32_t sendOnly(std::string_view text) VOK_EXCLUDES(exchangeMutex_);
  int32_t lastError() const { return lastError_.load(); }

  // Called by the receive handler with a reply datagram: lands in the slot when an exchange
  // waits for that keyword, otherwise it is dropped (a reply that came too late).
  void deliverReply(std::string_view keyword, std::string_view argument) VOK_EXCLUDES(slotMutex_);

 private:
  int32_t sendText(std::string_view text) VOK_REQUIRES(exchangeMutex_);
  void receiveLoop();
  bool fromServer(const sockaddr_in& from) const;

  int fd_ = -1;                        // the UDP socket; -1 before create and after close
  uint16_t referencePort_ = 0;         // LocalPortNumber + instance number (the log shows it)
  sockaddr_in server_{};               // where requests go and the only sender that is read
  std::atomic<int32_t> lastError_{0};  // 0, the Winsock error of the last send, or 10060

  std::thread receiver_;               // the receive thread (joined by close)
  std::atomic<bool> stopping_{false};  // set by close before it wakes the receive thread
  Handler handler_;                    // what the receive thread does with a datagram

  Mutex exchangeMutex_;  // one request on the wire at a time
  Mutex slotMutex_;      // the reply slot below, shared with the receive thread
  bool waiting_ VOK_GUARDED_BY(slotMutex_) = false;  // an exchange waits for its reply
  std::string expected_ VOK_GUARDED_BY(slotMutex_);  // its reply keyword ("" = any)
  bool replied_ VOK_GUARDED_BY(slotMutex_) = false;  // the reply has landed
  std::string reply_ VOK_GUARDED_BY(slotMutex_);     // the reply's argument
  sync::Handle replyEvent_;  // manual-reset, set when the reply lands; made by create
};

}  // namespace vok::client
