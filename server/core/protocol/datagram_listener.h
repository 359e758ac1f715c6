// The datagram listener: a thread that reads the requests of network clients from the server
// socket and turns each into a message to the core window (or a query to the check window),
// then answers the client from the same socket. After each datagram, handled or not, it pauses
// (ListenerPause, 150 ms when missing). A datagram whose sender is not among the allowed
// clients is dropped before it is read, without a pause (allowed_clients.h): a host outside the
// list cannot slow the clients inside it down.
//
// The requests the dispatcher answers itself (FILE, LOCK, UNLOCK) and those whose sender it
// checks (DIRECTIO, SHUTDOWN) carry a client record {mode network, window 0, the sender's
// address}; the other requests it checks the sender of (SENDSRV, OPENWORK, CLOSEWORK,
// SENDCOMMAND, REMOVEJOB), whose own wParam and lParam are taken, go as VOK_TH_NETREQUEST with
// the record and the request. FILE and the others are sent, and the listener waits for the core
// window; LOCK and UNLOCK are posted with a heap copy of the record, which the core window owns and
// frees, and the listener goes on. EXIT ends the listener only when the server's own socket sent
// it.
//
// Thread: start() and stop() by the owner (the core thread at start-up, the process's end); the
// loop on its own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "platform/window.h"
#include "server/base/jobs/client_record.h"
#include "server/core/protocol/allowed_clients.h"
#include "server/core/protocol/datagram.h"
#include "server/core/protocol/server_names.h"
#include "server/core/protocol/server_socket.h"

namespace vok::protocol {

// What CHECKFROMCLIENT answers after its keyword.
inline constexpr std::string_view kCheckFromClientAnswer = "1";

// A request of a network client in VOK_TH_NETREQUEST(&client record, &this): the core window
// runs msg(wp, lp) for that client.
struct NetworkRequest {
  win::UINT msg = 0;
  win::WPARAM wp = 0;
  win::LPARAM lp = 0;
};

struct ListenerTargets {
  win::HWND coreWindow = 0;
  win::HWND checkWindow = 0;
  const ServerNames* names = nullptr;
  uint32_t pauseMs = 150;
  AllowedClients allowed;  // every client unless the setting names some
};

class DatagramListener {
 public:
  // How long one wait for a datagram lasts before the loop looks at its stop flag again.
  static constexpr int kReceiveSliceMs = 500;

  DatagramListener(ServerSocket& socket, ListenerTargets targets)
      : socket_(socket), targets_(targets) {}
  ~DatagramListener() { stop(); }
  DatagramListener(const DatagramListener&) = delete;
  DatagramListener& operator=(const DatagramListener&) = delete;

  // Starts the thread; false when it could not be started.
  [[nodiscard]] bool start();
  // Ends the thread (it also ends by itself on an EXIT datagram) and waits for it.
  void stop();
  bool running() const { return running_.load(); }
  // How many datagrams the loop has read (for tests).
  uint64_t received() const { return received_.load(); }

  // One request as the loop handles it: the reply to send, if any; exit set for EXIT.
  struct Outcome {
    std::optional<std::string> reply;
    bool exit = false;
  };
  Outcome handle(const Request& request, const sockaddr_in& from);

 private:
  void run();
  // A datagram from a sender that is not allowed: counted, and logged as RefusedSenders says.
  void refuse(const sockaddr_in& from);

  ServerSocket& socket_;
  ListenerTargets targets_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<uint64_t> received_{0};
  RefusedSenders refused_;  // the loop's thread only
};

}  // namespace vok::protocol
