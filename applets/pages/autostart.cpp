/*
 * Keeps two records of the server's automatic start in step: a configuration value and a desktop
 * autostart entry. Both are built from the same program path, found beside the running executable.
 * writeAutoStart stores the configuration value first and then writes or removes the entry, whose
 * outcome alone decides the result.
 */
#include "applets/pages/autostart.h"

#include <cstdlib>

#include "lib/settings/config.h"
#include "platform/files.h"
#include "platform/process.h"

namespace vok::pages {

namespace {

constexpr const char* kServerProgram = "vokserver";
constexpr const char* kBootArgument = "BOOT";
constexpr const char* kEntryName = "vokserver.desktop";

std::string serverProgram() {
  return fs::join(fs::dirName(proc::executablePath()), kServerProgram);
}

// An Exec argument of a desktop entry: quoted, with the reserved characters escaped.
std::string quotedExecArgument(const std::string& arg) {
  std::string out = "\"";
  for (const char c : arg) {
    // For example, the path /opt/a$b becomes "/opt/a\$b", quotes included.
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

std::string serverStartCommand() { return serverProgram() + " " + kBootArgument; }

std::string autoStartEntryPath() {
  std::string config;
  // A relative or empty XDG_CONFIG_HOME is ignored and HOME is used instead. With neither usable
  // the path is empty, which writeAutoStart reports as failure.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    config = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    config = fs::join(home, ".config");
  } else {
    return {};
  }
  return fs::join(fs::join(config, "autostart"), kEntryName);
}

bool writeAutoStart(bool on) {
  (void)config::setStarterVok(on ? serverStartCommand() : std::string());
  const std::string entry = autoStartEntryPath();
  if (entry.empty()) return false;
  // An entry that is already absent counts as removed, so switching off twice succeeds.
  if (!on) return !fs::exists(entry) || fs::removeFile(entry);
  if (!fs::makeDirs(std::string(fs::dirName(entry)))) return false;
  const std::string text = std::string("[Desktop Entry]\n") +
                           "Type=Application\n"
                           "Name=VOK Manager\n"
                           "Exec=" +
                           quotedExecArgument(serverProgram()) + " " + kBootArgument +
                           "\n"
                           "X-GNOME-Autostart-enabled=true\n";
  return fs::writeFileAtomic(entry, text);
}

}  // namespace vok::pages
