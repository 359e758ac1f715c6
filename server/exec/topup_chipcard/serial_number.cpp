/*
 * Builds a ten-character serial number from a text's leading digits: eight get "00" in front,
 * seven get "007", and other counts yield the refused text.
 */
#include "server/exec/topup_chipcard/serial_number.h"

namespace vok::topup {

SerialNumber applySerialNumberRule(std::string_view text) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  const std::string_view number = text.substr(0, digits);
  if (number.size() == 8) return {true, "00" + std::string(number)};
  if (number.size() == 7) return {true, "007" + std::string(number)};
  return {false, std::string(kRefusedSerialNumber)};
}

}  // namespace vok::topup
