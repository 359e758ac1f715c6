// The server's automatic start with the desktop session: the Run entry StarterVOK (the server
// program's path followed by " BOOT", or empty), and the desktop's autostart entry that carries
// it out ($XDG_CONFIG_HOME/autostart/vokserver.desktop, else ~/.config/autostart/...), written
// when the automatic start is on and removed when it is off.
//
// The server program is the one beside the running program (the applets' host and the server
// live in one folder).
//
// Thread: any.
#pragma once

#include <string>

namespace vok::pages {

// "<folder of the running program>/vokserver BOOT".
std::string serverStartCommand();
// The desktop's autostart entry of the server.
std::string autoStartEntryPath();
// Writes StarterVOK (the start command, or empty) and writes or removes the autostart entry.
// False when the desktop's entry could not be written or removed.
bool writeAutoStart(bool on);

}  // namespace vok::pages
