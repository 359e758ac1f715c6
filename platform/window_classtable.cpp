// The class table of the runtime folder: one flock'ed file per published window.
#include "platform/window_transport.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/text.h"
#include "platform/window_runtime.h"

namespace vok::win::transport {

namespace {

constexpr char kSeparator = '#';
constexpr size_t kMaxEntryBytes = 4096;
constexpr std::string_view kTempPrefix = ".tmp-";

std::string hex8(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// Entry text: "<handle in hex> <pid>\n<title>".
std::string entryText(HWND hwnd, std::string_view title) {
  return hex8(hwnd) + " " + std::to_string(getpid()) + "\n" + std::string(title);
}

bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A locked file with the entry's text, renamed into place: readers never see an unlocked or
// half-written entry. Returns the descriptor holding the lock, -1 on failure.
int writeLockedEntry(const std::string& dir, const std::string& finalName, HWND hwnd,
                     std::string_view title) {
  const std::string temp =
      dir + "/" + std::string(kTempPrefix) + hex8(hwnd) + "-" + std::to_string(getpid());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeAll(fd, entryText(hwnd, title)) ||
      rename(temp.c_str(), (dir + "/" + finalName).c_str()) != 0) {
    unlink(temp.c_str());
    close(fd);
    return -1;
  }
  return fd;
}

std::string entryName(std::string_view className, HWND hwnd) {
  const std::string folded = runtime::fileNameOf(className, true);
  if (folded.empty()) return "";
  return folded + kSeparator + hex8(hwnd);
}

// The handle named by an entry file name, 0 when the name is not an entry's.
HWND handleOfName(std::string_view name) {
  const size_t sep = name.rfind(kSeparator);
  if (sep == std::string_view::npos || name.size() - sep - 1 != 8) return 0;
  const std::string digits(name.substr(sep + 1));
  char* end = nullptr;
  const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
  return end != nullptr && *end == '\0' ? static_cast<HWND>(value) : 0;
}

struct Entry {
  HWND hwnd = 0;
  std::string title;
};

// Reads a live entry; false when it is stale (its owner is dead: the file is removed) or
// unreadable.
bool readLiveEntry(const std::string& path, Entry& out) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  if (flock(fd, LOCK_SH | LOCK_NB) == 0) {
    // Nobody holds it: the process that published it has ended.
    unlink(path.c_str());
    close(fd);
    return false;
  }
  std::string data(kMaxEntryBytes, '\0');
  ssize_t n;
  do {
    n = read(fd, data.data(), data.size());
  } while (n < 0 && errno == EINTR);
  close(fd);
  if (n <= 0) return false;
  data.resize(static_cast<size_t>(n));
  const size_t eol = data.find('\n');
  if (eol == std::string::npos) return false;
  char* end = nullptr;
  out.hwnd = static_cast<HWND>(std::strtoul(data.c_str(), &end, 16));
  out.title = data.substr(eol + 1);
  return out.hwnd != 0;
}

}  // namespace

std::unique_ptr<ClassEntry> ClassEntry::publish(std::string_view className, HWND hwnd,
                                                std::string_view title) {
  const std::string dir = endpointClassDir();
  const std::string name = entryName(className, hwnd);
  if (dir.empty() || name.empty()) return nullptr;
  const int fd = writeLockedEntry(dir, name, hwnd, title);
  if (fd < 0) return nullptr;
  return std::unique_ptr<ClassEntry>(new ClassEntry(dir + "/" + name, fd, hwnd));
}

ClassEntry::~ClassEntry() {
  unlink(path_.c_str());
  close(fd_);
}

bool ClassEntry::retitle(std::string_view title) {
  const size_t slash = path_.rfind('/');
  const int fd = writeLockedEntry(path_.substr(0, slash), path_.substr(slash + 1), hwnd_, title);
  if (fd < 0) return false;
  close(fd_);
  fd_ = fd;
  return true;
}

HWND findPublished(const char* className, const char* title) {
  std::string prefix;
  if (className != nullptr) {
    prefix = runtime::fileNameOf(className, true);
    if (prefix.empty()) return 0;
    prefix += kSeparator;
  }
  const std::string dir = runtime::dir() + "/class";
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return 0;
  HWND found = 0;
  while (dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    // '#' is never inside an encoded class name, so the prefix pins the class exactly.
    if (name.substr(0, prefix.size()) != prefix || handleOfName(name) == 0) continue;
    if (!prefix.empty() && name.size() != prefix.size() + 8) continue;
    Entry entry;
    if (!readLiveEntry(dir + "/" + std::string(name), entry)) continue;
    if (title != nullptr && !text::equalsNoCase(entry.title, title)) continue;
    found = entry.hwnd;
    break;
  }
  closedir(d);
  return found;
}

void sweepSlotEntries(const std::string& classDir, uint32_t slot) {
  DIR* d = opendir(classDir.c_str());
  if (d == nullptr) return;
  while (dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    HWND hwnd = 0;
    if (name.substr(0, kTempPrefix.size()) == kTempPrefix) {
      // A temporary entry of a process that died while publishing.
      hwnd = static_cast<HWND>(
          std::strtoul(std::string(name.substr(kTempPrefix.size(), 8)).c_str(), nullptr, 16));
    } else if (!name.empty() && name[0] != '.') {
      hwnd = handleOfName(name);
    }
    if (hwnd != 0 && slotOf(hwnd) == slot) unlink((classDir + "/" + std::string(name)).c_str());
  }
  closedir(d);
}

}  // namespace vok::win::transport
