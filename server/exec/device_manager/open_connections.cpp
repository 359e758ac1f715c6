// OpenConnections and CloseConnections: the box port (serial or USB), the badge reader's port,
// CommOpen, and the open and close call of every other control.
#include "server/exec/device_manager/device_manager.h"

#include <cstdio>
#include <string>

#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "lib/settings/config.h"
#include "server/base/log/log.h"
#include "server/exec/device_manager/box_io.h"
#include "server/exec/device_manager/connection_calls.h"
#include "server/exec/device_manager/working_mode.h"

namespace vok::devices {

using codes::Slot;

using namespace vok::com;
using log::kLevelRequest;
using log::WriteLogF;

namespace {

constexpr int16_t kUsbPort = 10;
constexpr uint32_t kSlowestRate = 2400;  // this rate and below become kDefaultRate
constexpr uint32_t kDefaultRate = 9600;

// Where and how the box is connected.
struct BoxPort {
  bool usb = false;
  int16_t port = 1;
  uint32_t rate = kDefaultRate;
  std::string productId;  // USB only
};

BoxPort readBoxPort() {
  BoxPort p;
  p.rate = config::baudeRate();
  // 2400, 1200 and 0 all become 9600, while 4800 is kept.
  if (p.rate <= kSlowestRate) p.rate = kDefaultRate;
  p.usb = config::useUsb() != 0;
  if (p.usb) {
    p.port = kUsbPort;
    p.productId = config::usbProductId(config::usbDevSel());
    return p;
  }
  p.port = static_cast<int16_t>(config::printerPortDigit());
  if (p.port == 0) p.port = 1;
  return p;
}

std::string serialSettings(uint32_t rate) {
  char text[32];
  // The largest rate has ten digits, so the text needs at most 17 bytes with its NUL and is not
  // cut.
  std::snprintf(text, sizeof text, "%u,n,8,1", rate);
  return text;
}

}  // namespace

// Sets the box's port, then its settings; *ok turns true only when both were accepted. The box's
// status follows the port alone, so after refused settings it reads connected while *ok is false
// and OpenConnections returns 0.
void DeviceManager::setPort(ComponentStatusList& list, bool* ok) {
  *ok = false;
  Dispatch* box = control(Slot::Box);
  const BoxPort p = readBoxPort();
  const bool portSet = box && dispatch::putProperty(*box, "CommPort", Variant::i2(p.port)).ok();
  if (!portSet) {
    list[Slot::Box] = kStatusConnectFailed;
    WriteLogF(kLevelRequest, "Set controls port open %d FAILED", p.port);
    return;
  }
  list[Slot::Box] = kStatusConnected;
  WriteLogF(kLevelRequest, "Set controls port open %d SUCCESSFUL", p.port);

  const std::string settings = p.usb ? p.productId : serialSettings(p.rate);
  if (!dispatch::putProperty(*box, "CommSettings", Variant::text(settings)).ok()) {
    WriteLogF(kLevelRequest, "Set comm configuration (%u,n,8,1) failed", p.rate);
    return;
  }
  if (p.usb) {
    WriteLogF(kLevelRequest, "Set USB configuration (PID: %s) with success", p.productId.c_str());
  } else {
    WriteLogF(kLevelRequest, "Set comm configuration (%u,n,8,1) with success", p.rate);
  }
  *ok = true;
}

// Opens one control other than the box and records the outcome in the list. *integration is only
// raised here, never cleared, so the caller sets it to false before its loop.
void DeviceManager::openControl(int n, ComponentStatusList& list, bool* integration) {
  Dispatch* c = control(n);
  const std::string progId = config::ctrlProgId(n);
  if (!c) {
    WriteLogF(kLevelRequest, " >> Control \"%s\" skip open connection", progId.c_str());
    // A creation failure found by LoadControls is kept, so the same list has to be passed to both
    // calls.
    if (list[n] != kStatusCreateFailed) list[n] = kStatusNotUsed;
    return;
  }
  const ConnectionCall& call = connectionOf(n);
  // The set-up object does the whole opening for such a control; without one the control counts as
  // failed. The end call follows only a set-up that succeeded.
  if (call.arg == OpenArg::Setup) {
    const bool ready = setups_ && setups_->chipCardSetUp(*c);
    list[n] = ready ? kStatusConnected : kStatusConnectFailed;
    if (ready) setups_->chipCardEndCall();
    return;
  }
  const Slot role = static_cast<Slot>(n);
  // LoadControls already releases a reader without a port; this catches a port set to 0 since
  // then.
  if (role == Slot::Badge && config::badgeComm() == 0) {
    WriteLogF(kLevelRequest, ">> Controls \"%s\" skippend open connection", progId.c_str());
    list[n] = kStatusNotUsed;
    return;
  }
  // Serves the EmptyRef case, where the call gets a reference that holds nothing; it must outlive
  // the connectionCall below.
  Ref<Dispatch> noBox;
  Ref<Dispatch>* arg = call.arg == OpenArg::Box        ? &slots_[0]
                       : call.arg == OpenArg::EmptyRef ? &noBox
                                                       : nullptr;
  const dispatch::CallResult r = connectionCall(*c, call.open, arg);
  const int32_t value = r.returnValue();
  list[n] = connected(r) ? kStatusConnected : kStatusConnectFailed;
  // The badge reader is written to only when its async mode is off, the barcode reader in either
  // case; both after the open call, whatever its outcome.
  if (role == Slot::Badge && !flags_.badgeAsync) writeAsyncMode(*c, 0);
  if (role == Slot::Barcode) writeAsyncMode(*c, flags_.brcAsync ? 1 : 0);
  if (role == Slot::Drawer && r.ok() && value == codes::device::kIntegrationRequired)
    *integration = true;
  if (connected(r)) {
    WriteLogF(kLevelRequest, " >> Control \"%s\" open connection SUCCESS (0)", progId.c_str());
  } else {
    WriteLogF(kLevelRequest, " >> Control \"%s\" open connection FAILED (%li)", progId.c_str(),
              static_cast<long>(value));
  }
}

// The box's port and settings come first, then the badge port, CommOpen and the other controls. A
// failure in the box steps returns 0 at once and leaves the other controls' entries untouched.
// After that kIntegrationRequired outranks the summary, so it is returned even when some control
// failed; otherwise 1 means that all work.
int32_t DeviceManager::OpenConnections(ComponentStatusList& list) {
  checkThread();
  bool portOk = false;
  setPort(list, &portOk);
  if (!portOk) return 0;
  if (Dispatch* badge = control(Slot::Badge)) setBadgePort(*badge);
  if (SetCommOpen(true) != 1) return 0;

  bool integration = false;
  for (int n = 1; n < codes::kSlotCount; ++n) openControl(n, list, &integration);
  // Runs after the loop and overwrites the status openControl gave this slot.
  if (control(Slot::PhoneTopUp)) {
    const bool ready = setups_ && setups_->topUpSetUp();
    list[Slot::PhoneTopUp] = ready ? kStatusConnected : kStatusConnectFailed;
  }
  const int32_t result = integration ? codes::device::kIntegrationRequired
                                     : (list.summary() == kSummaryAllWorking ? 1 : 0);
  logWorkingMode(ReadWorkingMode());
  return result;
}

// Opens a second time at most: when the first opening asks for integration, the exchange runs with
// the box port still open, then everything is closed and opened afresh. The second result is
// returned as it is, even if it asks for integration again.
int32_t DeviceManager::OpenConnectionsWithIntegration(ComponentStatusList& list,
                                                      bool waitForAnswer) {
  checkThread();
  const int32_t first = OpenConnections(list);
  if (first != codes::device::kIntegrationRequired) return first;
  (void)IntegrationExchange(waitForAnswer);
  CloseConnections(true);
  return OpenConnections(list);
}

int32_t DeviceManager::SetCommOpen(bool open) {
  checkThread();
  return setCommOpen(control(Slot::Box), open);
}

// Leaves the controls in their slots, so OpenConnections can follow without a new LoadControls.
// The results of the close calls are not looked at, and the return value is 1 in every case.
int32_t DeviceManager::CloseConnections(bool closeBoxPort) {
  checkThread();
  if (closeBoxPort) (void)SetCommOpen(false);
  // Starts at 1 because the box is closed through CommOpen above, and only when asked for.
  for (int n = 1; n < codes::kSlotCount; ++n) {
    const std::string progId = config::ctrlProgId(n);
    Dispatch* c = control(n);
    if (!c) {
      WriteLogF(kLevelRequest, " >> Control \"%s\" skip close connection", progId.c_str());
      continue;
    }
    (void)connectionCall(*c, connectionOf(n).close, nullptr);
    WriteLogF(kLevelRequest, "Close connection Control \"%s\" SUCCESS", progId.c_str());
  }
  return 1;
}

}  // namespace vok::devices
