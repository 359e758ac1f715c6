/*
 * Cuts fields out of a command line as views into the caller's text, which must therefore outlive
 * them.
 */
#include "lib/catalogue/command_line.h"

namespace vok::catalogue {

namespace {
constexpr char kSeparator = ';';
}  // namespace

std::string_view commandNameOf(std::string_view line) {
  return line.substr(0, line.find(kSeparator));
}

std::optional<std::string_view> fieldOf(std::string_view line, int32_t n) {
  std::string_view rest = line;
  // For "A;x;", n = 3 gives an empty field and n = 4 gives nullopt.
  for (int32_t skipped = 1; skipped < n; ++skipped) {
    const size_t separator = rest.find(kSeparator);
    if (separator == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(separator + 1);
  }
  return rest.substr(0, rest.find(kSeparator));
}

}  // namespace vok::catalogue
