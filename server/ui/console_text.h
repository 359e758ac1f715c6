// The direct input console's encoding of a typed text "code;field;field;...": the code (the
// text before the first ';') is decimal digits only, and a text without ';' has at most 4
// characters; an empty text is refused. The encoded string puts before the code a character of
// value 32 + the code's length and replaces every ';' by the character 32 + the length of the
// field after it: "12;AB;C" -> "\x22" "12" "\x22" "AB" "\x21" "C".
//
// Thread: any.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vok::ui {

inline constexpr size_t kConsoleEditMax = 230;    // characters the edit takes
inline constexpr size_t kConsoleReadMax = 512;    // bytes read from the edit
inline constexpr size_t kConsoleNoFieldsMax = 4;  // a text without ';'
inline constexpr char kConsoleLengthBase = 32;    // a length character is 32 + the length

// The encoded text (CP1252 in, CP1252 out); nullopt when the text is refused.
std::optional<std::string> encodeConsoleText(std::string_view typed);

}  // namespace vok::ui
