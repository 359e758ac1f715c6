/*
 * Takes an applet library through its whole life: open() loads it, finds its entry function by
 * name and reads its applets, doubleClick() opens one of them, and close() stops them and unloads
 * it. Once open() has returned, handle_ and proc_ are either both set or both null, and the other
 * methods rely on that. The free functions turn applet names into library paths.
 */
#include "tools/vokcontrol/host.h"

#include <dlfcn.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

namespace vok::control {

namespace {

constexpr const char* kLibrarySuffix = ".so";
constexpr int32_t kStringMax = 256;

std::string loadString(VOK_LOAD_STRING_PROC load, int32_t id) {
  if (load == nullptr) return {};
  char buffer[kStringMax] = {};
  const int32_t n = load(static_cast<uint32_t>(id), buffer, kStringMax);
  // The library answers with the text's length; a negative one is taken as no text.
  return text::cp1252ToUtf8(std::string_view(buffer, static_cast<size_t>(std::max(n, 0))));
}

}  // namespace

AppletLibrary::~AppletLibrary() { close(); }

bool AppletLibrary::open(const std::string& path) {
  // What was open before is stopped and unloaded first, so one object can open several libraries
  // in turn.
  close();
  // RTLD_NOW makes a missing symbol fail here and not in a later call; RTLD_LOCAL keeps the
  // library's symbols from serving libraries loaded after it.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = ::dlerror();
    error_ = why != nullptr ? why : "cannot load " + path;
    return false;
  }
  proc_ = reinterpret_cast<APPLET_PROC>(::dlsym(handle_, VOK_CPL_ENTRY));
  const auto load = reinterpret_cast<VOK_LOAD_STRING_PROC>(::dlsym(handle_, VOK_CPL_LOAD_STRING));
  if (proc_ == nullptr) {
    error_ = path + " exports no " + VOK_CPL_ENTRY;
    ::dlclose(handle_);
    handle_ = nullptr;
    return false;
  }
  if (proc_(0, CPL_INIT, 0, 0) == 0) {
    error_ = path + " refused " + "CPL_INIT";
    proc_(0, CPL_EXIT, 0, 0);
    ::dlclose(handle_);
    handle_ = nullptr;
    proc_ = nullptr;
    return false;
  }
  const int32_t count = proc_(0, CPL_GETCOUNT, 0, 0);
  for (int32_t i = 0; i < count; ++i) {
    AppletEntry entry;
    if (proc_(0, CPL_INQUIRE, i, reinterpret_cast<intptr_t>(&entry.info)) != 0) continue;
    entry.name = loadString(load, entry.info.idName);
    entry.description = loadString(load, entry.info.idInfo);
    applets_.push_back(entry);
  }
  return true;
}

bool AppletLibrary::doubleClick(int n, uint32_t hostWindow) {
  if (proc_ == nullptr || n < 0 || n >= static_cast<int>(applets_.size())) return false;
  proc_(hostWindow, CPL_DBLCLK, n, applets_[static_cast<size_t>(n)].info.lData);
  return true;
}

void AppletLibrary::close() {
  if (handle_ == nullptr) return;
  for (size_t i = 0; i < applets_.size(); ++i) {
    proc_(0, CPL_STOP, static_cast<intptr_t>(i), applets_[i].info.lData);
  }
  // proc_ points into the library, so CPL_EXIT must be sent before dlclose(), and the pointer is
  // cleared with it.
  proc_(0, CPL_EXIT, 0, 0);
  applets_.clear();
  proc_ = nullptr;
  ::dlclose(handle_);
  handle_ = nullptr;
}

std::string appletFolder() {
  // A variable that is set but empty counts as not set.
  if (const char* dir = std::getenv("VOK_APPLET_DIR"); dir != nullptr && *dir != '\0') return dir;
  const std::string bin(fs::dirName(proc::executablePath()));
  // For /opt/vok/bin/vokcontrol this gives /opt/vok/lib/applets.
  return fs::join(fs::join(fs::dirName(bin), "lib"), "applets");
}

std::string appletPath(const std::string& nameOrPath) {
  if (nameOrPath.find('/') != std::string::npos) return nameOrPath;
  return fs::join(appletFolder(), nameOrPath + kLibrarySuffix);
}

std::vector<std::string> appletLibraries() {
  std::vector<std::string> out;
  std::error_code ec;
  // With ec a missing folder throws nothing: the loop has no turns and the list is empty.
  for (const auto& e : std::filesystem::directory_iterator(appletFolder(), ec)) {
    if (e.path().extension() == kLibrarySuffix) out.push_back(e.path().string());
  }
  // The directory gives its entries in no fixed order.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace vok::control
