// What the command executor needs of the device control manager: the controls by role, the
// component status of each, and the fiscal time-out. ManagerDevices binds it to the server's
// manager and its component status list; tests give their own controls.
//
// Thread: core only.
#pragma once

#include <cstdint>

#include "lib/codes/control_slots.h"
#include "server/exec/device_manager/device_manager.h"

namespace vok::exec {

class ExecutionDevices : public devices::ControlLookup {
 public:
  // 100 connected, 101 connection failed, 102 not used, 103 creation failed.
  virtual int32_t componentStatus(codes::Slot role) const = 0;
  // FiscalTimeout (at least 6000 ms): the time-out of every command whose time-out does not
  // come from the catalogue.
  virtual uint32_t fiscalTimeout() const = 0;

 protected:
  ~ExecutionDevices() = default;
};

class ManagerDevices final : public ExecutionDevices {
 public:
  ManagerDevices(const devices::DeviceManager& manager,
                 const devices::ComponentStatusList& statuses)
      : manager_(manager), statuses_(statuses) {}

  com::Dispatch* control(codes::Slot role) const override { return manager_.control(role); }
  int32_t componentStatus(codes::Slot role) const override { return statuses_[role]; }
  uint32_t fiscalTimeout() const override { return manager_.fiscalTimeout(); }

 private:
  const devices::DeviceManager& manager_;
  const devices::ComponentStatusList& statuses_;
};

}  // namespace vok::exec
