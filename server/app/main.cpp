// vokserver: the VOK Manager server.
//   vokserver [--headless] [--help] [--version] [BOOT]
// Without a display (or with --headless) it runs with the stand-in main window; SIGTERM and
// SIGINT close it as the operator's confirmed close does.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/i18n.h"
#include "server/app/command_line.h"
#include "server/app/headless_window.h"
#include "server/app/signals.h"
#include "server/app/single_instance.h"
#include "server/app/version_info.h"
#include "server/core/dispatcher/check_window.h"
#include "server/core/dispatcher/server_state.h"

int main(int argc, char** argv) {
  using namespace vok;
  i18n::setUp();
  // Before any thread starts: the close signals are taken by the watcher only.
  startup::SignalWatcher::block();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const startup::CommandLine commandLine = startup::parseCommandLine(args, startup::hasDisplay());
  if (const std::optional<int> answered = startup::answerCommandLine(commandLine)) return *answered;
  if (!startup::installationPresent()) return startup::kExitNoInstallation;

  startup::SingleInstance instance;
  if (!instance.owned()) {
    std::fprintf(stderr, "%s: %s\n", std::string(startup::kServerTitle).c_str(),
                 std::string(startup::kSecondInstanceText).c_str());
    return 0;
  }
  core::serverState() = core::kStateStarting;
  core::CheckWindow check(startup::serverBuildNumber());
  if (!check.start()) std::fputs(_("vokserver: the check window could not be made\n"), stderr);
  if (!commandLine.headless) {
    // The operator's main window comes with the user interface library; without it the server
    // runs as it does headless.
    std::fputs(_("vokserver: main window not available, running without it\n"), stderr);
  }
  startup::HeadlessMainWindow mainWindow;
  if (!mainWindow.create(check.window(), commandLine.boot)) return 0;
  std::fputs(startup::startReport(startup::currentStartFacts()).c_str(), stderr);
  startup::SignalWatcher signals;
  signals.start(mainWindow.window());
  const int code = mainWindow.run();
  signals.stop();
  check.stop();
  return code;
}
