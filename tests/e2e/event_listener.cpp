// vok_event_listener: a local client process for the end-to-end tests of event delivery.
//
//   vok_event_listener OUTFILE [PAUSE_MS]
//
// Registers its window with the running server, writes "READY <window>" to OUTFILE, then one line
// "dwData text" for every copy-data record that reaches it. With PAUSE_MS, once the first
// record has come it runs no messages for PAUSE_MS (a busy application), then writes "RESUMED"
// and reads on. Ends after kLifetimeMs, or when the server announces its end. Exit status: 0,
// or 2 on a usage error or when the server could not be reached.
#include <cstdio>
#include <string>

#include "lib/wire/event_codes.h"
#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

using namespace vok;

constexpr int kExitUsage = 2;
constexpr uint32_t kLifetimeMs = 120000;
constexpr uint32_t kRequestTimeoutMs = 5000;
constexpr uintptr_t kLifetimeTimer = 1;
constexpr win::UINT kPause = win::WM_APP + 1;
constexpr win::LPARAM kRegisterLocal = 2;  // REGCLIENT's mode of a local client

struct Listener {
  std::FILE* out = nullptr;
  uint32_t pauseMs = 0;
  bool paused = false;

  void line(const std::string& text) {
    std::fputs((text + "\n").c_str(), out);
    std::fflush(out);
  }

  win::LRESULT handle(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    if (m == win::WM_COPYDATA) {
      const auto* cds = reinterpret_cast<const win::COPYDATASTRUCT*>(static_cast<intptr_t>(l));
      const std::string text(static_cast<const char*>(cds->lpData), cds->cbData);
      line(std::to_string(cds->dwData) + " " + text);
      if (pauseMs > 0 && !paused) {
        paused = true;
        win::PostMessage(h, kPause, 0, 0);  // outside the notice: the server's send has ended
      }
      if (cds->dwData == events::kServerEvent.dwData && text == events::kEndAppServer)
        win::PostQuitMessage(0);
      return 1;
    }
    if (m == kPause) {
      clock::sleepMs(pauseMs);
      line("RESUMED");
      return 0;
    }
    if (m == win::WM_TIMER) {
      win::PostQuitMessage(0);
      return 0;
    }
    return win::DefWindowProc(h, m, w, l);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: vok_event_listener OUTFILE [PAUSE_MS]\n");
    return kExitUsage;
  }
  Listener listener;
  if (argc == 3) listener.pauseMs = static_cast<uint32_t>(std::max(0, text::atoi32(argv[2])));
  listener.out = std::fopen(argv[1], "a");
  if (listener.out == nullptr) return kExitUsage;
  const std::string className = "E2ELISTENER" + std::to_string(clock::tickCount());
  win::WNDCLASS wc;
  wc.lpfnWndProc = [&listener](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    return listener.handle(h, m, w, l);
  };
  wc.lpszClassName = className.c_str();
  win::RegisterClass(wc);
  const win::HWND window = win::CreateWindow(className.c_str(), "");
  const win::HWND core = win::FindWindow(core::kCoreWindowClass, nullptr);
  win::LRESULT registered = 0;
  if (window == 0 || core == 0 ||
      win::SendMessageTimeout(core, core::VOK_REGCLIENT, window, kRegisterLocal, win::SMTO_NORMAL,
                              kRequestTimeoutMs, &registered) == 0 ||
      registered != 1) {
    std::fprintf(stderr, "vok_event_listener: the server is not running\n");
    return kExitUsage;
  }
  listener.line("READY " + std::to_string(window));
  win::SetTimer(window, kLifetimeTimer, kLifetimeMs);
  win::MSG msg;
  while (win::GetMessage(&msg, 0, 0, 0) > 0) win::DispatchMessage(&msg);
  win::DestroyWindow(window);
  std::fclose(listener.out);
  return 0;
}
