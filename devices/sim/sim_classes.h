// The sixteen device control classes of the simulated register by role: ProgID and class
// identifier from the installation's table (class_ids.h), so the plugin answers exactly what
// vokinstall registers.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "devices/sim/class_ids.h"
#include "lib/codes/control_slots.h"
#include "platform/automation_types.h"

namespace vok::sim {

struct SimClass {
  codes::Slot role;
  const char* progId;
  com::Guid clsid;
};

// Element n: the class of slot n, as the installation registers it.
consteval std::array<SimClass, codes::kSlotCount> simClasses() {
  std::array<SimClass, codes::kSlotCount> classes{};
  for (int n = 0; n < codes::kSlotCount; ++n) {
    const com::ClassRegistration& c = kSimControlClasses[static_cast<size_t>(n)];
    classes[static_cast<size_t>(n)] = {codes::slotOf(n), c.progId.data(),
                                       com::guidLiteral(c.classId)};
  }
  return classes;
}
inline constexpr std::array<SimClass, codes::kSlotCount> kSimClasses = simClasses();

// Registers every class in HKCR (ProgID\CLSID and CLSID\{...}\InprocServer32 = libraryPath),
// creating the keys. False when a key or value could not be written.
bool registerSimClasses(const std::string& libraryPath);

}  // namespace vok::sim
