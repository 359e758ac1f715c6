// The sixteen device control classes of the simulated register by role: ProgID and class
// identifier from the installation's table (class_ids.h), so the plugin answers exactly what
// vokinstall registers.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "devices/sim/class_ids.h"
#include "devices/sim/model/register.h"
#include "platform/automation_types.h"

namespace vok::sim {

struct SimClass {
  Role role;
  const char* progId;
  com::Guid clsid;
};

// The class of control number n, as the installation registers it.
consteval SimClass simClass(Role role, size_t n) {
  return {role, kSimControlClasses[n].progId.data(),
          com::guidLiteral(kSimControlClasses[n].classId)};
}

inline constexpr std::array<SimClass, 16> kSimClasses{{
    simClass(Role::Box, 0),
    simClass(Role::Drawer, 1),
    simClass(Role::KeySwitch, 2),
    simClass(Role::FiscalPrinter, 3),
    simClass(Role::CustomerDisplay, 4),
    simClass(Role::OperatorDisplay, 5),
    simClass(Role::Badge, 6),
    simClass(Role::Clock, 7),
    simClass(Role::Printer, 8),
    simClass(Role::Piggy, 9),
    simClass(Role::Barcode, 10),
    simClass(Role::PhoneTopUp, 11),
    simClass(Role::ChipCard, 12),
    simClass(Role::Keyboard, 13),
    simClass(Role::Application, 14),
    simClass(Role::EcrInfo, 15),
}};

// Registers every class in HKCR (ProgID\CLSID and CLSID\{...}\InprocServer32 = libraryPath),
// creating the keys. False when a key or value could not be written.
bool registerSimClasses(const std::string& libraryPath);

}  // namespace vok::sim
