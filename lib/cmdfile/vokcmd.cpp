#include "lib/cmdfile/vokcmd.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "lib/cmdfile/cmd_file.h"
#include "lib/cmdfile/command_list.h"
#include "lib/cmdfile/fields.h"
#include "lib/cmdfile/handle_table.h"
#include "lib/cmdfile/output_format.h"
#include "platform/clock.h"

namespace {

using vok::cmdfile::CmdFile;
using vok::cmdfile::LineEnd;
using vok::cmdfile::OpenMode;
using vok::cmdfile::PhysicalLine;

// Reading of every command file of the process is serialised, and so is the writing of result
// lines and headers, so that the lines of different jobs never mix within a line.
std::mutex readLock;
std::mutex writeLock;

// Capacity in which a command name is taken when a line is checked.
constexpr size_t kNameCapacity = 32;
constexpr char kCommentChar = ';';

struct OpenModeEntry {
  int32_t value;
  OpenMode mode;
};
constexpr std::array<OpenModeEntry, 2> kOpenModes{{
    {CMDFILE_READ, OpenMode::Read},
    {CMDFILE_WRITE, OpenMode::Write},
}};

std::string_view textOf(const char* text) { return text != nullptr ? text : ""; }

std::shared_ptr<CmdFile> fileOf(void* const* handle) {
  return handle != nullptr ? vok::cmdfile::findFile(*handle) : nullptr;
}

bool isSkippedLine(const PhysicalLine& line, char commentChar) {
  return line.length == 0 || line.firstChar == static_cast<unsigned char>(commentChar);
}

void countLine(CmdFileCfg& cfg) {
  cfg.lineCount = static_cast<int32_t>(static_cast<uint32_t>(cfg.lineCount) + 1u);
}

// The name of a line of which the first kNameCapacity + 1 bytes are known: the text before its
// first ';'; false when that name is longer than the capacity.
bool nameWithinCapacity(std::string_view knownPrefix, std::string_view& name) {
  name = vok::cmdfile::commandName(knownPrefix);
  return name.size() <= kNameCapacity;
}

int32_t readCommandLine(CmdFileCfg& cfg, char* destination, uint16_t& length) {
  std::lock_guard lock(readLock);
  destination[0] = '\0';
  const size_t capacity = length;
  length = 0;
  const std::shared_ptr<CmdFile> file = vok::cmdfile::findFile(cfg.file);
  if (!file) return CMDFILE_READ_ERROR;
  for (;;) {
    const PhysicalLine line = file->readLine(destination, capacity);
    if (line.end == LineEnd::Error) {
      destination[0] = '\0';
      return CMDFILE_READ_ERROR;
    }
    countLine(cfg);
    const bool last = line.end == LineEnd::Last;
    if (isSkippedLine(line, cfg.commentChar)) {
      if (!last) continue;
      destination[0] = '\0';
      return CMDFILE_LAST_LINE;
    }
    if (line.length > capacity) {
      // Refused whole and consumed whole: no command is ever executed in part.
      destination[0] = '\0';
      length = CMDFILE_NO_FIT;
      return CMDFILE_TOO_LONG;
    }
    destination[line.length] = '\0';
    length = static_cast<uint16_t>(line.length);
    return last ? CMDFILE_LAST_LINE : CMDFILE_OK;
  }
}

// Reads from the current position to the end of the file; a line naming the list's record 0
// (CONFIG) confirms the comment character. Leaves the file at its start.
int32_t scanConfiguration(CmdFileCfg& cfg) {
  std::lock_guard lock(readLock);
  const std::shared_ptr<CmdFile> file = vok::cmdfile::findFile(cfg.file);
  if (!file) return CMDFILE_READ_ERROR;
  std::array<char, kNameCapacity + 1> known{};
  for (;;) {
    const PhysicalLine line = file->readLine(known.data(), known.size());
    if (line.end == LineEnd::Error) return CMDFILE_READ_ERROR;
    std::string_view name;
    const std::string_view prefix(known.data(), std::min(line.length, known.size()));
    if (!isSkippedLine(line, kCommentChar) && nameWithinCapacity(prefix, name) &&
        vok::cmdfile::isConfigCommand(name)) {
      cfg.commentChar = kCommentChar;
      cfg.configured = 1;
    }
    if (line.end == LineEnd::Last) break;
  }
  return file->rewind() ? CMDFILE_OK : CMDFILE_READ_ERROR;
}

// The line and its CR LF in one write, so a failed write leaves no line without its end.
int32_t writeInfoLine(void** handle, const std::string& line) {
  const std::shared_ptr<CmdFile> file = fileOf(handle);
  if (!file || !file->write(line + "\r\n")) return CMDFILE_WRITE_ERROR;
  return CMDFILE_OK;
}

}  // namespace

