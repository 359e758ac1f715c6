/*
 * Command-line parsing and report writing are kept apart from output: the words become a
 * CommandLine record, and the report is built from a StartFacts record, so neither needs a
 * console. Answering the record yields an exit status, or nothing when the server should go on.
 * The registry check takes no input from the parsing and probes the store itself. The start report
 * belongs after the network start-up, because it compares the configured port with the ports the
 * process holds at that moment. No state is kept between calls.
 */
#include "server/app/command_line.h"

#include <unistd.h>

#include <cstdio>

#include "lib/settings/config.h"
#include "platform/files.h"
#include "platform/i18n.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/udp_ports.h"
#include "platform/version.h"
#include "platform/window_runtime.h"

namespace vok::startup {
namespace {

constexpr const char* kHeadlessOption = "--headless";
constexpr const char* kHelpOption = "--help";
constexpr const char* kShortHelpOption = "-h";
constexpr const char* kVersionOption = "--version";
constexpr const char* kBootArgument = "BOOT";

void printHelp() {
  // The exit statuses listed at the end repeat the kExit constants of the header, so change both
  // together. The text goes out through fputs, so a percent sign in it would need no escaping.
  std::fputs(_("Usage: vokserver [--headless] [BOOT]\n"
               "\n"
               "The VOK Manager server: it owns the register and its peripherals and serves the\n"
               "client applications of this PC (window messages) and of the network (UDP, when\n"
               "the setting Network is 1). Its settings are in the registry (VOK_REGISTRY, else\n"
               "~/.config/vok/registry.db), which vokinstall lays out.\n"
               "\n"
               "Options:\n"
               "  --headless   run without the main window (also when there is no display)\n"
               "  --help       this text\n"
               "  --version    the server's version\n"
               "  BOOT         the PC is starting (the automatic start gives it)\n"
               "\n"
               "Once started it prints one line on standard error: the registry, Root, the log\n"
               "file, the runtime folder and the UDP port. SIGTERM or SIGINT (Ctrl-C), or a\n"
               "client's request (vokcli shutdown), stops it.\n"
               "\n"
               "Examples:\n"
               "  vokinstall --root ~/vok\n"
               "  vokserver --headless &\n"
               "  vokcli status\n"
               "\n"
               "Exit status: 0 done, 1 no usable installation (registry), 2 a bad command line,\n"
               "3 a runtime folder that cannot be used.\n"),
             stdout);
}

std::string utf8(const std::string& cp1252) { return text::cp1252ToUtf8(cp1252); }

}  // namespace

// Reads the whole list and prints nothing; conflicts are settled later by answerCommandLine.
// Options match as whole words, so "--headless=1" is an unknown option.
CommandLine parseCommandLine(const std::vector<std::string>& args, bool display) {
  CommandLine c;
  std::vector<std::string> rest;
  for (const std::string& a : args) {
    if (a == kHeadlessOption) {
      c.headless = true;
    } else if (a == kHelpOption || a == kShortHelpOption) {
      c.help = true;
    } else if (a == kVersionOption) {
      c.version = true;
    } else if (a.size() > 1 && a.front() == '-') {
      if (c.badOption.empty()) c.badOption = a;
    } else {
      // A lone "-" or an empty argument also lands here and therefore counts as a word beside
      // BOOT.
      rest.push_back(a);
    }
  }
  // The size test comes first because front() on an empty vector is undefined. {"--headless",
  // "BOOT"} sets the flag; {"BOOT", "BOOT"} leaves two words and does not.
  c.boot = rest.size() == 1 && rest.front() == kBootArgument;
  // A missing display can only switch headless on; a present one never cancels the option.
  if (!display) c.headless = true;
  return c;
}

bool hasDisplay() {
  // QT_QPA_PLATFORM counts too, since Qt can run on a platform plugin that needs neither X11 nor
  // Wayland.
  return proc::environmentSet("DISPLAY") || proc::environmentSet("WAYLAND_DISPLAY") ||
         proc::environmentSet("QT_QPA_PLATFORM");
}

std::optional<int> answerCommandLine(const CommandLine& commandLine) {
  // The order of the tests is the precedence: a bad option beats help, and help beats version.
  // "--help --bogus" thus prints the refusal and returns 2.
  if (!commandLine.badOption.empty()) {
    std::fprintf(stderr, _("vokserver: unknown option: %s\n"), commandLine.badOption.c_str());
    std::fputs(_("Try 'vokserver --help' for more information.\n"), stderr);
    return kExitBadCommandLine;
  }
  if (commandLine.help) {
    printHelp();
    return kExitDone;
  }
  if (commandLine.version) {
    // Without version information both fields print as "?" and the status is still 0.
    const std::optional<version::VersionInfo> info = version::readSelf();
    std::printf(_("vokserver (VOK Manager) %s, build %s\n"),
                info ? info->fileVersion().c_str() : "?",
                info ? info->privateBuild().c_str() : "?");
    return kExitDone;
  }
  return std::nullopt;
}

bool installationPresent() {
  const std::string store = reg::storePath();
  const char* why = nullptr;
  // There is no default case: a state added to StoreState needs its own case, or why stays null
  // and the store passes as usable. Ready and ReadOnly rely on that null to reach the key test
  // below.
  switch (reg::probeStore()) {
    case reg::StoreState::Ready:
      break;
    case reg::StoreState::ReadOnly:
      std::fprintf(stderr,
                   _("vokserver: the registry %s cannot be written: its settings are read, "
                     "changes to them are not kept\n"),
                   store.c_str());
      break;
    case reg::StoreState::Missing:
      why = _("it does not exist");
      break;
    case reg::StoreState::Directory:
      why = _("it is a folder, not a file");
      break;
    case reg::StoreState::Empty:
      why = _("it is an empty file");
      break;
    case reg::StoreState::Unreadable:
      why = _("it may not be read");
      break;
    case reg::StoreState::Damaged:
      why = _("it is damaged or not a registry");
      break;
  }
  if (why != nullptr) {
    std::fprintf(stderr,
                 _("vokserver: the registry %s cannot be used: %s; lay an installation out with "
                   "vokinstall, for instance: vokinstall --root ~/vok\n"),
                 store.c_str(), why);
    return false;
  }
  // Reached only with a usable store, so a sound registry that was never laid out gets its own
  // message.
  if (reg::keyExists(reg::Hive::LocalMachine, config::key::kMain)) return true;
  std::fprintf(stderr,
               _("vokserver: no installation in the registry %s (its key HKLM\\%s is missing): "
                 "lay one out with vokinstall first, for instance: vokinstall --root ~/vok\n"),
               store.c_str(), std::string(config::key::kMain).c_str());
  return false;
}

StartFacts currentStartFacts() {
  StartFacts f;
  f.registry = reg::storePath();
  f.root = utf8(config::root());
  // The file name is asked for only while logging is on; otherwise it stays empty, which
  // startReport shows as "none".
  if (config::useLog()) f.logFile = utf8(config::fileLog());
  f.runtimeDir = win::runtime::dir();
  f.network = config::network() == 1;
  f.port = static_cast<uint16_t>(config::portNumber());
  // Must run after the listener has had its chance to bind, or a port not yet taken would be
  // reported as busy.
  f.heldPorts = net::boundUdpPorts(::getpid());
  return f;
}

std::string startReport(const StartFacts& f) {
  const std::string log = f.logFile.empty() ? std::string(_("none")) : f.logFile;
  const std::string network =
      f.network ? i18n::format(_("UDP port %u"), f.port) : std::string(_("network off"));
  std::string report = i18n::format(
      _("vokserver: started: registry %s, Root %s, log %s, runtime folder %s, %s\n"),
      f.registry.c_str(), f.root.c_str(), log.c_str(), f.runtimeDir.c_str(), network.c_str());
  // An unknown port list (nullopt) adds no warning, because absence cannot be told from not being
  // able to look. With port 5000 and held ports {5001} the second line appears.
  if (f.network && f.heldPorts && !f.heldPorts->contains(f.port)) {
    report += i18n::format(_("vokserver: the UDP port %u is in use by another program: the "
                             "network listener is not up, only the clients of this PC are "
                             "served\n"),
                           f.port);
  }
  return report;
}

void printStartReport() { std::fputs(startReport(currentStartFacts()).c_str(), stderr); }

}  // namespace vok::startup
