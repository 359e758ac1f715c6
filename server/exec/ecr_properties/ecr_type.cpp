#include "server/exec/ecr_properties/ecr_type.h"

#include <array>

#include "lib/settings/config.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vok::ecr {

namespace {

struct TypePrefix {
  std::string_view prefix;
  int index;
};

// Tested in this order: the longer "CRF ASTRA JET" before "CRF ASTRA".
constexpr std::array<TypePrefix, 5> kTypePrefixes{{
    {"CORVO", kTypeCorvo},
    {"CRF PJ", kTypePj},
    {"CRF EJ", kTypeEj},
    {"CRF ASTRA JET", kTypeAstraJet},
    {"CRF ASTRA", kTypeAstra},
}};

constexpr std::array<std::string_view, 6> kTemplates{
    "Template/DEFCorvo.ini",    "Template/DEFPJ.ini",    "Template/DEFEJ.ini",
    "Template/DEFAstraJet.ini", "Template/DEFAstra.ini", "Template/DEFGen.ini",
};

}  // namespace

int GetEcrTypeIndex(std::optional<std::string_view> typeText) {
  const std::string configured = typeText ? std::string() : config::ecrType();
  const std::string type = text::upperAscii(typeText ? *typeText : std::string_view(configured));
  for (const TypePrefix& p : kTypePrefixes)
    if (std::string_view(type).starts_with(p.prefix)) return p.index;
  return kTypeGeneric;
}

std::string_view templateFileOf(int typeIndex) {
  if (typeIndex < 0 || typeIndex >= kTypeGeneric) return kTemplates[kTypeGeneric];
  return kTemplates[static_cast<size_t>(typeIndex)];
}

std::string templatePath() { return fs::join(config::root(), templateFileOf(GetEcrTypeIndex())); }

}  // namespace vok::ecr
