#include "client/control/exchange_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "client/vokmi_types.h"
#include "platform/files.h"

namespace vok::client {

namespace {

constexpr size_t kCopyBlock = 512;

struct ErrnoStatus {
  int errnoValue;
  int32_t status;
};

// Windows error numbers for the conditions that have no status of their own.
constexpr int32_t kErrorWriteProtect = 19;
constexpr int32_t kErrorGenFailure = 31;
constexpr int32_t kErrorDiskFull = 112;

constexpr std::array<ErrnoStatus, 12> kFileErrors{{
    {ENOENT, isErrFileNoExsist},
    {ENOTDIR, isErrFileNoExsist},
    {EMFILE, isErrOpenFile},
    {ENFILE, isErrOpenFile},
    {ENAMETOOLONG, isErrOpenFile},
    {EINVAL, isErrOpenFile},
    {EACCES, isErrAccessDenied},
    {EPERM, isErrAccessDenied},
    {EISDIR, isErrAccessDenied},
    {EEXIST, isErrFileExsist},
    {ENOSPC, kErrorDiskFull},
    {EROFS, kErrorWriteProtect},
}};

// Closes a descriptor at the end of the scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now; false when the close reported a write error.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string trimTrailingSlash(std::string_view folder) {
  std::string f(folder);
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

// Copies the rest of from into to; 0 or the errno of the failure.
int copyBytes(int from, int to) {
  char block[kCopyBlock];
  for (;;) {
    const ssize_t n = ::read(from, block, sizeof block);
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (!fs::writeAll(to, std::string_view(block, static_cast<size_t>(n))))
      return errno != 0 ? errno : EIO;
  }
}

}  // namespace

int32_t fileErrorStatus(int errnoValue) {
  for (const ErrnoStatus& e : kFileErrors) {
    if (e.errnoValue == errnoValue) return e.status;
  }
  return kErrorGenFailure;
}

std::string jobHeader(std::string_view dtdPath) {
  std::string h =
      "<?xml version=\"1.0\" standalone=\"no\"?>\r\n<?xml:stylesheet "
      "type=\"text/xsl\"?>\r\n<!DOCTYPE ECR SYSTEM \"";
  h += dtdPath;
  h += "\">\r\n";
  return h;
}

int32_t sendFileToInFolder(std::string_view source, std::string_view inFolder,
                           std::string_view computer, std::string_view dtdPath) {
  if (source.size() > kExchangePathMax) return isErrOpenFile;
  // No IN folder before Initialize: the path is not found (never the file system's root).
  if (inFolder.empty()) return isErrFileNoExsist;
  const std::string_view base = fs::baseName(source);
  if (!fs::isBareFileName(base)) return isErrOpenFile;
  const std::string destination =
      trimTrailingSlash(inFolder) + "/" + std::string(computer) + "-" + std::string(base);

  Fd in(::open(std::string(source).c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.valid()) return fileErrorStatus(errno);
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return fileErrorStatus(errno);
  if (S_ISDIR(st.st_mode)) return isErrAccessDenied;  // as opening a folder for reading fails there

  Fd out(::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (!out.valid()) return fileErrorStatus(errno);
  int error = fs::writeAll(out.get(), jobHeader(dtdPath)) ? 0 : (errno != 0 ? errno : EIO);
  if (error == 0) error = copyBytes(in.get(), out.get());
  if (!out.close() && error == 0) error = errno;
  if (error != 0) {
    // No half-written job stays in the input folder.
    (void)fs::removeFile(destination);
    return fileErrorStatus(error);
  }
  return 0;
}

std::string resultFileName(std::string_view jobFile) {
  const std::string_view base = fs::baseName(jobFile);
  return std::string(base.substr(0, base.find('.'))) + ".out";
}

int32_t getFileFromOutFolder(std::string_view jobFile, std::string_view destFolder,
                             std::string_view outFolder, std::string_view computer) {
  if (jobFile.size() > kExchangePathMax || destFolder.size() > kExchangePathMax)
    return isErrOpenFile;
  if (outFolder.empty()) return isErrFileNoExsist;
  const std::string result = resultFileName(jobFile);
  const std::string from =
      trimTrailingSlash(outFolder) + "/" + std::string(computer) + "-" + result;
  const std::string to = trimTrailingSlash(destFolder) + "/" + result;
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return fileErrorStatus(errno);
  if (::lstat(to.c_str(), &st) == 0) return isErrFileExsist;  // a move never replaces a file
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  if (errno != EXDEV) return fileErrorStatus(errno);
  // Another file system (a mounted share): copied, then removed.
  return fs::moveFile(from, to) ? 0 : fileErrorStatus(errno != 0 ? errno : EIO);
}

}  // namespace vok::client
