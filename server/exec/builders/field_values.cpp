/*
 * Cuts a command line into fields through the command file library and converts a field's text
 * into numbers, codes or dates. Builders call field first and hand its result to the converters,
 * which keep no state. Text that cannot be read gives an empty string, 0 or nullopt rather than an
 * error.
 */
#include "server/exec/builders/field_values.h"

#include <vector>

#include "lib/cmdfile/vokcmd.h"
#include "platform/text.h"

namespace vok::builders {

CommandLine::CommandLine(std::string_view line, char separator)
    : line_(line), separator_(separator) {}

std::string CommandLine::field(uint16_t n, uint16_t capacity) const {
  // The extra zero byte keeps the text terminated even if the library fills all capacity bytes.
  std::vector<char> buffer(static_cast<size_t>(capacity) + 1, '\0');
  uint16_t length = capacity;
  if (GetCmdField(line_.c_str(), separator_, n, buffer.data(), &length) != CMDFILE_OK) return {};
  return std::string(buffer.data());
}

int32_t longOf(std::string_view field) { return text::atol32(field); }

int16_t shortOf(std::string_view field) {
  // 70000 becomes 4464 and 40000 becomes -25536.
  return static_cast<int16_t>(static_cast<uint16_t>(text::atoi32(field)));
}

std::string_view codeOf(std::string_view field, std::initializer_list<Keyword> keywords,
                        std::string_view otherCode) {
  // Tested before the keywords so that an empty field does not get otherCode; a single space does.
  if (field.empty()) return {};
  for (const Keyword& k : keywords)
    if (field == k.word) return k.code;
  return otherCode;
}

namespace {

// All decimal digits, at least one.
std::optional<int> digitsValue(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // Cannot overflow, as dateOfField passes at most four characters.
    value = value * 10 + (c - '0');
  }
  return value;
}

int fullYear(int year, size_t digits) {
  // The digits written decide, not the value: 09 means 2009 and 30 means 1930, but 0009 stays year
  // 9.
  if (digits > 2) return year;
  return year < 30 ? 2000 + year : 1900 + year;
}

}  // namespace

std::optional<com::Date> dateOfField(std::string_view field) {
  if (field.size() < 5) return std::nullopt;
  std::string_view yearText = field.substr(4);
  while (!yearText.empty() && yearText.back() == ' ') yearText.remove_suffix(1);
  if (yearText.size() > 4) return std::nullopt;
  const std::optional<int> day = digitsValue(field.substr(0, 2));
  const std::optional<int> month = digitsValue(field.substr(2, 2));
  const std::optional<int> year = digitsValue(yearText);
  if (!day || !month || !year) return std::nullopt;
  com::DateParts parts;
  parts.day = *day;
  parts.month = *month;
  parts.year = fullYear(*year, yearText.size());
  // Digits alone do not make a date: 29022009 splits into valid numbers but is refused here.
  return com::dateFromParts(parts);
}

}  // namespace vok::builders
