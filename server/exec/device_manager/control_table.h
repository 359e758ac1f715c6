// The component statuses of the sixteen device control slots (lib/codes/control_slots.h) and the
// register's working modes. The notices the control manager posts are lib/wire/messages.h's
// VOK_TH_UPDATECONNECTION (to the core window) and VOK_MW_COMPONENTS (to the main window).
// Header-only.
#pragma once

#include <cstdint>

#include "lib/codes/control_slots.h"

namespace vok::devices {

// Component status of one control.
inline constexpr int32_t kStatusConnected = 100;
inline constexpr int32_t kStatusConnectFailed = 101;
inline constexpr int32_t kStatusNotUsed = 102;
inline constexpr int32_t kStatusCreateFailed = 103;

// Working mode of the register.
inline constexpr int32_t kModeFiscal = 0;
inline constexpr int32_t kModeManagement = 1;
inline constexpr int32_t kModeMixed = 2;

}  // namespace vok::devices
