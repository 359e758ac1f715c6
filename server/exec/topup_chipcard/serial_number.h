// The register serial number rule: how the serial number read from the fiscal printer becomes
// the ten-character MatricolaECR of the phone top-up service. The rule lives with the settings
// (lib/settings/ecr_rules.h), because the phone top-up dialog applies it too.
//
// Thread: any.
#pragma once

#include "lib/settings/ecr_rules.h"

namespace vok::topup {

using config::applySerialNumberRule;
using config::kRefusedSerialNumber;
using config::SerialNumber;

}  // namespace vok::topup
