// The core thread ThreadMaster: it makes the core objects, registers "VOKCORECLASS1.0", creates
// the core window (whose WM_CREATE runs the core start-up) and runs the core loop, which looks
// for a pending WM_CLOSE of the core window before each GetMessage. A WM_CLOSE sent by the main
// window at shutdown runs inside the wait like any sent message and destroys the window; the
// thread then ends when it is told to (quit()) and releases the device controls on itself.
//
// Thread: start(), closeCore() and quit() by the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/window.h"
#include "server/app/server_core.h"

namespace vok::startup {

class CoreThread {
 public:
  CoreThread() = default;
  ~CoreThread() { quit(); }
  CoreThread(const CoreThread&) = delete;
  CoreThread& operator=(const CoreThread&) = delete;

  // A look at each message of the core window before the dispatcher: true when it answered the
  // message itself (its result in *result). Only the tests that script the core's answers to
  // the workers give one; it runs on the core thread.
  using MessageFilter =
      std::function<bool(win::UINT msg, win::WPARAM wp, win::LPARAM lp, win::LRESULT* result)>;

  // Starts the thread; it signals "VOKEventStartUp1.0" when its start-up has ended.
  [[nodiscard]] bool start(const CoreOptions& options, MessageFilter filter = {});
  // The core window; found by its class while its creation (the core start-up) still runs.
  win::HWND window() const;
  // Sends WM_CLOSE to the core window and waits for it (the core's orderly stop).
  void closeCore();
  // Ends the thread (after closeCore, or when the process ends without it) and waits for it.
  void quit();

 private:
  void run(CoreOptions options, const MessageFilter& filter);

  std::thread thread_;
  std::atomic<uint32_t> threadId_{0};
  std::atomic<win::HWND> window_{0};
};

}  // namespace vok::startup
