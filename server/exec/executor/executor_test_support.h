// The executor's tests against scripted controls: the controls by role with their component
// statuses and fiscal time-out, the command list, and an executor bound to them. Tests only.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "lib/catalogue/vokgen.h"
#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "server/exec/executor/executor.h"
#include "server/exec/executor/extra_info.h"
#include "server/exec/topup_chipcard/scripted_control.h"
#include "server/exec/topup_chipcard/test_support.h"

namespace vok::exec::testing {

using topup::testing::ScriptedControl;

class ScriptedDevices final : public ExecutionDevices {
 public:
  ScriptedDevices() { statuses.fill(devices::kStatusConnected); }
  com::Dispatch* control(codes::Slot role) const override { return controls.control(role); }
  int32_t componentStatus(codes::Slot role) const override {
    return statuses[static_cast<size_t>(codes::slotNumber(role))];
  }
  uint32_t fiscalTimeout() const override { return fiscal; }

  topup::testing::ScriptedControls controls;
  std::array<int32_t, codes::kSlotCount> statuses{};
  uint32_t fiscal = 6000;
};

inline const CommandEntry* commandList() {
  static const std::vector<CommandEntry> list = [] {
    std::vector<CommandEntry> l(static_cast<size_t>(GetCommandNumber()));
    (void)GetCommandList(l.data());
    return l;
  }();
  return list.data();
}

class ExecutorFixture : public topup::testing::RegistryFixture {
 protected:
  ExecutorFixture() { properties_.setControls(&devices_); }

  // The result word of a line, and its parts.
  uint32_t run(std::string_view line) { return executor_.ExecuteCommand(line); }
  int32_t code(std::string_view line) { return codes::codeOf(run(line)); }
  std::string extra() const { return extraInfo().text(); }
  ScriptedControl& add(codes::Slot role) { return devices_.controls.add(role); }

  ScriptedDevices devices_;
  ecr::EcrProperties properties_;
  topup::TopUpChipCard async_{devices_};
  CommandExecutor executor_{commandList(), devices_, &properties_, async_};
};

}  // namespace vok::exec::testing
