// A window of the window layer (platform/window.h) standing for a Qt window, so that other
// processes find it by its class and send to it: the splash's "VOKSPLASHCLASS" (the server
// closes it with WM_CLOSE) and the log viewer's "LOGVIEWER". Its procedure hands each message
// to the handler on the same thread, which runs in the Qt loop through the thread's QueuePump
// (platform/qt); what the handler leaves (nullopt) goes to DefWindowProc. The handler should
// take WM_CLOSE: DefWindowProc would destroy the layer window and leave the Qt window alone.
// Messages from other processes carry plain numbers: the handler takes no pointer from them.
//
// When the runtime folder is unusable the window is not made (ok() is false) and the program
// goes on without being findable.
//
// Thread: make, use and destroy it on one thread (the Qt window's); the class is registered
// while a PublishedWindow of it exists.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/window.h"

namespace vok::ui {

class PublishedWindow {
 public:
  using Handler = std::function<std::optional<win::LRESULT>(win::UINT, win::WPARAM, win::LPARAM)>;

  PublishedWindow(std::string className, const std::string& title, Handler handler);
  ~PublishedWindow();
  PublishedWindow(const PublishedWindow&) = delete;
  PublishedWindow& operator=(const PublishedWindow&) = delete;

  bool ok() const { return hwnd_ != 0; }
  win::HWND handle() const { return hwnd_; }

 private:
  static win::LRESULT procedure(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l);

  std::string className_;
  Handler handler_;
  bool registered_ = false;
  win::HWND hwnd_ = 0;
};

}  // namespace vok::ui
