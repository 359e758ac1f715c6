// vokserver: the VOK Manager server.
//   vokserver [--headless] [BOOT]
// With a display it runs with the operator's windows of libvokserver-ui.so; without one (or
// with --headless, or when that library is missing) with the stand-in main window. SIGTERM and
// SIGINT close it as the operator's confirmed close does.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "server/app/command_line.h"
#include "server/app/headless_window.h"
#include "server/app/server_ui_host.h"
#include "server/app/signals.h"
#include "server/app/single_instance.h"
#include "server/app/version_info.h"
#include "server/core/dispatcher/check_window.h"
#include "server/core/dispatcher/server_state.h"

int main(int argc, char** argv) {
  using namespace vok;
  // Before any thread starts: the close signals are taken by the watcher only.
  startup::SignalWatcher::block();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const startup::CommandLine commandLine = startup::parseCommandLine(args, startup::hasDisplay());

  startup::SingleInstance instance;
  if (!instance.owned()) {
    // With a display the message shows in the message dialog.
    if (!commandLine.headless && startup::showSecondInstanceWindow(argc, argv)) return 0;
    std::fprintf(stderr, "%s: %s\n", std::string(startup::kServerTitle).c_str(),
                 std::string(startup::kSecondInstanceText).c_str());
    return 0;
  }
  core::serverState() = core::kStateStarting;
  core::CheckWindow check(startup::serverBuildNumber());
  if (!check.start()) std::fprintf(stderr, "vokserver: the check window could not be made\n");
  if (!commandLine.headless) {
    // The operator's main window comes with the windows' library; without it the server runs
    // as it does headless.
    startup::ServerUiHost host(check.window(), commandLine.boot);
    if (const std::optional<int> code = startup::runWithWindows(host, argc, argv)) {
      check.stop();
      return *code;
    }
    std::fprintf(stderr, "vokserver: main window not available, running without it\n");
  }
  startup::HeadlessMainWindow mainWindow;
  if (!mainWindow.create(check.window(), commandLine.boot)) return 0;
  startup::SignalWatcher signals;
  signals.start(mainWindow.window());
  const int code = mainWindow.run();
  signals.stop();
  check.stop();
  return code;
}
