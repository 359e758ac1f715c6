/*
 * Checks the start of a job file for a standalone declaration and writes copies of job files with
 * a header in front.
 */
#include "server/ui/job_drop.h"

#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "client/control/exchange_files.h"
#include "platform/files.h"

namespace vok::ui {

namespace {
constexpr size_t kProbeBytes = 64;
constexpr std::string_view kStandalone = "standalone=\"yes\"";
}  // namespace

bool needsJobHeader(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char head[kProbeBytes];
  size_t got = 0;
  // A read may return fewer bytes than asked for; the loop ends at 64 bytes, end of file or an
  // error.
  while (got < sizeof head) {
    const ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return std::string_view(head, got).find(kStandalone) == std::string_view::npos;
}

bool writeWithJobHeader(const std::string& source, const std::string& destination,
                        const std::string& dtdPath) {
  std::string body;
  if (!fs::readFile(source, body)) return false;
  // O_EXCL makes open fail on an existing file, so the removal below only ever hits the file
  // created here.
  const int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = fs::writeAll(fd, client::jobHeader(dtdPath)) && fs::writeAll(fd, body);
  // Write errors may surface only at close, so its result counts too.
  const bool closed = ::close(fd) == 0;
  if (written && closed) return true;
  (void)fs::removeFile(destination);
  return false;
}

}  // namespace vok::ui
