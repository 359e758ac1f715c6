// The register serial number rule: how the serial number read from the fiscal printer becomes
// the ten-character MatricolaECR of the phone top-up service (the phone top-up dialog applies
// the same rule).
//
// Thread: any.
#pragma once

#include <string>
#include <string_view>

namespace vok::topup {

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

}  // namespace vok::topup
