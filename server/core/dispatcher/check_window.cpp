/*
 * Answers status queries from a window on a separate thread, and holds the process-wide server
 * state that it reports. start() launches the thread and blocks until it has handed back its
 * window and thread id. stop() needs that id to post the quit message, then joins.
 */
#include "server/core/dispatcher/check_window.h"

#include <future>

#include "lib/wire/messages.h"
#include "server/core/dispatcher/server_state.h"
#include "server/core/protocol/allowed_clients.h"

namespace vok::core {

std::atomic<int32_t>& serverState() {
  static std::atomic<int32_t> state{kStateStarting};
  return state;
}

win::LRESULT CheckWindow::handle(win::HWND hwnd, win::UINT msg, win::WPARAM wp,
                                 win::LPARAM lp) const {
  switch (msg) {
    case VOK_GETSTATE:
      return serverState().load();
    case VOK_SERVERINFO:
      return buildNumber_;
    case VOK_ALIVE:
      return 1;
    case VOK_GETREFUSED:
      return protocol::refusedCountAnswer();
    default:
      return win::DefWindowProc(hwnd, msg, wp, lp);
  }
}

bool CheckWindow::start() {
  // After a failed creation the thread stays joinable, so start() keeps returning false until
  // stop() has joined it.
  if (thread_.joinable()) return hwnd_ != 0;
  win::WNDCLASS wc;
  wc.lpfnWndProc = [this](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    return handle(h, m, w, l);
  };
  wc.lpszClassName = kCheckWindowClass;
  win::RegisterClass(wc);  // already registered by an earlier start: kept
  std::promise<std::pair<win::HWND, uint32_t>> made;
  auto ready = made.get_future();
  thread_ = std::thread([&made] {
    const win::HWND hwnd = win::CreateWindow(kCheckWindowClass, "");
    made.set_value({hwnd, win::currentThreadId()});
    if (hwnd == 0) return;
    win::MSG msg;
    // GetMessage returns 0 for WM_QUIT, which ends the loop; the window is then destroyed here
    // because Windows lets only the creating thread do so.
    while (win::GetMessage(&msg, 0, 0, 0) > 0) {
      win::TranslateMessage(&msg);
      win::DispatchMessage(&msg);
    }
    win::DestroyWindow(hwnd);
  });
  std::tie(hwnd_, threadId_) = ready.get();
  return hwnd_ != 0;
}

void CheckWindow::stop() {
  if (!thread_.joinable()) return;
  win::PostThreadMessage(threadId_, win::WM_QUIT, 0, 0);
  thread_.join();
  hwnd_ = 0;
}

}  // namespace vok::core
