/*
 * Does the platform layer's file and folder work on POSIX calls and reports a failed call as
 * false, -1 or an empty result. Replacing a whole file goes through writeNewFile, which fills and
 * syncs a temporary sibling, and then a rename; writeFileAtomic and copyFile share that path, and
 * moveFile falls back on copyFile between file systems. Data for open descriptors passes through
 * writeCounting, where tests can inject faults. markInUse and removeIfUnused cooperate through
 * flock on the file itself. The state kept between calls is the per-thread random generators that
 * make temporary names.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/fault.h"
#include "platform/text.h"

namespace vok::fs {
namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor over and leaves -1 behind, so the destructor does not close it a second
  // time.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// A new file, created with exactly mode; -1 with errno when it exists or cannot be made.
int openExclusive(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  // open() lets the umask cut mode: 0640 under umask 077 would come out as 0600. fchmod puts the
  // full mode back.
  if (fd >= 0) (void)::fchmod(fd, mode);  // a file system without modes keeps its own
  return fd;
}

// An existing file; -1 with errno when it cannot be opened.
int openExisting(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A temporary name beside target, for write-then-rename.
std::string siblingTempName(const std::string& target) {
  static thread_local std::mt19937 rng{std::random_device{}()};
  char suffix[32];
  // "a.txt" becomes something like "a.txt.0012ab34.part". The name keeps target's folder, so the
  // later rename stays within one file system.
  std::snprintf(suffix, sizeof suffix, ".%08x.part", static_cast<unsigned>(rng()));
  return target + suffix;
}

// Creates path exclusively with mode (exactly: the umask does not apply) and writes data.
bool writeNewFile(const std::string& path, std::string_view data, mode_t mode) {
  Fd fd(openExclusive(path, O_WRONLY, mode));
  if (fd.get() < 0) return false;
  // The data is synced before the caller renames the file, so the final name does not come to
  // point at contents still waiting to reach the disk.
  if (!writeAll(fd.get(), data) || ::fsync(fd.get()) != 0) {
    ::unlink(path.c_str());
    return false;
  }
  // Closed by hand because close() can still report a write error, which the destructor would
  // drop.
  return ::close(fd.release()) == 0;
}

}  // namespace

std::string makeTempFile(const std::string& dir, std::string_view prefix) {
  static thread_local std::mt19937 rng{std::random_device{}()};
  const std::string head(prefix.substr(0, 3));
  for (int attempt = 0; attempt < 65536; ++attempt) {
    char name[16];
    std::snprintf(name, sizeof name, "%04X.tmp", static_cast<unsigned>(rng() & 0xFFFF));
    std::string path = join(dir, head + name);
    const int fd = openExclusive(path, O_WRONLY, kOwnFileMode);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Only a taken name is worth another draw; a missing folder or a denied permission would fail
    // the same way each time.
    if (errno != EEXIST) return {};
  }
  return {};
}

int openOwnFile(const std::string& path, int flags) {
  // The create flags are taken out here and put back by openExclusive alone, so openExisting can
  // never create a file with a mode cut by the umask.
  const int plain = flags & ~(O_CREAT | O_EXCL);
  if ((flags & O_CREAT) == 0) return openExisting(path, plain);
  if ((flags & O_EXCL) != 0) return openExclusive(path, plain, kOwnFileMode);
  // Created by us, or opened as it is: the second round covers a file removed in between.
  for (int round = 0; round < 2; ++round) {
    const int created = openExclusive(path, plain, kOwnFileMode);
    if (created >= 0 || errno != EEXIST) return created;
    const int fd = openExisting(path, plain);
    // ENOENT here means the file that blocked the creation has gone, so the next round may create
    // it. Any other error goes to the caller with its errno.
    if (fd >= 0 || errno != ENOENT) return fd;
  }
  return -1;
}

bool createNew(const std::string& path) {
  const int fd = openExclusive(path, O_WRONLY, kOwnFileMode);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool readFile(const std::string& path, std::string& out) {
  out.clear();
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Drops what was read so far, so a caller never takes the first part of a file for the
      // whole.
      out.clear();
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
  }
}

namespace {

// Writes all of data; written counts the bytes that reached the file, also when it fails.
bool writeCounting(int fd, std::string_view data, size_t& written) {
  written = 0;
  // An empty write is not counted as an operation, so it does not use up a step of failNth.
  if (!data.empty() && fault::shouldFailOn(fault::Site::FileWrite, fd)) {
    errno = ENOSPC;
    return false;
  }
  // Two bytes is the least that leaves a non-empty half. The recursive call asks for faults again:
  // after failNth it writes half, 4 of 8 bytes, but under failAlways it halves down to 8, 4, 2, 1
  // and writes one byte.
  if (data.size() > 1 && fault::shouldFailOn(fault::Site::FileWriteShort, fd)) {
    // Part of the data reaches the file, then the disk is full.
    (void)writeCounting(fd, data.substr(0, data.size() / 2), written);
    errno = ENOSPC;
    return false;
  }
  while (written < data.size()) {
    const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    written += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool writeAll(int fd, std::string_view data) {
  size_t written = 0;
  return writeCounting(fd, data, written);
}

bool writeWhole(int fd, std::string_view data) {
  // The write is tried first: only a failed one needs to know where it began, which is the
  // offset it left minus what it wrote (with O_APPEND too: the offset follows the appended bytes).
  size_t written = 0;
  if (writeCounting(fd, data, written)) return true;
  // Kept because lseek and ftruncate below may overwrite the errno of the failed write.
  const int error = errno;
  if (written > 0) {
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    // On a pipe lseek gives -1, and nothing is cut. On a file of 100 bytes where 4 of 10 appended
    // bytes arrived, end is 104 and start is 100.
    if (end >= static_cast<off_t>(written)) {
      const off_t start = end - static_cast<off_t>(written);
      // Cutting the file does not move the offset; without the seek back, the next write would
      // leave a gap of zeros.
      if (::ftruncate(fd, start) == 0) (void)::lseek(fd, start, SEEK_SET);
    }
  }
  errno = error;
  return false;
}

bool writeFileAtomic(const std::string& path, std::string_view data) {
  const std::string temp = siblingTempName(path);
  if (!writeNewFile(temp, data, kOwnFileMode)) return false;
  // Programs that already have the old file open go on reading its old contents; the name leads to
  // the new file from here on.
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool copyFile(const std::string& from, const std::string& to, bool failIfExists) {
  if (fault::shouldFail(fault::Site::FileCopy)) return false;
  if (failIfExists && exists(to)) return false;
  std::string data;
  if (!readFile(from, data)) return false;
  struct stat st {};
  // st_mode also holds the file type, which the mask removes: 0100640 becomes 0640.
  const mode_t mode = ::stat(from.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  const std::string temp = siblingTempName(to);
  if (!writeNewFile(temp, data, mode)) return false;
  if (::rename(temp.c_str(), to.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool moveFile(const std::string& from, const std::string& to) {
  if (fault::shouldFail(fault::Site::FileMove)) return false;
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  // Only a move between file systems is worth copying, and copyFile handles single files, so a
  // folder fails here.
  if (errno != EXDEV || isDirectory(from)) return false;
  if (!copyFile(from, to)) return false;
  // The source goes last, once the copy is in place. If this unlink fails, the answer is false and
  // both files exist.
  return ::unlink(from.c_str()) == 0;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

void markInUse(int fd) {
  // Shared locks coexist, so several programs can mark one file; LOCK_NB keeps the call from
  // waiting.
  if (fd >= 0) (void)::flock(fd, LOCK_SH | LOCK_NB);
}

bool removeIfUnused(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return false;
  // An exclusive lock is refused while another open of the file holds a shared one. Fd drops the
  // lock on return.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  return ::unlink(path.c_str()) == 0;
}

bool exists(const std::string& path) {
  struct stat st {};
  // stat follows symbolic links, so a link whose target is gone counts as missing.
  return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeDirs(const std::string& path) {
  if (path.empty()) return false;
  if (isDirectory(path)) return true;
  const std::string_view parent = dirName(path);
  // The recursion ends at an existing folder, at "" for a relative name such as "a", or at "/",
  // which is its own parent.
  if (!parent.empty() && parent != path && !makeDirs(std::string(parent))) return false;
  // EEXIST is fine when another process made the folder meanwhile, or for "a/b/", whose parent
  // "a/b" was just made by the recursion.
  if (::mkdir(path.c_str(), kOwnFolderMode) != 0) return errno == EEXIST && isDirectory(path);
  (void)::chmod(path.c_str(), kOwnFolderMode);  // exactly, whatever the umask
  return true;
}

int64_t fileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

std::vector<std::string> listDir(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  // A folder that cannot be opened gives the same empty list as an empty one.
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    names.emplace_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string_view baseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  // The result is a view into path, valid as long as the caller's text; "a/b/" gives "".
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view dirName(std::string_view path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  // The root keeps its slash: "/x" gives "/", while "a/b" gives "a".
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

std::string join(std::string_view dir, std::string_view name) {
  std::string out(dir);
  // An empty dir adds no slash, which would turn a relative name into an absolute path.
  if (!out.empty() && out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

bool isBareFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    if (c == '/' || c == '\\' || text::isControlChar(c)) return false;
  }
  return true;
}

}  // namespace vok::fs
