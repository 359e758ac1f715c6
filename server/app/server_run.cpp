/*
 * Brings the server up in a fixed order and takes it down again. After the platform gate, start()
 * has the core signal an event before the folder clearing runs and the splash is told to close.
 * Child programs are waited for on threads of their own, so they hold up the main thread only when
 * the destructor joins those threads.
 */
#include "server/app/server_run.h"

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "server/app/host_platform.h"
#include "server/base/jobs/folder_clearing.h"

namespace vok::startup {

namespace {
constexpr int kReapWaitMs = 60000;
}  // namespace

ServerRun::~ServerRun() {
  stop();
  // Destroying a std::thread that is still joinable terminates the process, so both waits are
  // joined first.
  if (reaper_.joinable()) reaper_.join();
  if (splashReaper_.joinable()) splashReaper_.join();
}

bool ServerRun::start(const RunOptions& options) {
  if (!hostPlatformAllows(options.bootFlag)) return false;  // 3
  CoreOptions core = coreOptionsFromSettings();             // 4
  core.mainWindow = options.mainWindow;
  core.checkWindow = options.checkWindow;
  core.hasWindow = options.hasWindow;
  if (options.hasWindow && config::showSplash()) startSplash();                    // 5
  // Made before the core starts, so a signal given early is still there for the wait. A time-out
  // does not fail the start.
  sync::Handle startUp = sync::CreateEvent(true, false, core::kStartUpEventName);  // 6
  if (core_.start(core)) (void)sync::WaitForSingleObject(startUp, options.startUpWaitMs);
  startUp.close();
  const pid_t clearing = jobs::runFolderClearing(proc::startProgram, std::nullopt);  // 7
  if (clearing > 0)
    reaper_ = std::thread([clearing] { (void)proc::waitProgram(clearing, kReapWaitMs); });
  closeSplash();  // 8
  return true;
}

void ServerRun::stop() {
  core_.closeCore();
  core_.quit();
}

void ServerRun::startSplash() {
  // The splash program stands beside the server's own program.
  const std::string program = fs::join(fs::dirName(proc::executablePath()), kSplashProgram);
  if (fs::exists(program)) splash_ = proc::startProgram(program, {kSplashArgument});
}

void ServerRun::closeSplash() {
  if (const win::HWND splash = win::FindWindow(kSplashClass, nullptr); splash != 0) {
    win::PostMessage(splash, win::WM_CLOSE, 0, 0);
  }
  if (splash_ > 0) {
    // It was told to close; it goes on its own.
    splashReaper_ = std::thread([pid = splash_] { (void)proc::waitProgram(pid, kReapWaitMs); });
    // The thread holds its own copy of the pid; clearing the member keeps a second call from
    // assigning over a joinable thread.
    splash_ = -1;
  }
}

}  // namespace vok::startup
