/*
 * Turns a register's type text into an index by its first matching prefix, and a typed serial
 * number into the ten-character form that is stored.
 */
#include "lib/settings/ecr_rules.h"

#include <array>

#include "lib/settings/config.h"
#include "platform/text.h"

namespace vok::config {

namespace {

struct TypePrefix {
  std::string_view prefix;
  int index;
};

// Tested in this order: the longer "CRF ASTRA JET" before "CRF ASTRA".
constexpr std::array<TypePrefix, 5> kTypePrefixes{{
    {"CORVO", kEcrTypeCorvo},
    {"CRF PJ", kEcrTypePj},
    {"CRF EJ", kEcrTypeEj},
    {"CRF ASTRA JET", kEcrTypeAstraJet},
    {"CRF ASTRA", kEcrTypeAstra},
}};

}  // namespace

int ecrTypeIndex(std::optional<std::string_view> typeText) {
  // The setting is read only when no text is passed; an empty text passed in is used as it is and
  // ends as the generic type.
  const std::string configured = typeText ? std::string() : ecrType();
  const std::string type = text::upperAscii(typeText ? *typeText : std::string_view(configured));
  for (const TypePrefix& p : kTypePrefixes)
    if (std::string_view(type).starts_with(p.prefix)) return p.index;
  return kEcrTypeGeneric;
}

SerialNumber applySerialNumberRule(std::string_view text) {
  size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  const std::string_view number = text.substr(0, digits);
  // For example, "12345678A" is cut to eight digits and gives "0012345678", while "1234567" gives
  // "0071234567".
  if (number.size() == 8) return {true, "00" + std::string(number)};
  if (number.size() == 7) return {true, "007" + std::string(number)};
  return {false, std::string(kRefusedSerialNumber)};
}

}  // namespace vok::config
