// The server's side of the operator's windows: the one UiHost of vokserver (and of the window
// tests), made of the server's own modules, and the loading of libvokserver-ui.so.
//
// Thread: the main thread.
#pragma once

#include <optional>

#include "server/app/server_run.h"
#include "server/app/signals.h"
#include "server/app/ui_host.h"

namespace vok::startup {

class ServerUiHost final : public UiHost {
 public:
  ServerUiHost(win::HWND checkWindow, bool bootFlag) : checkWindow_(checkWindow), boot_(bootFlag) {}
  ~ServerUiHost() override;

  bool startServer(win::HWND mainWindow) override;
  void mainWindowReady(win::HWND mainWindow) override;
  void stopServer() override;
  win::HWND coreWindow() const override { return run_.coreWindow(); }
  bool bootFlag() const override { return boot_; }

  int32_t jobCount() override;
  std::vector<ListRow> jobRows() override;
  std::vector<ListRow> clientRows() override;
  int32_t refusedCount() override;
  int abortAllJobs(win::HWND mainWindow) override;
  int endRunningJob(win::HWND mainWindow) override;
  void jobRunning(uint32_t jobId, int32_t state) override;

  void setMonitor(std::function<void(std::string_view line)> sink) override;
  ComponentReport componentReport(win::WPARAM statusList) override;
  std::string registerRow(int item, std::string_view format) override;

 private:
  ServerRun run_;
  SignalWatcher signals_;
  win::HWND checkWindow_ = 0;
  bool boot_ = false;
};

// Runs the windows of libvokserver-ui.so (beside the program, or in its lib folder, or on the
// library path): the program's exit code, or nullopt when the library, its entry or a window is
// not available.
std::optional<int> runWithWindows(UiHost& host, int argc, char** argv);
// The second-instance message in the windows' message dialog; false when it could not be shown.
bool showSecondInstanceWindow(int argc, char** argv);

}  // namespace vok::startup
