/*
 * Maps a register type index to its properties file template and builds the full path for the
 * configured type. An index outside the specific types, such as -1, gets the generic template.
 */
#include "server/exec/ecr_properties/ecr_type.h"

#include <array>

#include "lib/settings/config.h"
#include "platform/files.h"

namespace vok::ecr {

namespace {

// The position is the type index, so the order must follow the kType constants.
constexpr std::array<std::string_view, 6> kTemplates{
    "Template/DEFCorvo.ini",    "Template/DEFPJ.ini",    "Template/DEFEJ.ini",
    "Template/DEFAstraJet.ini", "Template/DEFAstra.ini", "Template/DEFGen.ini",
};

}  // namespace

std::string_view templateFileOf(int typeIndex) {
  if (typeIndex < 0 || typeIndex >= kTypeGeneric) return kTemplates[kTypeGeneric];
  return kTemplates[static_cast<size_t>(typeIndex)];
}

std::string templatePath() { return fs::join(config::root(), templateFileOf(GetEcrTypeIndex())); }

}  // namespace vok::ecr
