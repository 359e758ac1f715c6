// The server's command line and what it says on standard error about itself:
//  - options: "--headless" runs without the main window (also when there is no display at
//    all); "--help" and "--version" answer and end; any other option is refused (exit 2). The
//    boot flag is set when what remains is exactly "BOOT" (case-sensitive, nothing else); other
//    words are not options and leave it clear.
//  - before anything starts: an installation must be there (the main key in the registry),
//    else the server refuses to start and names vokinstall, creating nothing;
//  - once started: one line naming the registry, Root, the log file, the runtime folder and the
//    UDP port (or that the network is off), and a second one when the UDP port could not be
//    taken (the server then serves the clients of this PC only).
// These are the program's own messages, in the user's language.
//
// Thread: the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vok::startup {

inline constexpr int kExitDone = 0;
inline constexpr int kExitNoInstallation = 1;
inline constexpr int kExitBadCommandLine = 2;
inline constexpr int kExitNoRuntimeFolder = 3;

struct CommandLine {
  bool headless = false;
  bool boot = false;
  bool help = false;
  bool version = false;
  std::string badOption;  // the first option that is not the server's ("" when none)
};

// args: argv[1..]. display: whether a display is there (see hasDisplay()).
CommandLine parseCommandLine(const std::vector<std::string>& args, bool display);

// True when DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set and not empty.
bool hasDisplay();

// --help, --version and a refused option: prints the answer (help and version on standard
// output, the refusal on standard error) and gives the exit status; nullopt to go on.
std::optional<int> answerCommandLine(const CommandLine& commandLine);

// Whether the registry holds an installation: its file exists (it is not created here), is a
// sound store and has the main key. When not, the refusal says which of these failed and names
// vokinstall. A store that can only be read is used, with a line saying so.
[[nodiscard]] bool installationPresent();

// What the start line tells.
struct StartFacts {
  std::string registry;
  std::string root;
  std::string logFile;  // "" when the log is off
  std::string runtimeDir;
  bool network = false;
  uint16_t port = 0;
  // The UDP ports this process holds (nullopt: cannot be seen).
  std::optional<std::set<uint16_t>> heldPorts;
};
// The facts of the running server: its settings, its runtime folder, the ports it holds.
StartFacts currentStartFacts();
// The start line, and the busy-port line when the network is on and its port not held.
std::string startReport(const StartFacts& facts);
// The running server's start report, on standard error.
void printStartReport();

}  // namespace vok::startup
