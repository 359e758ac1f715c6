/*
 * Owns the one register that the controls of the process share, and a window that gives it timers
 * and receives commands. The first attach creates the host and the last detach removes it. Delayed
 * work waits in work_ until its timer message reaches handle, and WM_COPYDATA brings control
 * commands. Both depend on the creating thread processing its messages.
 */
#include "devices/sim/host/sim_host.h"

#include <mutex>
#include <string>
#include <vector>

#include "devices/sim/model/control_commands.h"
#include "devices/sim/model/sim_dir.h"

namespace vok::sim {

namespace {

// Held while attach builds the host and detach deletes it, so neither step may call attach or
// detach again: std::mutex is not recursive.
std::mutex gLock;
SimHost* gHost = nullptr;
int gControls = 0;
bool gClassRegistered = false;

// The loop runs one step past the end to close the last word. Empty input therefore gives one
// empty word, and a trailing separator gives an empty last word.
std::vector<std::string> splitWords(std::string_view bytes) {
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t i = 0; i <= bytes.size(); ++i) {
    if (i == bytes.size() || bytes[i] == kWordSeparator) {
      words.emplace_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  return words;
}

}  // namespace

Register& SimHost::attach() {
  std::lock_guard<std::mutex> g(gLock);
  ++gControls;
  if (!gHost) gHost = new SimHost();
  return gHost->register_;
}

void SimHost::detach() {
  std::lock_guard<std::mutex> g(gLock);
  if (--gControls > 0 || !gHost) return;
  // Only the owner thread may destroy the window; elsewhere the host stays for the next use.
  if (gHost->thread_ != win::currentThreadId()) return;
  delete gHost;
  gHost = nullptr;
}

SimHost::SimHost()
    : owned_(std::make_unique<Register>(simDirectory())),
      register_(*owned_),
      thread_(win::currentThreadId()) {
  if (!gClassRegistered) {
    win::WNDCLASS wc;
    wc.lpszClassName = kSimWindowClass;
    wc.lpfnWndProc = [](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
      // The pointer is set only after CreateWindow returns, so messages sent during creation find
      // none and take the default path.
      if (auto* host = reinterpret_cast<SimHost*>(win::GetWindowLongPtr(h, win::GWLP_USERDATA)))
        return host->handle(h, m, w, l);
      return win::DefWindowProc(h, m, w, l);
    };
    gClassRegistered =
        win::RegisterClass(wc) != 0 || win::GetLastError() == win::ERROR_CLASS_ALREADY_EXISTS;
  }
  hwnd_ = win::CreateWindow(kSimWindowClass, register_.dir().c_str());
  if (hwnd_) {
    win::SetWindowLongPtr(hwnd_, win::GWLP_USERDATA, reinterpret_cast<intptr_t>(this));
    register_.setScheduler(this);
  }
}

SimHost::~SimHost() {
  // Taken back first, so that the register hands no more work to a host that is going away.
  register_.setScheduler(nullptr);
  if (hwnd_) {
    win::SetWindowLongPtr(hwnd_, win::GWLP_USERDATA, 0);
    win::DestroyWindow(hwnd_);
  }
}

void SimHost::after(uint32_t ms, std::function<void()> work) {
  if (!hwnd_) {
    work();  // no window, no timer to come back with
    return;
  }
  // The timer id doubles as the key in work_, which is how handle finds the work again.
  const uintptr_t id = nextTimer_++;
  work_[id] = std::move(work);
  if (!win::SetTimer(hwnd_, id, ms)) {
    // Without a timer the work cannot wait: do it now rather than lose it.
    std::function<void()> w = std::move(work_[id]);
    work_.erase(id);
    w();
  }
}

win::LRESULT SimHost::handle(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  if (msg == win::WM_TIMER) {
    // A Windows timer repeats until it is killed, and this work is to run once.
    win::KillTimer(hwnd, static_cast<uintptr_t>(wp));
    auto it = work_.find(static_cast<uintptr_t>(wp));
    if (it == work_.end()) return 0;
    // Moved out and erased before it runs, because the work may call after and so change work_.
    std::function<void()> w = std::move(it->second);
    work_.erase(it);
    w();
    return 0;
  }
  if (msg == win::WM_CLOSE) return 0;  // the window lives as long as the controls
  if (msg == win::WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const win::COPYDATASTRUCT*>(lp);
    if (!cds || cds->dwData != kSimCommandData) return kControlBadCommand;
    const std::string_view bytes(static_cast<const char*>(cds->lpData), cds->cbData);
    return runControlCommand(register_, splitWords(bytes));
  }
  return win::DefWindowProc(hwnd, msg, wp, lp);
}

}  // namespace vok::sim
