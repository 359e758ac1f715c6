#include "lib/xmljob/command_translator.h"

#include <algorithm>

#include "lib/codes/command_list.h"
#include "lib/xmljob/job_nodes.h"
#include "lib/xmljob/vokxml.h"
#include "platform/text.h"

namespace vok::xmljob {
namespace {

constexpr size_t kMaxValueLength = 512;
constexpr char kSeparator = ';';
constexpr char kApostrophe = '\'';
// PRESETTING keeps empty values empty; DATEREPORT allows dates written with '/'.
constexpr std::string_view kPresetting = codes::commandName(codes::Cmd::PRESETTING);
constexpr std::string_view kDateReport = codes::commandName(codes::Cmd::DATEREPORT);
constexpr size_t kDateLength = 8;  // DDMMYYYY
constexpr unsigned char kEuroCp1252 = 0x80;
constexpr unsigned char kEuroCp858 = 0xD5;

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Text from the parser (UTF-8) as the command file holds it (CP1252): the text itself when it is
// ASCII, else its conversion, kept in storage.
std::string_view asCp1252(std::string_view utf8, std::string& storage) {
  if (isAscii(utf8)) return utf8;
  storage = text::utf8ToCp1252(utf8);
  return storage;
}

// The line's own form of a byte: 0x80 (euro, CP1252) becomes 0xD5 (euro, CP858), letters a-z
// upper case. Applied as the line is put together: nothing the later steps look at (';', '/',
// lengths) changes.
constexpr char finished(char c) {
  return static_cast<unsigned char>(c) == kEuroCp1252 ? static_cast<char>(kEuroCp858)
                                                      : text::toUpperAscii(c);
}

void appendFinished(std::string_view text, std::string& line) {
  const size_t start = line.size();
  line.resize(start + text.size());
  std::transform(text.begin(), text.end(), line.begin() + static_cast<std::ptrdiff_t>(start),
                 finished);
}

// Appends a value copied as text: cut, without its enclosing apostrophes, one blank when empty,
// line breaks made blanks.
void appendPlainField(std::string_view value, bool keepsEmpty, std::string& line) {
  value = value.substr(0, kMaxValueLength);
  if (value.size() >= 2 && value.front() == kApostrophe && value.back() == kApostrophe) {
    value = value.substr(1, value.size() - 2);
  } else if (value.size() == 1 && value.front() == kApostrophe) {
    value = {};
  }
  if (value.empty() && !keepsEmpty) value = " ";
  const size_t start = line.size();
  line.resize(start + value.size());
  std::transform(value.begin(), value.end(), line.begin() + static_cast<std::ptrdiff_t>(start),
                 [](char c) { return c == '\r' || c == '\n' ? ' ' : finished(c); });
}

// Field n (2 = the first parameter) of a line; empty when the line has fewer.
std::string_view fieldOf(std::string_view line, size_t n) {
  size_t start = 0;
  for (size_t i = 1; i < n; ++i) {
    const size_t next = line.find(kSeparator, start);
    if (next == std::string_view::npos) return {};
    start = next + 1;
  }
  const size_t end = line.find(kSeparator, start);
  return line.substr(start, end == std::string_view::npos ? line.size() - start : end - start);
}

[[nodiscard]] bool normaliseDateReport(std::string& line) {
  line.erase(std::remove(line.begin(), line.end(), '/'), line.end());
  return fieldOf(line, 2).size() == kDateLength && fieldOf(line, 3).size() == kDateLength;
}

}  // namespace

// Storage of one command's names and texts, used only when they must be put together or
// converted (most are views of the document).
struct CommandTranslator::Buffers {
  std::string nameCp1252;
  std::string text;
  std::string textCp1252;
};

int32_t CommandTranslator::appendField(const CommandContext& command, const JobNode* parameter,
                                       Buffers& buffers, std::string& line) const {
  line.push_back(kSeparator);
  const std::string_view value = asCp1252(textOf(parameter, buffers.text), buffers.textCp1252);
  const std::string_view name =
      command.inDictionary ? asCp1252(nameOf(parameter), buffers.nameCp1252) : std::string_view();
  if (!command.inDictionary || !dictionary_.translates(command.name, name)) {
    appendPlainField(value, command.keepsEmpty, line);
    return VOKXML_OK;
  }
  const std::optional<int32_t> number = dictionary_.numberOf(command.name, name, value);
  if (!number) return VOKXML_BAD_CONSTANT;
  line += std::to_string(*number);  // digits and '-': as finished
  return VOKXML_OK;
}

int32_t CommandTranslator::translate(const JobNode* commandNode, std::string& line) const {
  Buffers commandBuffers;
  Buffers parameterBuffers;
  const std::string_view name = asCp1252(nameOf(commandNode), commandBuffers.nameCp1252);
  const std::optional<CommandIndex::Command> command = commands_.find(name);
  if (!command) return VOKXML_UNKNOWN_COMMAND;
  const CommandContext context{name, text::equalsNoCase(name, kPresetting),
                               dictionary_.hasCommand(name)};

  line.clear();
  appendFinished(name, line);
  uint32_t parameters = 0;
  for (const JobNode* p = firstChildOf(commandNode); p != nullptr; p = nextSiblingOf(p)) {
    // More parameters than the command has fields cannot be written as a well-formed line.
    if (++parameters > command->separators) return VOKXML_BAD_CONSTANT;
    if (const int32_t code = appendField(context, p, parameterBuffers, line); code != VOKXML_OK) {
      return code;
    }
  }
  if (command->index != 0) line.append(command->separators - parameters, kSeparator);
  if (text::equalsNoCase(name, kDateReport) && !normaliseDateReport(line)) {
    return VOKXML_BAD_CONSTANT;
  }
  return VOKXML_OK;
}

}  // namespace vok::xmljob
