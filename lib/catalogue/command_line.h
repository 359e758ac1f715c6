// Reading the parts of a command line: the name, then parameter fields separated by ';'
// (no quoting, no escapes), numbered from 2 after the name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vok::catalogue {

// Longest command line the catalogue reads; characters beyond it are ignored.
inline constexpr size_t kMaxCommandLineLength = 511;

// The text before the first ';' (the whole line when it has none).
[[nodiscard]] std::string_view commandNameOf(std::string_view line);

// Field n (1 = the name, 2 = the first parameter, ...); nullopt when the line has fewer fields.
[[nodiscard]] std::optional<std::string_view> fieldOf(std::string_view line, int32_t n);

}  // namespace vok::catalogue
