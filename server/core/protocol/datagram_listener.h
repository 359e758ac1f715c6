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
// the record and the request. VOK_TH_NETREQUEST is posted through the listener's hand-off (one
// request at a time): the core window runs it and answers the client itself, and the listener
// goes on reading. Every other request first waits until the core has answered the one handed
// over, so the replies keep the order of the requests; FILE and the others are then sent, and
// the listener waits for the core window; LOCK and UNLOCK are posted with a heap copy of the
// record, which the core window owns and frees, and the listener goes on. EXIT ends the listener
// only when the server's own socket sent it.
//
// Thread: start() and stop() by the owner (the core thread at start-up, the process's end); the
// loop on its own thread; HandOff::serve() on the core thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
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

class HandOff;

// A request of a network client in VOK_TH_NETREQUEST(&client record, &this): the core window
// runs msg(wp, lp) for that client. One the listener handed over (posted) names its hand-off,
// through which the core answers it (HandOff::serve); one sent has none, and its result is the
// answer.
struct NetworkRequest {
  win::UINT msg = 0;
  win::WPARAM wp = 0;
  win::LPARAM lp = 0;
  HandOff* handOff = nullptr;
};

// The listener's one request at a time for the core window: handed over by posting
// VOK_TH_NETREQUEST, run and answered to its client on the core thread. The listener hands over
// the next request, or answers anything itself, only after the core has answered this one; the
// core answers in the order it runs its messages. So the replies to a client keep the order of
// its requests, at most one request waits for the core (the others wait in the socket, as when
// the listener sent each one and waited), and the core needs no wake-up of the listener unless
// the listener already waits for it.
//
// Thread: handOver() and waitAnswered() on the listener's thread; serve() on the core thread.
class HandOff {
 public:
  explicit HandOff(ServerSocket& socket) : socket_(socket) { request_.handOff = this; }
  HandOff(const HandOff&) = delete;
  HandOff& operator=(const HandOff&) = delete;

  // How long one wait for the core lasts before the stop flag and the core window are looked at.
  static constexpr int kWaitSliceMs = 500;

  // Waits until the request handed over before has been answered. A request the core window has
  // not taken when the window is gone is answered as a failed send (0). False when stopping is
  // set first.
  bool waitAnswered(win::HWND core, const std::atomic<bool>& stopping);
  // Hands msg(wp, lp) for the client at from to the core window; text, when given, is copied and
  // lParam points to the copy. The core answers "<replyKeyword>result" (no reply when the keyword
  // is empty). False when it could not be posted (nothing is pending then).
  bool handOver(win::HWND core, const sockaddr_in& from, win::UINT msg, win::WPARAM wp,
                win::LPARAM lp, std::string_view replyKeyword,
                std::optional<std::string> text = std::nullopt);
  // True while a request handed over has not been answered.
  bool pending();
  // Waits at most ms until nothing is pending, or the request is still queued for a core window
  // that is gone (the message went with it); true then.
  bool drain(win::HWND core, uint32_t ms);
  // Wakes a waitAnswered() so that it looks at its stop flag (set before the call).
  void interrupt();

  // The core window's side: run() gives the request's result, which is answered to the client
  // (after the core thread's log lines); then the listener may go on. A request given up by the
  // listener (its core window was gone) is not run: 0.
  template <class Run>
  win::LRESULT serve(Run&& run) {
    if (!claim()) return 0;
    const win::LRESULT result = run();
    answer(static_cast<int32_t>(result), true);
    return result;
  }

 private:
  enum class State { kIdle, kQueued, kRunning };
  bool claim();
  // Sends the reply, if the request has one, and frees the hand-off for the next request.
  void answer(int32_t result, bool flushLog);

  ServerSocket& socket_;
  std::mutex mutex_;
  std::condition_variable answered_;
  State state_ = State::kIdle;  // guarded by mutex_
  // The request: written by the listener while idle, read by the core once it claimed it.
  jobs::ClientRecord client_;
  NetworkRequest request_;
  std::string text_;
  std::string_view replyKeyword_;
  sockaddr_in to_{};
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

  // How long the destructor waits for the core to answer a request still handed over.
  static constexpr uint32_t kHandOffDrainMs = 5000;

  DatagramListener(ServerSocket& socket, ListenerTargets targets)
      : socket_(socket), targets_(targets), handOff_(std::make_unique<HandOff>(socket)) {}
  ~DatagramListener();
  DatagramListener(const DatagramListener&) = delete;
  DatagramListener& operator=(const DatagramListener&) = delete;

  // Starts the thread; false when it could not be started.
  [[nodiscard]] bool start();
  // Ends the thread (it also ends by itself on an EXIT datagram) and waits for it.
  void stop();
  bool running() const { return running_.load(); }
  // How many datagrams the loop has read (for tests).
  uint64_t received() const { return received_.load(); }

  // One request as the loop handles it: the reply to send, if any; exit set for EXIT. It waits
  // first until the core has answered the request handed over before (stopping ends the wait:
  // nothing is handled then).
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
  // The request handed to the core window; the core thread reaches it through the posted message.
  std::unique_ptr<HandOff> handOff_;
};

}  // namespace vok::protocol
