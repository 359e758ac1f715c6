// vokcontrol APPLET [N] | --list: opens an applet (the library's applet N, 0 by default) as
// the Control Panel does, or lists the applets of the applet folder with their texts.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/vokcontrol/host.h"

namespace {

constexpr const char* kUsage =
    "usage: vokcontrol APPLET [N] | --list\n"
    "  APPLET  an applet library's name (vokservercpl, vokmicpl) or path; N its applet, 0 first\n"
    "  --list  the applets of the applet folder (VOK_APPLET_DIR, else ../lib/applets)\n";

int usage(const char* problem) {
  if (problem != nullptr) std::fprintf(stderr, "vokcontrol: %s\n", problem);
  std::fputs(kUsage, stderr);
  return 2;
}

// A library that cannot be opened is reported and passed over, and the status stays 0; it is 1
// only when the folder holds no library at all.
int list() {
  const std::vector<std::string> libraries = vok::control::appletLibraries();
  if (libraries.empty()) {
    std::fprintf(stderr, "vokcontrol: no applets in %s\n", vok::control::appletFolder().c_str());
    return 1;
  }
  for (const std::string& path : libraries) {
    // Made anew in each turn, so the destructor closes one library before the next is loaded.
    vok::control::AppletLibrary library;
    if (!library.open(path)) {
      std::fprintf(stderr, "vokcontrol: %s\n", library.error().c_str());
      continue;
    }
    const std::string_view file(path);
    const std::string_view name = file.substr(file.rfind('/') + 1);
    for (const vok::control::AppletEntry& applet : library.applets()) {
      // appletLibraries() gives only names ending in ".so", so three characters can be cut:
      // "vokmicpl.so" is printed as "vokmicpl".
      std::printf("%.*s: %s - %s\n", static_cast<int>(name.size() - 3), name.data(),
                  applet.name.c_str(), applet.description.c_str());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage(nullptr);
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (first == "--list") return argc == 2 ? list() : usage("--list takes no argument");
  if (argc > 3) return usage("too many arguments");
  int n = 0;
  if (argc == 3) {
    char* end = nullptr;
    const long v = std::strtol(argv[2], &end, 10);
    // The first test catches a text without digits, the second a tail as in "1x". A number too
    // large for long comes back as LONG_MAX or LONG_MIN and falls to the range check.
    if (end == argv[2] || *end != '\0' || v < 0 || v > 99) return usage("N is an applet's number");
    n = static_cast<int>(v);
  }

  // Opened and checked before QApplication is made, so a wrong name or number gets its message
  // even where Qt finds no display.
  vok::control::AppletLibrary library;
  if (!library.open(vok::control::appletPath(std::string(first)))) {
    std::fprintf(stderr, "vokcontrol: %s\n", library.error().c_str());
    return 1;
  }
  if (n >= static_cast<int>(library.applets().size())) {
    std::fprintf(stderr, "vokcontrol: %s has no applet %d\n", argv[1], n);
    return 1;
  }
  QApplication app(argc, argv);
  library.doubleClick(n);
  // Closed by hand while app still exists: library is declared before app, so its destructor runs
  // only after the application is gone.
  library.close();
  return 0;
}
