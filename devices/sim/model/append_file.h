// A file of the register's that only grows at its end (the paper roll, the journal, the fiscal
// memory, the state's record file), kept open from its first use on instead of being opened
// for every write. Each append is one write of the whole data, all or nothing, through the
// platform layer (so the tests' write faults reach it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vok::sim {

class AppendFile {
 public:
  explicit AppendFile(std::string path) : path_(std::move(path)) {}
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  const std::string& path() const { return path_; }
  // Opens the file for appending (created when missing); false when it cannot be opened.
  bool open();
  void close();
  bool append(std::string_view data);
  // Closes the file when its name no longer leads to it (someone removed it): the next append
  // creates it again, as a file opened for each write would be.
  void reopenIfRemoved();
  // Makes what was appended durable (fdatasync).
  bool sync();
  // Cuts the file to size bytes (a tail nobody may read).
  bool truncate(int64_t size);
  // Reads n bytes at offset; false when they are not all there.
  bool readAt(int64_t offset, size_t n, std::string& out) const;

 private:
  std::string path_;
  int fd_ = -1;
};

// CRC-32 (IEEE) of data: the records' check against a write cut short.
uint32_t crc32(std::string_view data);

}  // namespace vok::sim
