#include "server/app/server_ui_host.h"

#include <dlfcn.h>

#include "lib/codes/control_slots.h"
#include "platform/files.h"
#include "platform/process.h"
#include "server/app/command_line.h"
#include "server/base/jobs/client_list.h"
#include "server/base/jobs/ecr_user_data.h"
#include "server/base/jobs/job_queue.h"
#include "server/base/log/log.h"
#include "server/base/outcomes/job_outcomes.h"
#include "server/core/protocol/allowed_clients.h"
#include "server/core/protocol/job_status.h"
#include "server/exec/device_manager/component_status.h"
#include "server/exec/job_thread/worker_context.h"

namespace vok::startup {

static_assert(kComponentCount == codes::kSlotCount, "one state per control");

ServerUiHost::~ServerUiHost() {
  // The watcher writes to the log from its own thread, so it is joined before the monitor sink is
  // taken away. The member run_ is destroyed after this body and stops the core.
  signals_.stop();
  setMonitor({});
}

bool ServerUiHost::startServer(win::HWND mainWindow) {
  RunOptions options;
  options.mainWindow = mainWindow;
  options.checkWindow = checkWindow_;
  options.hasWindow = true;
  options.bootFlag = boot_;
  return run_.start(options);
}

void ServerUiHost::mainWindowReady(win::HWND mainWindow) {
  printStartReport();
  signals_.start(mainWindow);
}

void ServerUiHost::stopServer() {
  // Joined first, so the watcher no longer works on the queue or posts to the main window while
  // the core closes.
  signals_.stop();
  run_.stop();
}

int32_t ServerUiHost::jobCount() { return jobs::jobQueue().Count(); }

std::vector<ListRow> ServerUiHost::jobRows() {
  std::vector<ListRow> rows;
  for (jobs::JobRow& r : jobs::jobQueue().DisplayRows()) {
    rows.push_back({std::move(r.id), std::move(r.state), std::move(r.file)});
  }
  return rows;
}

std::vector<ListRow> ServerUiHost::clientRows() {
  std::vector<ListRow> rows;
  for (jobs::ClientRow& r : jobs::clientList().DisplayRows()) {
    rows.push_back({std::move(r.position), std::move(r.connection), std::move(r.client)});
  }
  return rows;
}

namespace {
// Gathers what the queue needs to act on its jobs. The lambda captures nothing, so it holds no
// reference to this call's locals.
jobs::QueueActionTargets queueTargets(win::HWND core, win::HWND mainWindow) {
  jobs::QueueActionTargets t;
  t.userData = &jobs::ecrUserData();
  t.coreWindow = core;
  t.mainWindow = mainWindow;
  t.startProgram = proc::startProgram;
  t.recordCancel = [](uint32_t jobId, int32_t code) {
    outcomes::recordJobEnded(outcomes::outcomeStore(), jobId, code);
  };
  return t;
}
}  // namespace

int32_t ServerUiHost::refusedCount() { return protocol::refusedCountAnswer(); }

int ServerUiHost::abortAllJobs(win::HWND mainWindow) {
  return jobs::jobQueue().AbortAllJobs(queueTargets(coreWindow(), mainWindow));
}

int ServerUiHost::endRunningJob(win::HWND mainWindow) {
  return jobs::jobQueue().EndRunningJob(queueTargets(coreWindow(), mainWindow));
}

void ServerUiHost::jobRunning(uint32_t jobId, int32_t state) {
  (void)protocol::notifyJobStatus(jobs::jobQueue(), jobId, state);
}

void ServerUiHost::setMonitor(std::function<void(std::string_view line)> sink) {
  log::ServerLog& l = log::serverLog();
  // Read before the move below, because a moved-from std::function has an unspecified state. The
  // monitor is off while the sink changes, and an empty sink leaves it off.
  const bool on = static_cast<bool>(sink);
  l.SetMonitorOn(false);
  l.SetMonitorSink(std::move(sink));
  l.SetMonitorOn(on);
}

ComponentReport ServerUiHost::componentReport(win::WPARAM statusList) {
  ComponentReport report;
  const auto* list =
      reinterpret_cast<const devices::ComponentStatusList*>(static_cast<uintptr_t>(statusList));
  // The message parameter carries the list's address; zero gives a default report.
  if (list == nullptr) return report;
  // The core writes the list on its own thread only, before it posts the notice; a later
  // change comes with a notice of its own.
  report.status = list->status;
  report.summary = list->summary();
  return report;
}

std::string ServerUiHost::registerRow(int item, std::string_view format) {
  // Loaded once, so the null test and the call use the same pointer even if another thread changes
  // it in between.
  const ecr::EcrProperties* p = exec::workerContext().properties.load();
  return p == nullptr ? std::string() : p->FormatEcrItem(item, format);
}

// --- The windows' library ---------------------------------------------------------------------

namespace {

using RunEntry = int (*)(UiHost*, int, char**, int*);
using SecondInstanceEntry = int (*)(int, char**);

// The library stays loaded for the process's life (Qt's own clean-up runs at exit).
void* loadUiLibrary() {
  const std::string self = proc::executablePath();
  const std::string bin(fs::dirName(self));
  // For a program in /opt/x/bin the order is /opt/x/lib, /opt/x/bin, then the bare name, which
  // leaves the search to the loader.
  for (const std::string& path :
       {fs::join(fs::join(std::string(fs::dirName(bin)), "lib"), kUiLibraryName),
        fs::join(bin, kUiLibraryName), std::string(kUiLibraryName)}) {
    // RTLD_NOW resolves the functions at load time, so a missing one makes this attempt fail
    // instead of ending the process at a later call.
    if (void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); lib != nullptr) return lib;
  }
  return nullptr;
}

}  // namespace

std::optional<int> runWithWindows(UiHost& host, int argc, char** argv) {
  void* lib = loadUiLibrary();
  if (lib == nullptr) return std::nullopt;
  const auto run = reinterpret_cast<RunEntry>(::dlsym(lib, kUiRunEntry));
  int code = 0;
  // The entry's return value tells whether the windows ran; the program's exit code comes back
  // separately through the last argument. Zero therefore means no windows, not a successful exit.
  if (run == nullptr || run(&host, argc, argv, &code) == 0) return std::nullopt;
  return code;
}

bool showSecondInstanceWindow(int argc, char** argv) {
  void* lib = loadUiLibrary();
  if (lib == nullptr) return false;
  const auto show = reinterpret_cast<SecondInstanceEntry>(::dlsym(lib, kUiSecondInstanceEntry));
  return show != nullptr && show(argc, argv) != 0;
}

}  // namespace vok::startup
