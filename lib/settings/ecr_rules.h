// Two rules on register settings that the server and the settings windows share: the register
// type index derived from ECRType, and the serial number rule that makes MatricolaECR.
//
// Thread: any.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vok::config {

// --- Register type index (0 to 5).
inline constexpr int kEcrTypeCorvo = 0;
inline constexpr int kEcrTypePj = 1;
inline constexpr int kEcrTypeEj = 2;
inline constexpr int kEcrTypeAstraJet = 3;
inline constexpr int kEcrTypeAstra = 4;
inline constexpr int kEcrTypeGeneric = 5;

// The type text (or, when none is given, ECRType of the Controls key) in upper case, tested for
// beginning with "CORVO", "CRF PJ", "CRF EJ", "CRF ASTRA JET", "CRF ASTRA" in that order;
// anything else, an empty or missing value included, is 5.
int ecrTypeIndex(std::optional<std::string_view> typeText = std::nullopt);

// --- The register serial number rule.
// The text of a refused serial number.
inline constexpr std::string_view kRefusedSerialNumber = "0070000000";

struct SerialNumber {
  bool accepted = false;
  std::string text;  // ten characters in every case
};

// The text is cut at its first character that is not a decimal digit. Eight digits are
// accepted as "00" followed by them, seven digits as "007" followed by them; anything else
// (the empty text included) is refused and becomes "0070000000".
SerialNumber applySerialNumberRule(std::string_view text);

}  // namespace vok::config
