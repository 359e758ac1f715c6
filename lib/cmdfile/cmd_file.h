// One open command file or output file: the descriptor it owns and, for reading, a buffer
// through which physical lines are read with exactly the result of reading them one
// character at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace vok::cmdfile {

enum class OpenMode { Read, Write };

// How a physical line ended.
enum class LineEnd {
  Normal,  // at CR LF, which is removed
  Last,    // at the end of the file
  Error,   // a read failed
};

struct PhysicalLine {
  LineEnd end = LineEnd::Normal;
  size_t length = 0;   // full length of the line, whatever part of it was stored
  int firstChar = -1;  // its first byte (0..255), -1 when the line is empty
};

// Thread: reads on one file must be serialised by the caller (the library's read lock); writes
// may come from several threads, each is one write call.
class CmdFile {
 public:
  // nullptr when the file cannot be opened in that mode (a folder cannot be).
  [[nodiscard]] static std::unique_ptr<CmdFile> open(const char* path, OpenMode mode);
  ~CmdFile();
  CmdFile(const CmdFile&) = delete;
  CmdFile& operator=(const CmdFile&) = delete;

  // Reads the next physical line. A line ends only at the pair CR LF or at the end of the
  // file: a lone CR or LF is part of it. Its first `capacity` bytes go to destination (which
  // may be null when capacity is 0); the rest is read and counted, not stored.
  [[nodiscard]] PhysicalLine readLine(char* destination, size_t capacity);
  // Moves back to the start of the file; false when the file cannot be positioned.
  [[nodiscard]] bool rewind();
  // All of data or none of it: a write that fails (a full disk) leaves no part of data in the
  // file. True only when every byte was written.
  [[nodiscard]] bool write(std::string_view data);

 private:
  CmdFile(int fd, bool buffered);
  // Makes at least one unread byte available: 1, 0 at the end of the file, -1 on failure.
  int fill();

  int fd_;
  std::unique_ptr<char[]> buffer_;
  size_t begin_ = 0;  // next unread byte in buffer_
  size_t end_ = 0;    // one past the last valid byte
};

}  // namespace vok::cmdfile
