/*
 * Drives the server from the main thread through window messages: one starts it, others bring the
 * core's notices, and the last ones stop it. create() returns after WM_CREATE has started the
 * ServerRun, and run() then pumps messages until WM_DESTROY posts the quit message. The accepted
 * close requests all end in closeServer(), which stops the run before it destroys the window.
 */
#include "server/app/headless_window.h"

#include <cstdio>
#include <memory>

#include "lib/catalogue/vokgen.h"
#include "lib/wire/messages.h"
#include "platform/text.h"
#include "server/app/signals.h"
#include "server/base/jobs/job_queue.h"
#include "server/base/log/log.h"
#include "server/core/dispatcher/test_result.h"
#include "server/core/protocol/job_status.h"

namespace vok::startup {

// The window procedure captures this, so the window must not outlive the object. hwnd_ keeps its
// old value after closeServer(), hence the IsWindow test.
HeadlessMainWindow::~HeadlessMainWindow() {
  if (hwnd_ != 0 && win::IsWindow(hwnd_)) win::DestroyWindow(hwnd_);
}

bool HeadlessMainWindow::create(win::HWND checkWindow, bool bootFlag) {
  // Both values are stored before CreateWindow, because WM_CREATE is handled inside that call and
  // reads them.
  checkWindow_ = checkWindow;
  bootFlag_ = bootFlag;
  win::WNDCLASS wc;
  wc.lpfnWndProc = [this](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    return handle(h, m, w, l);
  };
  wc.lpszClassName = core::kMainWindowClass;
  (void)win::RegisterClass(wc);
  hwnd_ = win::CreateWindow(core::kMainWindowClass, "VOK Manager");
  return hwnd_ != 0;
}

int HeadlessMainWindow::run() {
  win::MSG msg;
  int r = 0;
  while ((r = win::GetMessage(&msg, 0, 0, 0)) > 0) {
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
  }
  // GetMessage gives 0 for WM_QUIT, whose wParam is the exit code, and a negative value on an
  // error, which ends with 0 here.
  return r == 0 ? static_cast<int>(msg.wParam) : 0;
}

win::LRESULT HeadlessMainWindow::handle(win::HWND hwnd, win::UINT msg, win::WPARAM wp,
                                        win::LPARAM lp) {
  // Notices of the core come from this process only.
  if (win::messageFromOtherProcess() && msg != win::WM_QUERYENDSESSION) return 0;
  switch (msg) {
    case win::WM_CREATE: {
      // CreateWindow has not returned yet, so without this hwnd_ would still be 0 while the server
      // starts.
      hwnd_ = hwnd;
      RunOptions options;
      options.mainWindow = hwnd;
      options.checkWindow = checkWindow_;
      options.bootFlag = bootFlag_;
      return run_.start(options) ? 0 : -1;
    }
    case win::WM_CLOSE:
      // lParam 1: an accepted VOK_SHUTDOWN, which closes without asking.
      if (lp == 1) {
        closeServer();
        return 0;
      }
      return requestClose();
    case SignalWatcher::kCloseRequest:
      closeServer();
      return 0;
    case win::WM_DESTROY:
      win::PostQuitMessage(0);
      return 0;
    case core::VOK_MW_JOBRUNNING:
      (void)protocol::notifyJobStatus(jobs::jobQueue(), static_cast<uint32_t>(wp),
                                      static_cast<int32_t>(lp));
      return 0;
    case core::VOK_MW_TESTRESULT:
      showTestResult(wp);
      return 0;
    default:
      // The other notices (components, lists, status bar) have nothing to show here.
      if (msg >= core::VOK_MW_COMPONENTS && msg <= core::VOK_MW_JOBLOAD) return 0;
      return win::DefWindowProc(hwnd, msg, wp, lp);
  }
}

win::LRESULT HeadlessMainWindow::requestClose() {
  // A close is already under way, so a repeated request is not refused even if jobs are still
  // queued.
  if (closing_) return 0;
  if (jobs::jobQueue().Count() != 0) {
    log::WriteLog(text::ansi(kCloseRefusedText), log::kLevelRequest);
    std::fprintf(stderr, "vokserver: %s\n", std::string(kCloseRefusedText).c_str());
    return 1;
  }
  closeServer();
  return 0;
}

void HeadlessMainWindow::closeServer() {
  if (closing_) return;
  // Set before the stop, so that a close request handled while the run is stopping returns at
  // once.
  closing_ = true;
  run_.stop();
  win::DestroyWindow(hwnd_);
}

void HeadlessMainWindow::showTestResult(win::WPARAM wp) {
  // Takes over the record whose address came in wParam and frees it on return.
  const std::unique_ptr<core::TestResultRecord> record(
      reinterpret_cast<core::TestResultRecord*>(static_cast<uintptr_t>(wp)));
  if (!record) return;
  char description[256] = {};
  int32_t length = sizeof description;
  (void)GetDescriptionError(record->result, description, &length);
  std::fprintf(stderr, "vokserver: ");
  std::fprintf(stderr, kTestResultFormat, record->result, text::cp1252ToUtf8(description).c_str());
  std::fprintf(stderr, "\n");
}

}  // namespace vok::startup
