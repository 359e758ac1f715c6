// vokserver: the VOK Manager server.
//   vokserver [--headless] [--help] [--version] [BOOT]
// The command line first (--help, --version and a refused option answer and end), then the
// installation (none: refused, nothing created), then the single instance. With a display it
// runs with the operator's windows of libvokserver-ui.so; without one (or with --headless, or
// when that library is missing) with the stand-in main window. Either way it prints its start
// line on standard error once it is up. SIGTERM and SIGINT stop it gracefully (signals.h); under
// systemd it tells the manager its state (service_notify.h).
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/i18n.h"
#include "platform/registry.h"
#include "server/app/command_line.h"
#include "server/app/headless_window.h"
#include "server/app/server_ui_host.h"
#include "server/app/service_notify.h"
#include "server/app/signals.h"
#include "server/app/single_instance.h"
#include "server/app/version_info.h"
#include "server/base/log/log.h"
#include "server/core/dispatcher/check_window.h"
#include "server/core/dispatcher/server_state.h"

int main(int argc, char** argv) {
  using namespace vok;
  i18n::setUp();
  // Before any thread starts: the close signals are taken by the watcher only.
  startup::SignalWatcher::block();
  // Under a service manager the journal gets the log's level-1 lines as well.
  if (startup::journalWanted()) log::serverLog().SetJournalCopy(STDERR_FILENO);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const startup::CommandLine commandLine = startup::parseCommandLine(args, startup::hasDisplay());
  if (const std::optional<int> answered = startup::answerCommandLine(commandLine)) return *answered;
  // The server uses an installation and never lays one out: it makes no registry file.
  reg::forbidCreation();
  if (!startup::installationPresent()) return startup::kExitNoInstallation;

  startup::SingleInstance instance;
  if (!instance.usable()) {
    // Not another server: nothing can be shared through a folder that is not private.
    std::fputs(startup::runtimeFolderProblem().c_str(), stderr);
    return startup::kExitNoRuntimeFolder;
  }
  if (!instance.owned()) {
    // With a display the message shows in the message dialog.
    if (!commandLine.headless && startup::showSecondInstanceWindow(argc, argv)) return 0;
    std::fprintf(stderr, "%s: %s\n", std::string(startup::kServerTitle).c_str(),
                 std::string(startup::kSecondInstanceText).c_str());
    return 0;
  }
  core::serverState() = core::kStateStarting;
  core::CheckWindow check(startup::serverBuildNumber());
  if (!check.start()) std::fputs(_("vokserver: the check window could not be made\n"), stderr);
  if (!commandLine.headless) {
    // The operator's main window comes with the windows' library (the host prints the start
    // line once that window is made); without it the server runs as it does headless.
    startup::ServerUiHost host(check.window(), commandLine.boot);
    if (const std::optional<int> code = startup::runWithWindows(host, argc, argv)) {
      check.stop();
      return *code;
    }
    std::fputs(_("vokserver: main window not available, running without it\n"), stderr);
  }
  startup::HeadlessMainWindow mainWindow;
  if (!mainWindow.create(check.window(), commandLine.boot)) return 0;
  startup::printStartReport();
  startup::SignalWatcher signals;
  signals.start(mainWindow.window());
  const int code = mainWindow.run();
  signals.stop();
  check.stop();
  return code;
}
