// Splitting a command line into its fields. Pure functions on their arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vok::cmdfile {

// The command name: the text before the first ';', or the whole line.
[[nodiscard]] std::string_view commandName(std::string_view line);
// Field n split at separator (1 = the first field; 0 gives it too); nullopt when the line has
// fewer fields.
[[nodiscard]] std::optional<std::string_view> fieldOf(std::string_view line, char separator,
                                                      uint16_t n);
// Occurrences of separator in the whole line.
[[nodiscard]] size_t countSeparators(std::string_view line, char separator);

}  // namespace vok::cmdfile
