/*
 * Picks the directory from the first source that is set and not empty, afresh on each call, and
 * returns it as an absolute path; nothing is created here.
 */
#include "devices/sim/model/sim_dir.h"

#include <cstdlib>
#include <filesystem>

#include "platform/registry.h"

namespace vok::sim {

namespace {
constexpr const char* kMainKey = "Software\\Moravel Quadrix\\VOK Manager";

std::string absolute(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  // On failure the path goes back as given, without an exception.
  if (ec) return path;
  return p.lexically_normal().string();
}
}  // namespace

std::string simDirectory() {
  if (const char* dir = std::getenv("VOK_SIM_DIR"); dir && *dir) return absolute(dir);
  std::string root;
  if (reg::readText(kMainKey, "Root", root) && !root.empty()) return absolute(root + "/sim");
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
    return absolute(std::string(data) + "/vok/sim");
  // Without HOME the path falls under the current directory.
  const char* home = std::getenv("HOME");
  return absolute(std::string(home ? home : ".") + "/.local/share/vok/sim");
}

}  // namespace vok::sim
