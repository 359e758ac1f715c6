/*
 * Checks a typed text and rewrites it in one pass as fields that each carry their length in front,
 * so no separator is left in the result.
 */
#include "server/ui/console_text.h"

#include <algorithm>

namespace vok::ui {

namespace {
constexpr char kSeparator = ';';

// True for an empty text too, so ";AB" passes with a code of length 0.
bool allDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The length character of a field; a field too long for one character cannot be encoded.
std::optional<char> lengthChar(size_t length) {
  // 255 - 32 = 223 characters is the longest field whose length still fits in one byte.
  constexpr size_t kMax = 255 - static_cast<size_t>(kConsoleLengthBase);
  if (length > kMax) return std::nullopt;
  return static_cast<char>(
      static_cast<unsigned char>(static_cast<size_t>(kConsoleLengthBase) + length));
}
}  // namespace

std::optional<std::string> encodeConsoleText(std::string_view typed) {
  if (typed.empty()) return std::nullopt;
  const size_t first = typed.find(kSeparator);
  const std::string_view code = typed.substr(0, first);
  if (!allDigits(code)) return std::nullopt;
  if (first == std::string_view::npos && typed.size() > kConsoleNoFieldsMax) return std::nullopt;
  std::string out;
  // Exact size: one length character leads and each ';' becomes another.
  out.reserve(typed.size() + 1);
  std::string_view rest = typed;
  for (;;) {
    const size_t end = rest.find(kSeparator);
    const std::string_view field = rest.substr(0, end);
    const std::optional<char> length = lengthChar(field.size());
    if (!length) return std::nullopt;
    out += *length;
    out.append(field);
    // Tested after the append, so a trailing ';' still yields an empty last field: "7;" becomes
    // 33, "7", 32.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace vok::ui
