// A window of the window layer on the main thread whose messages a Qt object handles: the main
// window ("VOKUSERCLASS1.0"), the input console ("VOKINPUTCLASS1.0") and the dialogs that the
// core answers (message-only windows). A class is registered once per process; its procedure
// finds the endpoint of each window (main thread only).
//
// Thread: the main thread.
#pragma once

#include <functional>

#include "platform/window.h"
#include "server/base/jobs/client_record.h"

namespace vok::ui {

class Endpoint {
 public:
  using Handler = std::function<win::LRESULT(win::HWND, win::UINT, win::WPARAM, win::LPARAM)>;

  Endpoint() = default;
  ~Endpoint() { destroy(); }
  Endpoint(const Endpoint&) = delete;
  Endpoint& operator=(const Endpoint&) = delete;

  // Creates the window (its WM_CREATE already reaches the handler). messageOnly: not findable
  // by its class. False when the window layer refused it.
  bool create(const char* className, const char* title, Handler handler, bool messageOnly);
  void destroy();
  win::HWND hwnd() const { return hwnd_; }

 private:
  static win::LRESULT dispatch(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l);

  Handler handler_;
  win::HWND hwnd_ = 0;
};

// A message parameter that carries an address (the core takes such forms from this process).
win::WPARAM addressOf(const void* p);

// The client record of a local window of this process (mode 2, the window).
jobs::ClientRecord localRecord(win::HWND window);

}  // namespace vok::ui
