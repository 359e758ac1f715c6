// The fields of one command line as the builders read them, and the readings of a field's
// value (numbers as the C library reads them, keywords, dates written DDMMYYYY).
//
// Thread: any (a line is a value; the command file library's field reader keeps no state).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation.h"

namespace vok::builders {

// The capacity every field is read with; the fields of PHONECHARGE use kTopUpFieldCapacity.
// A well-formed line (at most 498 characters) passes every field whole.
inline constexpr uint16_t kFieldCapacity = 512;
inline constexpr uint16_t kTopUpFieldCapacity = 256;

// One command line and its separator, the character that follows the command name.
class CommandLine {
 public:
  explicit CommandLine(std::string_view line, char separator = ';');

  const std::string& text() const { return line_; }
  char separator() const { return separator_; }

  // Field n (1 = the command name, 2 = the first parameter), taken with the command file
  // library; a field the line does not have reads as empty. A field longer than the
  // capacity gives its first capacity - 1 characters.
  std::string field(uint16_t n, uint16_t capacity = kFieldCapacity) const;

 private:
  std::string line_;
  char separator_;
};

// A blank field begins with a space (the translator writes one for every empty value).
constexpr bool isBlank(std::string_view field) { return !field.empty() && field.front() == ' '; }
constexpr bool isEmptyOrBlank(std::string_view field) { return field.empty() || isBlank(field); }

// The field's value read as atoi / atol read it: leading white space and a sign allowed,
// reading stops at the first non-digit, no digits give 0.
int32_t longOf(std::string_view field);
// The same value as a 16-bit integer (kept to its low 16 bits, as a C short assignment does).
int16_t shortOf(std::string_view field);
// The field holds a number other than 0 (the control selectors).
inline bool isNonZeroNumber(std::string_view field) { return longOf(field) != 0; }

// A keyword of the line and the code, written as text, that a device method expects for it.
struct Keyword {
  std::string_view word;
  std::string_view code;
};
// The code of the keyword the field holds (compared exactly, letter case included), otherCode
// for any other non-empty field, and the empty text for an empty field, which the caller then
// passes in the form its argument requires.
std::string_view codeOf(std::string_view field, std::initializer_list<Keyword> keywords,
                        std::string_view otherCode);

// A date field written DDMMYYYY: characters 1-2 the day, 3-4 the month, the rest the year,
// read directly from its parts (day first whatever the regional settings). A one- or
// two-digit year is 2000-2029 below 30, else 19xx, as the text conversion reads it.
// nullopt when the parts are not numbers or make no date.
std::optional<com::Date> dateOfField(std::string_view field);

}  // namespace vok::builders