extern "C" {

int32_t InitCmdFile(const CommandEntry* list, int32_t count) {
  return vok::cmdfile::lendCommandList(list, count) ? 1 : 0;
}

int32_t ReleaseCmdFile(void) {
  vok::cmdfile::forgetCommandList();
  return 1;
}

int32_t OpenCmdFile(void** handle, const char* path, int32_t mode) {
  if (handle == nullptr) return 0;
  for (const OpenModeEntry& entry : kOpenModes) {
    if (entry.value != mode) continue;
    std::unique_ptr<CmdFile> file = CmdFile::open(path, entry.mode);
    if (!file) return 0;
    *handle = vok::cmdfile::addFile(std::move(file));
    return 1;
  }
  return 0;
}

int32_t CloseCmdFile(void** handle) {
  if (handle == nullptr || !vok::cmdfile::removeFile(*handle)) return 0;
  *handle = nullptr;
  return 1;
}

int32_t GetCmdFileCfg(CmdFileCfg* cfg) {
  if (cfg == nullptr) return CMDFILE_READ_ERROR;
  cfg->commentChar = kCommentChar;
  cfg->configured = 1;
  const int32_t scanned = scanConfiguration(*cfg);
  if (scanned != CMDFILE_OK) return scanned;
  cfg->lineCount = 0;
  // Consumes the header comments and the first other line, whatever it holds.
  std::array<char, CMDFILE_LINE_MAX + 1> ignored{};
  uint16_t ignoredLength = CMDFILE_LINE_MAX;
  const int32_t consumed = readCommandLine(*cfg, ignored.data(), ignoredLength);
  return consumed == CMDFILE_READ_ERROR ? CMDFILE_READ_ERROR : CMDFILE_OK;
}

int32_t ReadCmdLine(CmdFileCfg* cfg, char* destination, uint16_t* length) {
  if (cfg == nullptr) return CMDFILE_READ_ERROR;
  if (destination == nullptr || length == nullptr) {
    if (length != nullptr) *length = CMDFILE_NO_FIT;
    return CMDFILE_TOO_LONG;
  }
  return readCommandLine(*cfg, destination, *length);
}

int32_t GetCommand(const char* line, char* destination, uint16_t* length) {
  if (destination == nullptr || length == nullptr) {
    if (length != nullptr) *length = CMDFILE_NO_FIT;
    return CMDFILE_TOO_LONG;
  }
  const std::string_view name = vok::cmdfile::commandName(textOf(line));
  if (name.size() > *length) {
    destination[0] = '\0';
    *length = CMDFILE_NO_FIT;
    return CMDFILE_TOO_LONG;
  }
  std::memcpy(destination, name.data(), name.size());
  destination[name.size()] = '\0';
  *length = static_cast<uint16_t>(name.size());
  return CMDFILE_OK;
}

int32_t GetCmdField(const char* line, char separator, uint16_t field, char* destination,
                    uint16_t* length) {
  if (destination == nullptr || length == nullptr) {
    if (length != nullptr) *length = 0;
    return CMDFILE_NO_FIELD;
  }
  const std::optional<std::string_view> text =
      vok::cmdfile::fieldOf(textOf(line), separator, field);
  if (!text) {
    destination[0] = '\0';
    *length = 0;
    return CMDFILE_NO_FIELD;
  }
  const size_t capacity = *length;
  // A field longer than the capacity is cut to capacity - 1 characters; the caller sees it by
  // the full length returned.
  const size_t copied = text->size() <= capacity ? text->size() : (capacity > 0 ? capacity - 1 : 0);
  std::memcpy(destination, text->data(), copied);
  destination[copied] = '\0';
  *length = static_cast<uint16_t>(std::min<size_t>(text->size(), CMDFILE_NO_FIT));
  return CMDFILE_OK;
}

int32_t CheckCmdLine(const char* line, char separator) {
  const std::string_view text = textOf(line);
  const std::string_view name = vok::cmdfile::commandName(text);
  const CommandEntry* entry =
      name.size() <= kNameCapacity ? vok::cmdfile::findCommand(name) : nullptr;
  if (entry == nullptr) return CMDFILE_UNKNOWN_COMMAND;
  return vok::cmdfile::countSeparators(text, separator) == entry->separators
             ? CMDFILE_OK
             : CMDFILE_BAD_SEPARATORS;
}

int32_t WriteCmdHeader(void** handle, const char* sourceFile) {
  const std::shared_ptr<CmdFile> file = fileOf(handle);
  if (!file) return CMDFILE_WRITE_ERROR;
  const std::string header = vok::cmdfile::headerText(textOf(sourceFile), vok::clock::localNow());
  std::lock_guard lock(writeLock);
  return file->write(header) ? CMDFILE_OK : CMDFILE_WRITE_ERROR;
}

int32_t WriteCmdLine(void** handle, uint16_t lineNumber, uint16_t code, const char* text,
                     uint16_t kind) {
  const std::optional<std::string> line =
      vok::cmdfile::resultLine(lineNumber, code, textOf(text), kind);
  if (!line) return CMDFILE_TOO_LONG;
  const std::shared_ptr<CmdFile> file = fileOf(handle);
  if (!file) return CMDFILE_WRITE_ERROR;
  std::lock_guard lock(writeLock);
  return file->write(*line) ? CMDFILE_OK : CMDFILE_WRITE_ERROR;
}

int32_t WriteCmdNumberInfo(void** handle, const char* command, int32_t number) {
  return writeInfoLine(handle, vok::cmdfile::numberInfoLine(textOf(command), number));
}

int32_t WriteCmdStringInfo(void** handle, const char* command, const char* text) {
  return writeInfoLine(handle, vok::cmdfile::stringInfoLine(textOf(command), textOf(text)));
}

}  // extern "C"
