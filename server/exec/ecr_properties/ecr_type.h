// The register type index (0 to 5) derived from the register type text, and the properties
// file template of each index.
//
// Thread: any.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vok::ecr {

inline constexpr int kTypeCorvo = 0;
inline constexpr int kTypePj = 1;
inline constexpr int kTypeEj = 2;
inline constexpr int kTypeAstraJet = 3;
inline constexpr int kTypeAstra = 4;
inline constexpr int kTypeGeneric = 5;

// The type text (or, when none is given, ECRType of the Controls key) in upper case, tested for
// beginning with "CORVO", "CRF PJ", "CRF EJ", "CRF ASTRA JET", "CRF ASTRA" in that order;
// anything else, an empty or missing value included, is 5.
int GetEcrTypeIndex(std::optional<std::string_view> typeText = std::nullopt);

// "Template/DEFCorvo.ini", ... "Template/DEFGen.ini" (relative to Root) for a type index.
std::string_view templateFileOf(int typeIndex);
// Root followed by the template of the configured register type.
std::string templatePath();

}  // namespace vok::ecr
