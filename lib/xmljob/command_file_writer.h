// Writes a command file: created or truncated, lines buffered and each ended by CR LF. Whatever
// was written before a failure stays in the file when the writer closes.
//
// Thread: one owner.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vok::xmljob {

class CommandFileWriter {
 public:
  // Null when the file cannot be created.
  static std::unique_ptr<CommandFileWriter> create(const std::string& path);
  ~CommandFileWriter();
  CommandFileWriter(const CommandFileWriter&) = delete;
  CommandFileWriter& operator=(const CommandFileWriter&) = delete;

  // Appends line and CR LF; false once a write has failed.
  [[nodiscard]] bool writeLine(std::string_view line);
  // Writes what is buffered to the file; false when a write failed.
  [[nodiscard]] bool flush();
  // Flushes and closes; false when anything failed.
  [[nodiscard]] bool close();
  // True once some write has reached the file.
  [[nodiscard]] bool wroteSome() const { return wroteSome_; }

 private:
  explicit CommandFileWriter(int fd) : fd_(fd) {}

  int fd_;
  bool failed_ = false;
  bool wroteSome_ = false;
  std::string buffer_;
};

// The five comment lines and the configuration line that open every command file: 95 ';',
// the program line, the file's own path, the local date, 95 ';', then "<entry 0>;1" (that last
// line without its CR LF: it is written with writeLine).
std::string commandFileHeader(const std::string& commandFile, std::string_view configName);

}  // namespace vok::xmljob
