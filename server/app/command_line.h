// The server's command line: "--headless" runs without the main window (also when there is no
// display at all); the boot flag is set when what remains is exactly "BOOT" (case-sensitive,
// nothing else).
//
// Thread: any.
#pragma once

#include <string>
#include <vector>

namespace vok::startup {

struct CommandLine {
  bool headless = false;
  bool boot = false;
};

// args: argv[1..]. display: whether a display is there (see hasDisplay()).
CommandLine parseCommandLine(const std::vector<std::string>& args, bool display);

// True when DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set and not empty.
bool hasDisplay();

}  // namespace vok::startup
