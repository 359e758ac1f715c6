// The main window's part of the server's start and stop, shared by the operator's main window
// and the headless stand-in: the host platform's gate, the settings the core and the workers
// keep, the splash, the core thread with the 40000 ms wait for its start-up, the clearing of
// the exchange folders, and at the close the core's orderly stop.
//
// Thread: the main thread (the main window's).
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <thread>

#include "lib/wire/messages.h"
#include "platform/window.h"
#include "server/app/core_thread.h"

namespace vok::startup {

struct RunOptions {
  win::HWND mainWindow = 0;
  win::HWND checkWindow = 0;
  bool hasWindow = false;  // an operator's window: the splash and the report are shown
  bool bootFlag = false;
  uint32_t startUpWaitMs = 40000;
};

class ServerRun {
 public:
  static constexpr const char* kSplashProgram = "voksplash";
  static constexpr const char* kSplashArgument = core::kSplashArgument;
  static constexpr const char* kSplashClass = core::kSplashWindowClass;

  ServerRun() = default;
  ~ServerRun();
  ServerRun(const ServerRun&) = delete;
  ServerRun& operator=(const ServerRun&) = delete;

  // The main window's start-up, steps 3 to 8. False when the host platform refuses the server
  // (the caller destroys the main window, which ends the program).
  [[nodiscard]] bool start(const RunOptions& options);
  // The close: the core window is sent WM_CLOSE and waited for, then the core thread ends.
  void stop();
  win::HWND coreWindow() const { return core_.window(); }

 private:
  void startSplash();
  void closeSplash();

  CoreThread core_;
  pid_t splash_ = -1;
  std::thread reaper_;        // waits for the folder-clearing program so it leaves no zombie
  std::thread splashReaper_;  // the same for the splash, once told to close
};

}  // namespace vok::startup
