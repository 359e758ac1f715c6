// What the operator's windows (libvokserver-ui.so, loaded only with a display) use of the server
// that runs in the same process. The windows and the core meet through window messages; this
// interface adds only what the main window does itself on its own thread: its start-up and
// close, the reading of the two lists it shows (and the refused count beside the clients), the two
// operator actions on the job queue, the job-status notice, the monitor mirror of the log, and the
// reading of the component states and the register description the core lends it.
//
// The library reaches the server only through this interface (and the window layer), so it
// carries no copy of the server's state: vokserver hands it its one implementation.
//
// Thread: the main thread (the main window's), unless said otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"

namespace vok::startup {

// The file of the windows' library and its two entry points (C linkage).
inline constexpr const char* kUiLibraryName = "libvokserver-ui.so";
inline constexpr const char* kUiRunEntry = "VokServerUiRun";
inline constexpr const char* kUiSecondInstanceEntry = "VokServerUiSecondInstance";

// One row of a list view: three columns, CP1252.
using ListRow = std::array<std::string, 3>;

// The component states the core posted (VOK_MW_COMPONENTS), copied on the main thread.
inline constexpr int kComponentCount = 16;
struct ComponentReport {
  std::array<int32_t, kComponentCount> status{};
  int32_t summary = 0;  // 0 all working, 1 only one, 2 some failed, 3 no box
};

class UiHost {
 public:
  virtual ~UiHost() = default;

  // The main window's start-up (host platform gate, settings, splash, the core thread and the
  // wait for its start-up, the folder clearing). False when the server may not run.
  virtual bool startServer(win::HWND mainWindow) = 0;
  // The window is made: the server tells it is up (its start line) and the close signals now
  // reach it.
  virtual void mainWindowReady(win::HWND mainWindow) = 0;
  // The close: the core window is sent WM_CLOSE and waited for.
  virtual void stopServer() = 0;
  virtual win::HWND coreWindow() const = 0;
  virtual bool bootFlag() const = 0;

  // The job queue and the client list, read under their locks.
  virtual int32_t jobCount() = 0;
  virtual std::vector<ListRow> jobRows() = 0;
  virtual std::vector<ListRow> clientRows() = 0;
  // The datagrams dropped since the start because their sender is not in AllowedClients (the
  // count VOK_GETREFUSED answers). Any thread.
  virtual int32_t refusedCount() = 0;
  // The operator's actions (the queue tells the main window of its change): 1 when done.
  virtual int abortAllJobs(win::HWND mainWindow) = 0;
  virtual int endRunningJob(win::HWND mainWindow) = 0;
  // VOK_MW_JOBRUNNING: the job's state is set and its client told.
  virtual void jobRunning(uint32_t jobId, int32_t state) = 0;

  // The log's monitor mirror: each accepted line (CP1252, without its time stamp) reaches the
  // sink on the writer's thread while the monitor is on. An empty sink turns it off.
  virtual void setMonitor(std::function<void(std::string_view line)> sink) = 0;

  // The component status list whose address came with VOK_MW_COMPONENTS.
  virtual ComponentReport componentReport(win::WPARAM statusList) = 0;
  // A row of the register properties dialog: the item formatted (CP1252), empty when the item
  // has no row or no description exists yet.
  virtual std::string registerRow(int item, std::string_view format) = 0;
};

}  // namespace vok::startup

// The entry points of libvokserver-ui.so.
extern "C" {
// Runs the operator's windows until the program ends: 1 and *exitCode set, or 0 when no
// window could be shown (the caller then runs headless).
int VokServerUiRun(vok::startup::UiHost* host, int argc, char** argv, int* exitCode);
// Shows the second-instance message (string 115) in the message dialog; 1 when shown.
int VokServerUiSecondInstance(int argc, char** argv);
}
