#include "client/control/exchange_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "client/vokmi_types.h"
#include "lib/wire/result_file.h"
#include "lib/xmljob/xml_declaration.h"
#include "platform/files.h"

namespace vok::client {

namespace {

constexpr size_t kCopyBlock = 512;
// How much of a source is read before its header is written: its own XML declaration must close
// within it to be recognised.
constexpr size_t kOpeningMax = 4096;
constexpr std::string_view kBomEncoding = "UTF-8";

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

// Reads up to max bytes of fd into bytes (fewer at its end, none there); 0 or the errno of the
// failure.
int readUpTo(int fd, size_t max, std::string& bytes) {
  bytes.assign(max, '\0');
  size_t got = 0;
  while (got < max) {
    const ssize_t n = ::read(fd, bytes.data() + got, max - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return 0;
}

// What of a source's opening the copy leaves out, and the encoding the header names for it.
struct OwnProlog {
  size_t length = 0;     // the bytes left out: a UTF-8 byte order mark, an XML declaration
  std::string encoding;  // the encoding they state; empty for none
};

OwnProlog ownPrologOf(std::string_view opening) {
  OwnProlog prolog;
  if (opening.starts_with(xmljob::kUtf8Bom)) {
    prolog.length = xmljob::kUtf8Bom.size();
    prolog.encoding = std::string(kBomEncoding);
  }
  if (const std::optional<xmljob::XmlDeclaration> declaration =
          xmljob::findXmlDeclaration(opening)) {
    prolog.length = declaration->end;
    if (!declaration->encoding.empty()) prolog.encoding = declaration->encoding;
  }
  return prolog;
}

// Copies the rest of from into to; 0 or the errno of the failure.
int copyBytes(int from, int to) {
  std::string block;
  for (;;) {
    if (const int error = readUpTo(from, kCopyBlock, block); error != 0) return error;
    if (block.empty()) return 0;
    if (!fs::writeAll(to, block)) return errno != 0 ? errno : EIO;
  }
}

}  // namespace

int32_t fileErrorStatus(int errnoValue) {
  for (const ErrnoStatus& e : kFileErrors) {
    if (e.errnoValue == errnoValue) return e.status;
  }
  return kErrorGenFailure;
}

std::string jobHeader(std::string_view dtdPath, std::string_view encoding) {
  std::string h = "<?xml version=\"1.0\"";
  if (!encoding.empty()) {
    h += " encoding=\"";
    h += encoding;
    h += "\"";
  }
  h += " standalone=\"no\"?>\r\n<?xml:stylesheet type=\"text/xsl\"?>\r\n<!DOCTYPE ECR SYSTEM \"";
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

  Fd out(fs::openOwnFile(destination, O_WRONLY | O_CREAT | O_EXCL));
  if (!out.valid()) return fileErrorStatus(errno);
  std::string opening;
  int error = readUpTo(in.get(), kOpeningMax, opening);
  const OwnProlog prolog = ownPrologOf(opening);
  if (error == 0) {
    const std::string start = jobHeader(dtdPath, prolog.encoding) + opening.substr(prolog.length);
    error = fs::writeAll(out.get(), start) ? 0 : (errno != 0 ? errno : EIO);
  }
  if (error == 0) error = copyBytes(in.get(), out.get());
  if (!out.close() && error == 0) error = errno;
  if (error != 0) {
    // No half-written job stays in the input folder.
    (void)fs::removeFile(destination);
    return fileErrorStatus(error);
  }
  return 0;
}

int32_t getFileFromOutFolder(std::string_view jobFile, std::string_view destFolder,
                             std::string_view outFolder, std::string_view computer) {
  if (jobFile.size() > kExchangePathMax || destFolder.size() > kExchangePathMax)
    return isErrOpenFile;
  if (outFolder.empty()) return isErrFileNoExsist;
  const std::string base(fs::baseName(jobFile));
  const std::string from = trimTrailingSlash(outFolder) + "/" +
                           protocol::resultFileName(std::string(computer) + "-" + base);
  const std::string to = trimTrailingSlash(destFolder) + "/" + protocol::resultFileName(base);
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) return fileErrorStatus(errno);
  if (::lstat(to.c_str(), &st) == 0) return isErrFileExsist;  // a move never replaces a file
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  if (errno != EXDEV) return fileErrorStatus(errno);
  // Another file system (a mounted share): copied, then removed.
  return fs::moveFile(from, to) ? 0 : fileErrorStatus(errno != 0 ? errno : EIO);
}

}  // namespace vok::client
