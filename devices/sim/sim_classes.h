// The sixteen device control classes of the simulated register: ProgID and class identifier
// per role, in the server's control order. The ids are the installation's (config::
// kSimControlClasses), so the plugin answers exactly what vokinstall registers.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "devices/sim/model/register.h"
#include "platform/automation_types.h"
#include "server/admin/config/classes.h"

namespace vok::sim {

struct SimClass {
  Role role;
  const char* progId;
  com::Guid clsid;
};

// The class id the installation registers for control number n.
consteval com::Guid simClassId(size_t n) {
  return com::guidLiteral(config::kSimControlClasses[n].classId);
}

inline constexpr std::array<SimClass, 16> kSimClasses{{
    {Role::Box, "VokSim.Box", simClassId(0)},
    {Role::Drawer, "VokSim.Drawer", simClassId(1)},
    {Role::KeySwitch, "VokSim.KeySwitch", simClassId(2)},
    {Role::FiscalPrinter, "VokSim.FiscalPrinter", simClassId(3)},
    {Role::CustomerDisplay, "VokSim.CustomerDisplay", simClassId(4)},
    {Role::OperatorDisplay, "VokSim.OperatorDisplay", simClassId(5)},
    {Role::Badge, "VokSim.Badge", simClassId(6)},
    {Role::Clock, "VokSim.Clock", simClassId(7)},
    {Role::Printer, "VokSim.Printer", simClassId(8)},
    {Role::Piggy, "VokSim.Piggy", simClassId(9)},
    {Role::Barcode, "VokSim.Barcode", simClassId(10)},
    {Role::PhoneTopUp, "VokSim.PhoneTopUp", simClassId(11)},
    {Role::ChipCard, "VokSim.ChipCard", simClassId(12)},
    {Role::Keyboard, "VokSim.Keyboard", simClassId(13)},
    {Role::Application, "VokSim.Application", simClassId(14)},
    {Role::EcrInfo, "VokSim.EcrInfo", simClassId(15)},
}};

static_assert(
    [] {
      for (size_t n = 0; n < kSimClasses.size(); ++n) {
        if (std::string_view(kSimClasses[n].progId) != config::kSimControlClasses[n].progId) return false;
      }
      return true;
    }(),
    "the simulator's ProgIDs are the installation's, in control order");

// Registers every class in HKCR (ProgID\CLSID and CLSID\{...}\InprocServer32 = libraryPath),
// creating the keys. False when a key or value could not be written.
bool registerSimClasses(const std::string& libraryPath);

}  // namespace vok::sim
