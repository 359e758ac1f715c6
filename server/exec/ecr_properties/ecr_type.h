// The register type index (0 to 5) derived from the register type text, and the properties
// file template of each index.
//
// Thread: any.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/settings/ecr_rules.h"

namespace vok::ecr {

// The index itself is a settings rule (lib/settings/ecr_rules.h): the components dialog
// selects its register type by it too.
inline constexpr int kTypeCorvo = config::kEcrTypeCorvo;
inline constexpr int kTypePj = config::kEcrTypePj;
inline constexpr int kTypeEj = config::kEcrTypeEj;
inline constexpr int kTypeAstraJet = config::kEcrTypeAstraJet;
inline constexpr int kTypeAstra = config::kEcrTypeAstra;
inline constexpr int kTypeGeneric = config::kEcrTypeGeneric;

inline int GetEcrTypeIndex(std::optional<std::string_view> typeText = std::nullopt) {
  return config::ecrTypeIndex(typeText);
}

// "Template/DEFCorvo.ini", ... "Template/DEFGen.ini" (relative to Root) for a type index.
std::string_view templateFileOf(int typeIndex);
// Root followed by the template of the configured register type.
std::string templatePath();

}  // namespace vok::ecr
