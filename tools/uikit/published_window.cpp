#include "tools/uikit/published_window.h"

namespace vok::ui {

PublishedWindow::PublishedWindow(std::string className, const std::string& title, Handler handler)
    : className_(std::move(className)), handler_(std::move(handler)) {
  win::WNDCLASS wc;
  wc.lpfnWndProc = &PublishedWindow::procedure;
  wc.lpszClassName = className_.c_str();
  // Another window of the class in this process (tests) shares the registration.
  registered_ = win::RegisterClass(wc) != 0;
  hwnd_ = win::CreateWindow(className_.c_str(), title.c_str(), 0, this);
}

PublishedWindow::~PublishedWindow() {
  handler_ = nullptr;  // what it reaches may be half gone; WM_DESTROY goes to DefWindowProc
  if (hwnd_ != 0 && win::IsWindow(hwnd_)) win::DestroyWindow(hwnd_);
  if (registered_) (void)win::UnregisterClass(className_.c_str());
}

win::LRESULT PublishedWindow::procedure(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
  if (m == win::WM_NCCREATE && !win::messageFromOtherProcess()) {
    // Sent by CreateWindow on this thread: the pointer is ours.
    const auto* create = reinterpret_cast<const win::CREATESTRUCT*>(l);
    win::SetWindowLongPtr(h, win::GWLP_USERDATA,
                          reinterpret_cast<intptr_t>(create->lpCreateParams));
    return win::DefWindowProc(h, m, w, l);
  }
  auto* self = reinterpret_cast<PublishedWindow*>(win::GetWindowLongPtr(h, win::GWLP_USERDATA));
  if (self != nullptr && self->handler_) {
    if (const std::optional<win::LRESULT> r = self->handler_(m, w, l)) return *r;
  }
  return win::DefWindowProc(h, m, w, l);
}

}  // namespace vok::ui
