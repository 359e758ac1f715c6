/*
 * Reads a command file line by line, or writes one, through a descriptor that the object owns and
 * closes. A line ends at CR LF; a lone CR or LF is part of its text. readLine takes blocks from
 * fill and hands the pieces to a LineSink, which stores what fits but counts the full length.
 * begin_ and end_ mark the unread part of the block and carry over from one readLine to the next.
 */
#include "lib/cmdfile/cmd_file.h"

#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace vok::cmdfile {
namespace {

constexpr size_t kReadBufferSize = 64 * 1024;

// Appends bytes of one physical line: stores what still fits, counts everything.
class LineSink {
 public:
  LineSink(char* destination, size_t capacity) : destination_(destination), capacity_(capacity) {}

  void append(const char* bytes, size_t count) {
    if (count == 0) return;
    if (line_.length == 0) line_.firstChar = static_cast<unsigned char>(bytes[0]);
    if (line_.length < capacity_) {
      const size_t room = capacity_ - line_.length;
      std::memcpy(destination_ + line_.length, bytes, count < room ? count : room);
    }
    // May grow beyond the capacity, which is how a caller sees that the line was cut. No NUL is
    // added.
    line_.length += count;
  }

  PhysicalLine finish(LineEnd end) {
    line_.end = end;
    return line_;
  }

 private:
  char* destination_;
  size_t capacity_;
  PhysicalLine line_;
};

}  // namespace

std::unique_ptr<CmdFile> CmdFile::open(const char* path, OpenMode mode) {
  if (path == nullptr) return nullptr;
  const int flags = mode == OpenMode::Read ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
  const int fd = fs::openOwnFile(path, flags);
  if (fd < 0) return nullptr;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  fs::markInUse(fd);  // the translator's cleaning of TEMP leaves an open command file alone
  return std::unique_ptr<CmdFile>(new CmdFile(fd, mode == OpenMode::Read));
}

CmdFile::CmdFile(int fd, bool buffered) : fd_(fd) {
  if (buffered) buffer_ = std::make_unique<char[]>(kReadBufferSize);
}

CmdFile::~CmdFile() { ::close(fd_); }

int CmdFile::fill() {
  // Unread bytes are kept, so calling this again in the middle of a block costs no read and loses
  // nothing.
  if (begin_ < end_) return 1;
  if (!buffer_) return -1;  // opened for writing: it cannot be read
  ssize_t got;
  do {
    got = ::read(fd_, buffer_.get(), kReadBufferSize);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return -1;
  begin_ = 0;
  end_ = static_cast<size_t>(got);
  return got > 0 ? 1 : 0;
}

PhysicalLine CmdFile::readLine(char* destination, size_t capacity) {
  LineSink sink(destination, capacity);
  for (;;) {
    int state = fill();
    if (state < 0) return sink.finish(LineEnd::Error);
    if (state == 0) return sink.finish(LineEnd::Last);

    const char* start = buffer_.get() + begin_;
    const size_t available = end_ - begin_;
    const auto* cr = static_cast<const char*>(std::memchr(start, '\r', available));
    if (cr == nullptr) {
      sink.append(start, available);
      begin_ = end_;
      continue;
    }
    sink.append(start, static_cast<size_t>(cr - start));
    begin_ += static_cast<size_t>(cr - start) + 1;  // the CR itself

    // Only CR followed by LF ends the line; the LF may be in the next block of the file.
    state = fill();
    if (state < 0) return sink.finish(LineEnd::Error);
    if (state > 0 && buffer_[begin_] == '\n') {
      ++begin_;
      return sink.finish(LineEnd::Normal);
    }
    // The CR was plain text, and the byte after it is still unread. For "a\rb\r\n" the line
    // becomes "a\rb" with length 3.
    sink.append("\r", 1);
    if (state == 0) return sink.finish(LineEnd::Last);
  }
}

bool CmdFile::rewind() {
  // Without this the next readLine would first deliver bytes left from the old position.
  begin_ = end_ = 0;
  return ::lseek(fd_, 0, SEEK_SET) == 0;
}

bool CmdFile::write(std::string_view data) { return fs::writeWhole(fd_, data); }

}  // namespace vok::cmdfile
