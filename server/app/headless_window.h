// The stand-in main window of a server without a display: a hidden window of class
// "VOKUSERCLASS1.0" on the main thread, so the tools see a running server and the core has
// somewhere to send its notices. Its creation runs the main window's start-up; it forwards the
// job status notice to the job's client, shows a server job's test result on standard error,
// and closes the server on VOK_SHUTDOWN's WM_CLOSE, on the signal watcher's close request (its
// graceful stop has ended the work, signals.h), or on an operator's WM_CLOSE, which is refused,
// with a log line, while jobs are queued.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"
#include "server/app/server_run.h"
#include "server/app/server_texts.h"

namespace vok::startup {

class HeadlessMainWindow {
 public:
  HeadlessMainWindow() = default;
  ~HeadlessMainWindow();
  HeadlessMainWindow(const HeadlessMainWindow&) = delete;
  HeadlessMainWindow& operator=(const HeadlessMainWindow&) = delete;

  // Creates the window; its WM_CREATE starts the server. False when the host platform refused
  // the server or the window could not be made (the program then ends with 0).
  [[nodiscard]] bool create(win::HWND checkWindow, bool bootFlag);
  win::HWND window() const { return hwnd_; }
  // The message loop, until the window is gone: the program's exit code.
  int run();

  win::LRESULT handle(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

 private:
  // The operator's close: refused while jobs are queued.
  win::LRESULT requestClose();
  void closeServer();
  void showTestResult(win::WPARAM record);

  ServerRun run_;
  win::HWND hwnd_ = 0;
  win::HWND checkWindow_ = 0;
  bool bootFlag_ = false;
  bool closing_ = false;
};

}  // namespace vok::startup
