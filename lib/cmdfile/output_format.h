// The lines of an output file in their fixed layouts. Pure functions; the bytes are written as
// they come (Windows-1252 text, nothing converted).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace vok::cmdfile {

// The five header lines and the empty line after them, CR LF each.
[[nodiscard]] std::string headerText(std::string_view sourceFile, const clock::LocalTime& now);

// "ECR[0012]:  3, text" / "ECR      :  3, text" (prefix "XML" for kind 3) with CR LF;
// nullopt for a kind other than 1, 2 or 3.
[[nodiscard]] std::optional<std::string> resultLine(uint16_t lineNumber, uint16_t code,
                                                    std::string_view text, uint16_t kind);

// "ECR [name] : Result, value" without CR LF, cut to the longest information line.
[[nodiscard]] std::string numberInfoLine(std::string_view command, int32_t number);
[[nodiscard]] std::string stringInfoLine(std::string_view command, std::string_view text);

}  // namespace vok::cmdfile
