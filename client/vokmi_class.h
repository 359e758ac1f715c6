// The client control's class as the installation registers it. Header-only.
#pragma once

#include "platform/automation_create.h"

namespace vok::client {

inline constexpr com::ClassRegistration kVokmiClass = {
    "VOKMI.VOKMIControl", "1339E146-0444-11D6-B69A-0002B3286B4A", "libvokmi.so"};

}  // namespace vok::client
