// SIGTERM and SIGINT stop the server gracefully. The signals are blocked in every thread and
// taken by one watcher thread, so no handler ever runs in the middle of the server's work; the
// watcher runs the stop itself, in this order:
//  1. The first signal: the server takes no new job or lock (ECRUserData's closing: the
//     dispatcher refuses them with the answer of a refusal, and a job that waits for the
//     peripherals never takes them), and the service manager hears that it is stopping.
//  2. The running job (a worker holding the peripherals) may finish, for at most
//     TimeOutStopJob; a second signal ends this wait at once.
//  3. Every worker left (the queued jobs; the running one past the bound or after a second
//     signal) is asked to stop with 2006; each one's end notice tells its client, as any end does.
//  4. Once they all have reported (at most kWorkersEndMs), the main window is told to close
//     (kCloseRequest): the core's close tells every client END-APPSERVER and closes the log
//     block, and the program ends with 0.
// A client's lock does not hold the stop up: its client hears END-APPSERVER with the others.
//
// Thread: block() on the main thread before any other thread starts; start() and stop() on the
// main thread; the stop runs on the watcher's own thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/window.h"

namespace vok::startup {

class SignalWatcher {
 public:
  // Posted to the main window once the work has stopped: close now, without asking.
  static constexpr win::UINT kCloseRequest = win::WM_APP + 1;
  // How often the waits look at the signals, the running job and the workers.
  static constexpr uint32_t kPollMs = 100;
  // How long the stopped workers have to report their end before the close goes on anyway.
  static constexpr uint32_t kWorkersEndMs = 10000;

  // Blocks SIGTERM and SIGINT for the calling thread and the threads it starts later.
  static void block();

  SignalWatcher() = default;
  ~SignalWatcher() { stop(); }
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  // Starts the watcher for that main window; TimeOutStopJob is read here.
  void start(win::HWND mainWindow);
  // Ends the watcher (and a stop in progress) and waits for it.
  void stop();

 private:
  void run(win::HWND mainWindow, uint32_t runningJobMs);
  // Waits at most ms for a close signal: its number, or 0 (time-out, or the watcher stops).
  int nextSignal(uint32_t ms);

  std::thread thread_;
  std::atomic<bool> stopping_{false};
};

}  // namespace vok::startup
