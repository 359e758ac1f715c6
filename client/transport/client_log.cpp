/*
 * Appends stamped lines to one file descriptor, which is also the on/off switch: while fd_ is -1,
 * write and writef do nothing. open decides from the settings and the file's present size whether
 * there is a log. write does not look at the size again, so a file can grow past the limit until
 * the next open.
 */
#include "client/transport/client_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdarg>
#include <cstdio>

#include "lib/settings/config.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace vok::client {

namespace {
constexpr uint32_t kBytesPerKb = 1024;
constexpr size_t kLineMax = 1024;  // longer entries are cut
}  // namespace

ClientLog::~ClientLog() { close(); }

bool ClientLog::open() {
  close();
  const std::string path = config::clientLogFile();
  if (path.empty()) return false;
  const int fd = fs::openOwnFile(path, O_WRONLY | O_CREAT | O_APPEND);
  if (fd < 0) return false;
  struct stat st {};
  const uint64_t limit = static_cast<uint64_t>(config::clientLogSizeKb()) * kBytesPerKb;
  // A file exactly at the limit still passes: with a size setting of 100, 102400 bytes are
  // accepted and 102401 are not.
  if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) > limit) {
    ::close(fd);
    return false;
  }
  ScopedLock lock(mutex_);
  fd_ = fd;
  return true;
}

void ClientLog::close() {
  ScopedLock lock(mutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool ClientLog::enabled() const {
  ScopedLock lock(mutex_);
  return fd_ >= 0;
}

void ClientLog::write(std::string_view text) {
  ScopedLock lock(mutex_);
  if (fd_ < 0) return;
  const clock::LocalTime now = clock::localNow();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d.%02d , ", now.hour, now.minute, now.second);
  std::string line(stamp);
  line.append(text.substr(0, kLineMax));
  line += "\r\n";
  (void)fs::writeAll(fd_, line);  // a log that cannot be written changes nothing else
}

void ClientLog::writef(const char* format, ...) {
  // Saves the formatting when there is no log; write tests fd_ again, since the log may be closed
  // in between.
  if (!enabled()) return;
  char buffer[kLineMax];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  write(buffer);
}

}  // namespace vok::client
