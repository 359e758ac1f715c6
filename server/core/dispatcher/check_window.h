// The check window ("VOKCHECKCLASS1.0") on its own thread: it answers the server state, the
// build number, the alive query and the count of refused datagrams at any moment, even while
// the core thread is busy.
//
// Thread: start() and stop() by the owner (the program entry); the window lives on its thread.
#pragma once

#include <cstdint>
#include <thread>

#include "platform/window.h"

namespace vok::core {

class CheckWindow {
 public:
  // buildNumber: what VOK_SERVERINFO answers (read once by the caller).
  explicit CheckWindow(int32_t buildNumber) : buildNumber_(buildNumber) {}
  ~CheckWindow() { stop(); }
  CheckWindow(const CheckWindow&) = delete;
  CheckWindow& operator=(const CheckWindow&) = delete;

  // Registers the class, makes the window on a new thread and returns once it exists; false
  // when it could not be made.
  [[nodiscard]] bool start();
  // Ends the thread (WM_QUIT) and waits for it.
  void stop();
  win::HWND window() const { return hwnd_; }

  // The window procedure (also for tests).
  win::LRESULT handle(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp) const;

 private:
  int32_t buildNumber_;
  std::thread thread_;
  uint32_t threadId_ = 0;
  win::HWND hwnd_ = 0;
};

}  // namespace vok::core
