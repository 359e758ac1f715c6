// The applet host: loads an applet library (dlopen) and drives it with the applet protocol as
// the Control Panel does: CPL_INIT, CPL_GETCOUNT, CPL_INQUIRE for each applet (its name and
// information texts read with the library's VokLoadString), CPL_DBLCLK for the one opened, and
// at the end CPL_STOP for each applet and CPL_EXIT.
//
// The applets live in one folder: VOK_APPLET_DIR, else <folder of this program>/../lib/applets.
// An applet is named by its library's name without ".so" (vokservercpl), or by a path.
//
// Thread: the program's main thread (the applets' windows are Qt windows of that thread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "applets/cpl/cpl.h"

namespace vok::control {

// One applet of a library, as CPL_INQUIRE describes it; texts UTF-8.
struct AppletEntry {
  CPLINFO info{};
  std::string name;
  std::string description;
};

class AppletLibrary {
 public:
  AppletLibrary() = default;
  ~AppletLibrary();
  AppletLibrary(const AppletLibrary&) = delete;
  AppletLibrary& operator=(const AppletLibrary&) = delete;

  // Loads the library and runs CPL_INIT, CPL_GETCOUNT and CPL_INQUIRE; false (error() tells
  // why) when it is not an applet library or refuses CPL_INIT.
  [[nodiscard]] bool open(const std::string& path);
  const std::vector<AppletEntry>& applets() const { return applets_; }
  // CPL_DBLCLK for applet n: shows its window (needs the Qt application). False for no such n.
  bool doubleClick(int n, uint32_t hostWindow = 0);
  // CPL_STOP for each applet, CPL_EXIT, and the library unloaded (the destructor does it too).
  void close();
  const std::string& error() const { return error_; }

 private:
  void* handle_ = nullptr;
  APPLET_PROC proc_ = nullptr;
  std::vector<AppletEntry> applets_;
  std::string error_;
};

// The folder of the applet libraries.
std::string appletFolder();
// The library of an applet name (or the path itself when it holds a '/').
std::string appletPath(const std::string& nameOrPath);
// The applet libraries of the folder, sorted.
std::vector<std::string> appletLibraries();

}  // namespace vok::control
