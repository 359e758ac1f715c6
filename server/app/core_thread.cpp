#include "server/app/core_thread.h"

#include <future>
#include <memory>

#include "lib/wire/messages.h"
#include "server/app/service_notify.h"
#include "server/exec/job_thread/worker_threads.h"

namespace vok::startup {

namespace {
// How long the process's end waits for workers still running after the core closed.
constexpr uint32_t kWorkersEndMs = 10000;
}  // namespace

bool CoreThread::start(const CoreOptions& options, MessageFilter filter) {
  if (thread_.joinable()) return false;
  std::promise<uint32_t> started;
  std::future<uint32_t> id = started.get_future();
  try {
    thread_ = std::thread([this, options, filter = std::move(filter), &started] {
      started.set_value(win::currentThreadId());
      run(options, filter);
    });
  } catch (...) {
    return false;
  }
  threadId_ = id.get();
  return true;
}

void CoreThread::run(CoreOptions options, const MessageFilter& filter) {
  auto core = std::make_unique<ServerCore>(options);
  win::WNDCLASS wc;
  wc.lpfnWndProc = [d = &core->dispatcher(), &filter](win::HWND h, win::UINT m, win::WPARAM w,
                                                      win::LPARAM l) {
    win::LRESULT answered = 0;
    if (filter && filter(m, w, l, &answered)) return answered;
    return d->handle(h, m, w, l);
  };
  wc.lpszClassName = core::kCoreWindowClass;
  (void)win::RegisterClass(wc);
  const win::HWND hwnd = win::CreateWindow(core::kCoreWindowClass, "");
  window_ = hwnd;
  // The start-up has ended with the window's creation: the service manager hears it, and the
  // core's loop below pings its watchdog.
  ServiceNotifier& service = ServiceNotifier::instance();
  if (hwnd != 0) service.coreReady();
  win::MSG msg;
  while (hwnd != 0) {
    // A WM_CLOSE posted to the core window goes before anything else.
    if (win::IsWindow(hwnd) &&
        win::PeekMessage(&msg, hwnd, win::WM_CLOSE, win::WM_CLOSE, win::PM_REMOVE)) {
      core->dispatcher().dispatchPosted(msg);
      break;
    }
    const int r = win::GetMessage(&msg, 0, 0, 0);
    if (r <= 0) break;
    win::TranslateMessage(&msg);
    if (msg.hwnd != 0) {
      core->dispatcher().dispatchPosted(msg);
    } else {
      win::DispatchMessage(&msg);  // the thread's own timers (the service notifier's)
    }
  }
  service.coreEnding();
  window_ = 0;
  core->stopListener();
  (void)exec::workerThreads().waitAll(kWorkersEndMs);
  if (win::IsWindow(hwnd)) win::DestroyWindow(hwnd);
  // Every worker, idle ones too, ends with the core (a late job's sends now fail).
  exec::workerThreads().stop();
  core.reset();  // the controls go on the thread that made them
  (void)win::UnregisterClass(core::kCoreWindowClass);
}

win::HWND CoreThread::window() const {
  if (const win::HWND hwnd = window_.load(); hwnd != 0) return hwnd;
  return thread_.joinable() ? win::FindWindow(core::kCoreWindowClass, nullptr) : 0;
}

void CoreThread::closeCore() {
  const win::HWND hwnd = window();
  if (hwnd != 0) win::SendMessage(hwnd, win::WM_CLOSE, 0, 0);
}

void CoreThread::quit() {
  if (!thread_.joinable()) return;
  win::PostThreadMessage(threadId_.load(), win::WM_QUIT, 0, 0);
  thread_.join();
}

}  // namespace vok::startup
