// Helpers of the vokcmd tests: fixture files in a private folder and whole-file reads, all
// through the library's exported functions.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/cmdfile/vokcmd.h"
#include "platform/testing.h"

namespace vok::cmdfile::testing {

// The five comment lines the translator begins a command file with.
inline std::string translatorHeader() {
  const std::string rule(95, ';');
  return rule + "\r\n" + ";File di scambio generato dalla procedura VEZUD - XML Parsing\r\n" +
         ";File di Origine: /srv/vok/io/IN/PC01-job.xml\r\n" + ";Creato il      : 03-02-2026\r\n" +
         rule + "\r\n";
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One result of ReadCmdLine.
struct ReadResult {
  int32_t result;
  std::string text;
  uint16_t length;
  int32_t lineCount;

  bool operator==(const ReadResult&) const = default;
};

inline void PrintTo(const ReadResult& r, std::ostream* os) {
  *os << "{" << r.result << ", \"" << r.text << "\", len " << r.length << ", lineCount "
      << r.lineCount << "}";
}

// An open command file read through a CmdFileCfg; closed at the end of the scope.
class CommandFileReader {
 public:
  explicit CommandFileReader(const std::string& path) {
    opened_ = OpenCmdFile(&cfg_.file, path.c_str(), CMDFILE_READ) == 1;
  }
  ~CommandFileReader() {
    if (opened_) CloseCmdFile(&cfg_.file);
  }
  CommandFileReader(const CommandFileReader&) = delete;
  CommandFileReader& operator=(const CommandFileReader&) = delete;

  bool opened() const { return opened_; }
  CmdFileCfg& cfg() { return cfg_; }

  ReadResult read(uint16_t capacity = CMDFILE_LINE_MAX) {
    std::vector<char> destination(size_t{capacity} + 1, 'X');
    uint16_t length = capacity;
    const int32_t result = ReadCmdLine(&cfg_, destination.data(), &length);
    return {result, destination.data(), length, cfg_.lineCount};
  }

  // Reads until a result other than 0; every result in order.
  std::vector<ReadResult> readAll(uint16_t capacity = CMDFILE_LINE_MAX, size_t bound = 100000) {
    std::vector<ReadResult> all;
    while (all.size() < bound) {
      all.push_back(read(capacity));
      if (all.back().result != CMDFILE_OK && all.back().result != CMDFILE_TOO_LONG) break;
    }
    return all;
  }

 private:
  CmdFileCfg cfg_{};
  bool opened_ = false;
};

// An output file open for writing; closed at the end of the scope.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path) : path_(path) {
    opened_ = OpenCmdFile(&handle_, path.c_str(), CMDFILE_WRITE) == 1;
  }
  ~OutputFile() { close(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool opened() const { return opened_; }
  void** handle() { return &handle_; }
  void close() {
    if (opened_) CloseCmdFile(&handle_);
    opened_ = false;
  }
  // The file's bytes after closing it.
  std::string contents() {
    close();
    return readBytes(path_);
  }

 private:
  std::string path_;
  void* handle_ = nullptr;
  bool opened_ = false;
};

}  // namespace vok::cmdfile::testing
