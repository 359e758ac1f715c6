// SIGTERM and SIGINT close the server as the operator's confirmed close does: each signal is
// turned into a close request to the main window (the second and later ones ask to close even
// while jobs are queued). The signals are blocked in every thread and taken by one watcher
// thread, so no handler ever runs in the middle of the server's work.
//
// Thread: block() on the main thread before any other thread starts; the watcher on its own.
#pragma once

#include <atomic>
#include <thread>

#include "platform/window.h"

namespace vok::startup {

class SignalWatcher {
 public:
  // The message posted to the main window: wParam 1 when the signal was not the first.
  static constexpr win::UINT kCloseRequest = win::WM_APP + 1;
  static constexpr int kWaitSliceMs = 250;

  // Blocks SIGTERM and SIGINT for the calling thread and the threads it starts later.
  static void block();

  SignalWatcher() = default;
  ~SignalWatcher() { stop(); }
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  void start(win::HWND mainWindow);
  void stop();
  int received() const { return received_.load(); }

 private:
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> received_{0};
};

}  // namespace vok::startup
