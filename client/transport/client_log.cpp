/*
 * Appends time-stamped lines to the log file the settings name, at once or gathered per thread. A
 * write first looks for a gathering hold of the calling thread: if there is one, the line joins
 * its buffer, otherwise it goes to the descriptor under the mutex. Holds are chained per thread,
 * innermost first, and a buffer leaves in one piece at writeHeld or when its hold ends. A
 * descriptor of -1 means the log is closed, and lines are then dropped.
 */
#include "client/transport/client_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <algorithm>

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
  // The size is checked only here, so the file may outgrow the limit while open. With a limit of
  // 100 KB, a file of 102400 bytes still opens and one of 102401 does not.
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

namespace {
thread_local ClientLog::Hold* tHold = nullptr;  // this thread's innermost hold
}  // namespace

std::string ClientLog::lineOf(std::string_view text) {
  const clock::LocalTime now = clock::localNow();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d:%02d.%02d , ", now.hour, now.minute, now.second);
  std::string line;
  line.reserve(std::strlen(stamp) + std::min(text.size(), kLineMax) + 2);
  line.append(stamp);
  line.append(text.substr(0, kLineMax));
  line += "\r\n";
  return line;
}

// Walks from the innermost hold outwards, passing over holds of other logs and those that have
// stopped gathering. It needs no lock, because the chain belongs to this thread.
ClientLog::Hold* ClientLog::heldHere() const {
  for (Hold* h = tHold; h != nullptr; h = h->outer_) {
    if (&h->log_ == this && h->holding_) return h;
  }
  return nullptr;
}

void ClientLog::writeLines(std::string_view lines) {
  if (lines.empty()) return;
  ScopedLock lock(mutex_);
  if (fd_ < 0) return;
  (void)fs::writeAll(fd_, lines);  // a log that cannot be written changes nothing else
}

void ClientLog::write(std::string_view text) {
  if (Hold* const h = heldHere()) {
    // The line gets its time here, when it is gathered, not when the buffer is written.
    if (enabled()) h->lines_ += lineOf(text);
    return;
  }
  ScopedLock lock(mutex_);
  if (fd_ < 0) return;
  (void)fs::writeAll(fd_, lineOf(text));  // a log that cannot be written changes nothing else
}

void ClientLog::writeHeld() {
  Hold* const h = heldHere();
  if (h == nullptr) return;
  h->holding_ = false;
  writeLines(h->lines_);
  // Emptied so that the hold's destructor does not write the same lines again.
  h->lines_.clear();
}

// The initialisers run before this hold joins the chain, so heldHere sees only the outer ones.
ClientLog::Hold::Hold(ClientLog& log)
    : log_(log), outer_(tHold), holding_(log.heldHere() == nullptr) {
  tHold = this;
}

ClientLog::Hold::~Hold() {
  // Restoring the outer hold relies on holds ending in reverse order, on the thread that made
  // them.
  tHold = outer_;
  log_.writeLines(lines_);
}

void ClientLog::writef(const char* format, ...) {
  if (!enabled()) return;
  char buffer[kLineMax];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  write(buffer);
}

}  // namespace vok::client
