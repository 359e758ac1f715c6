/*
 * Routes window messages to Endpoint handlers through one map keyed by window handle. create
 * passes the endpoint as the creation parameter, dispatch enters its handler on WM_NCCREATE and
 * drops it after WM_NCDESTROY, and destroy removes whatever entry is left.
 */
#include "server/ui/endpoint.h"

#include <map>
#include <set>
#include <string>

namespace vok::ui {

namespace {
// Main thread only.
std::map<win::HWND, Endpoint::Handler*>& handlers() {
  static std::map<win::HWND, Endpoint::Handler*> m;
  return m;
}
std::set<std::string>& registeredClasses() {
  static std::set<std::string> s;
  return s;
}
}  // namespace

win::WPARAM addressOf(const void* p) {
  return static_cast<win::WPARAM>(reinterpret_cast<uintptr_t>(p));
}

jobs::ClientRecord localRecord(win::HWND window) {
  jobs::ClientRecord r;
  r.mode = jobs::kModeLocal;
  r.window = window;
  return r;
}

win::LRESULT Endpoint::dispatch(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
  auto& map = handlers();
  if (m == win::WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const win::CREATESTRUCT*>(static_cast<uintptr_t>(l));
    if (cs != nullptr && cs->lpCreateParams != nullptr)
      map[h] = &static_cast<Endpoint*>(cs->lpCreateParams)->handler_;
  }
  const auto it = map.find(h);
  if (it == map.end()) return win::DefWindowProc(h, m, w, l);
  const win::LRESULT r = (*it->second)(h, m, w, l);
  // Erased only after the handler has seen this last message, and by key, since the handler may
  // have changed the map meanwhile.
  if (m == win::WM_NCDESTROY) map.erase(h);
  return r;
}

bool Endpoint::create(const char* className, const char* title, Handler handler, bool messageOnly) {
  destroy();
  if (registeredClasses().insert(className).second) {
    win::WNDCLASS wc;
    wc.lpfnWndProc = &Endpoint::dispatch;
    wc.lpszClassName = className;
    (void)win::RegisterClass(wc);
  }
  // Set before CreateWindow, because dispatch may call it during creation, when hwnd_ is still 0.
  handler_ = std::move(handler);
  hwnd_ = win::CreateWindow(className, title, messageOnly ? win::HWND_MESSAGE : 0, this);
  return hwnd_ != 0;
}

void Endpoint::destroy() {
  if (hwnd_ == 0) return;
  const win::HWND h = hwnd_;
  // Cleared first, so a destroy called from a handler during DestroyWindow returns at once.
  hwnd_ = 0;
  if (win::IsWindow(h)) win::DestroyWindow(h);
  handlers().erase(h);
}

}  // namespace vok::ui
