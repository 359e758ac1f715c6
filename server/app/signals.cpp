#include "server/app/signals.h"

#include <signal.h>

#include <cerrno>
#include <ctime>

namespace vok::startup {

namespace {
sigset_t closeSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}
}  // namespace

void SignalWatcher::block() {
  const sigset_t set = closeSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void SignalWatcher::start(win::HWND mainWindow) {
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this, mainWindow] {
    const sigset_t set = closeSignals();
    const timespec slice{0, kWaitSliceMs * 1000000L};
    while (!stopping_.load()) {
      if (sigtimedwait(&set, nullptr, &slice) < 0) continue;  // time-out or interruption
      const int n = ++received_;
      win::PostMessage(mainWindow, kCloseRequest, n > 1 ? 1 : 0, 0);
    }
  });
}

void SignalWatcher::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

}  // namespace vok::startup
