/*
 * Cuts a line into views of its own text, valid only while the line's bytes are.
 */
#include "lib/cmdfile/fields.h"

#include <algorithm>

namespace vok::cmdfile {

std::string_view commandName(std::string_view line) { return line.substr(0, line.find(';')); }

std::optional<std::string_view> fieldOf(std::string_view line, char separator, uint16_t n) {
  size_t start = 0;
  // Fields 0 and 1 skip nothing. For "A;", field 2 starts at the line's end and is empty; field 3
  // finds no second separator.
  for (uint16_t skipped = 1; skipped < n; ++skipped) {
    const size_t next = line.find(separator, start);
    if (next == std::string_view::npos) return std::nullopt;
    start = next + 1;
  }
  const std::string_view rest = line.substr(start);
  return rest.substr(0, rest.find(separator));
}

size_t countSeparators(std::string_view line, char separator) {
  return static_cast<size_t>(std::count(line.begin(), line.end(), separator));
}

}  // namespace vok::cmdfile
