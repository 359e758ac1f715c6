/*
 * Picks the per-user runtime folder, creates what is missing, and accepts it only as a real
 * directory of the effective user with no group or other permissions. prepare() does this for the
 * base path from dir(), and prepareSubdir() applies the same test one level down. fileNameOf()
 * turns a free-form name into one path component. Failures come back as false or an empty string.
 */
#include "platform/window_runtime.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include "platform/text.h"

namespace vok::win::runtime {

Fault folderFault(const std::string& path) {
  struct stat st {};
  // lstat does not follow a final symlink, so a link to a folder yields NotFolder.
  if (lstat(path.c_str(), &st) != 0) return Fault::Missing;
  if (!S_ISDIR(st.st_mode)) return Fault::NotFolder;
  if (st.st_uid != geteuid()) return Fault::OtherOwner;
  if ((st.st_mode & 077) != 0) return Fault::OpenToOthers;
  return Fault::None;
}

namespace {

bool isOwnPrivateFolder(const std::string& path) { return folderFault(path) == Fault::None; }

// mkdir -p, the missing folders made 0700.
bool makeFolders(const std::string& path) {
  if (path.empty()) return false;
  // Starting at 1 skips the root slash: "/a/b" makes "/a" at pos 2, then "/a/b" at pos 4.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    const std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool keepsByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '-' || c == '_';
}

}  // namespace

std::string dir() {
  if (const char* own = std::getenv("VOK_RUNTIME_DIR"); own != nullptr && *own != '\0') return own;
  if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && *xdg != '\0') {
    return std::string(xdg) + "/vok";
  }
  return "/tmp/vok-" + std::to_string(geteuid());
}

bool prepare(std::string& dirOut) {
  std::string path = dir();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (!makeFolders(path) || !isOwnPrivateFolder(path)) return false;
  // dirOut is left untouched on failure.
  dirOut = std::move(path);
  return true;
}

std::string prepareSubdir(const std::string& dir, std::string_view name) {
  std::string path = dir + "/" + std::string(name);
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return "";
  if (!isOwnPrivateFolder(path)) return "";
  return path;
}

std::string fileNameOf(std::string_view name, bool foldCase, size_t maxLength) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (keepsByte(c)) {
      out += foldCase ? text::toLowerAscii(ch) : ch;
    } else {
      // '%' is itself escaped, so without case folding different names stay different; a space
      // becomes "%20".
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  // A leading '.' would hide the entry among the temporary files.
  if (!out.empty() && out[0] == '.') out.replace(0, 1, "%2E");
  // The limit counts escaped bytes; cutting instead could make two names collide.
  if (out.empty() || out.size() > maxLength) return "";
  return out;
}

}  // namespace vok::win::runtime
