#include "lib/xmljob/command_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/clock.h"
#include "platform/fault.h"
#include "platform/files.h"

namespace vok::xmljob {
namespace {

constexpr size_t kFlushThreshold = 64 * 1024;
// What the buffer holds at most: the threshold, then the line that crossed it.
constexpr size_t kBufferReserve = kFlushThreshold + 4 * 1024;

// The buffer of the thread's last writer, kept for its next one: a command file then costs no
// allocation and no large free (which makes the allocator sweep everything the parser freed).
thread_local std::string tSpareBuffer;
constexpr std::string_view kLineEnd = "\r\n";
constexpr size_t kRuleLength = 95;

}  // namespace

std::unique_ptr<CommandFileWriter> CommandFileWriter::create(const std::string& path) {
  // The usual command file exists already (GetFileOut made it): opened as it is, created only
  // when it is missing.
  int fd = fs::openOwnFile(path, O_WRONLY);
  if (fd < 0 && errno == ENOENT) fd = fs::openOwnFile(path, O_WRONLY | O_CREAT);
  if (fd < 0) return nullptr;
  // Truncated only when it holds something: the usual command file is the new empty one from
  // GetFileOut, and truncating a file makes some file systems write it back when it closes.
  // Only its type and size are asked for: a file whose times were read gets a fine-grained time
  // stamp on the next write, which costs that write an inode update.
  struct statx info {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_SIZE, &info) != 0 ||
      !S_ISREG(info.stx_mode) || (info.stx_size > 0 && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return nullptr;
  }
  fs::markInUse(fd);
  auto writer = std::unique_ptr<CommandFileWriter>(new CommandFileWriter(fd));
  writer->buffer_.swap(tSpareBuffer);
  writer->buffer_.clear();
  writer->buffer_.reserve(kBufferReserve);
  return writer;
}

CommandFileWriter::~CommandFileWriter() {
  (void)close();
  if (buffer_.capacity() <= kBufferReserve) {
    buffer_.clear();
    tSpareBuffer.swap(buffer_);
  }
}

bool CommandFileWriter::writeLine(std::string_view line) {
  if (failed_ || fd_ < 0) return false;
  buffer_.append(line);
  buffer_.append(kLineEnd);
  // Below 65536 buffered bytes, true means only that the line is buffered; its write error can
  // surface in a later call.
  return buffer_.size() < kFlushThreshold || flush();
}

bool CommandFileWriter::flush() {
  if (failed_ || fd_ < 0) return false;
  if (!fs::writeAll(fd_, buffer_)) {
    failed_ = true;
  } else if (!buffer_.empty()) {
    wroteSome_ = true;
  }
  buffer_.clear();
  return !failed_;
}

bool CommandFileWriter::close() {
  // A repeated call closes nothing and gives the first outcome again, so the destructor may follow
  // an explicit close.
  if (fd_ < 0) return !failed_;
  const bool flushed = buffer_.empty() || flush();
  const bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!flushed || !closed) failed_ = true;
  return !failed_;
}

std::string commandFileHeader(const std::string& commandFile, std::string_view configName) {
  constexpr std::string_view kProgramLine =
      ";File di scambio generato dalla procedura VEZUD - XML Parsing\r\n";
  constexpr std::string_view kSourceLabel = ";File di Origine: ";
  constexpr std::string_view kDateLabel = ";Creato il      : ";
  const clock::LocalTime now = clock::localNow();
  char date[32];
  const int dateLength =
      std::snprintf(date, sizeof date, "%02d-%02d-%04d", now.day, now.month, now.year);
  const std::string_view dateText(
      date, std::min(static_cast<size_t>(std::max(dateLength, 0)), sizeof date - 1));
  std::string header;
  header.reserve(2 * (kRuleLength + kLineEnd.size()) + kProgramLine.size() + kSourceLabel.size() +
                 commandFile.size() + kDateLabel.size() + dateText.size() + 2 * kLineEnd.size() +
                 configName.size() + 2);
  header.append(kRuleLength, ';').append(kLineEnd);
  header.append(kProgramLine);
  header.append(kSourceLabel).append(commandFile).append(kLineEnd);
  header.append(kDateLabel).append(dateText).append(kLineEnd);
  header.append(kRuleLength, ';').append(kLineEnd);
  header.append(configName).append(";1");
  return header;
}

}  // namespace vok::xmljob
