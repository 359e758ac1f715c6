// Redoing connections: the box port, and each control whose connection failed, with bounded
// attempts (a register asking for the integration string gets it and is asked again).
#include "server/exec/device_manager/device_manager.h"

#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "lib/settings/config.h"
#include "platform/clock.h"
#include "server/base/log/log.h"
#include "server/exec/device_manager/connection_calls.h"

namespace vok::devices {

using codes::Slot;

using namespace vok::com;
using log::kLevelRequest;
using log::WriteLogF;

int32_t DeviceManager::RedoBoxConnection() {
  checkThread();
  (void)SetCommOpen(false);
  if (config::useUsb() != 0) clock::sleepMs(kUsbSettleMs);
  (void)SetCommOpen(true);
  return 1;
}

int32_t DeviceManager::RedoConnections(ComponentStatusList& list) {
  checkThread();
  for (int n = 1; n < codes::kSlotCount; ++n) {
    if (list[n] != kStatusConnectFailed) continue;
    if (ReconnectControl(n) == 1) list[n] = kStatusConnected;
  }
  postStatesChanged(list);
  return 1;
}

int32_t DeviceManager::ReconnectControl(int n) {
  checkThread();
  Dispatch* box = control(Slot::Box);
  Dispatch* c = n > 0 ? control(n) : nullptr;
  if (!box || !c) return codes::kControlMissing;
  WriteLogF(kLevelRequest, "--> ReconnectControl() ...");
  const uint32_t limit = retryLimit();
  const ConnectionCall& call = connectionOf(n);
  const bool badge = static_cast<Slot>(n) == Slot::Badge;

  auto closeControl = [&] {
    if (connectionCall(*c, call.close, &slots_[0]).ok()) return true;
    WriteLogF(kLevelRequest, "--> ReconnectControl() Invoke() for DevClose failure!");
    return false;
  };
  if (!closeControl()) return 0;

  uint32_t counted = 0;             // attempts that count against the limit
  uint32_t integrationAnswers = 0;  // 95 answers; only those beyond limit + 1 count
  int32_t last = codes::device::kNoAnswer;
  for (;;) {
    (void)RedoBoxConnection();
    if (badge) setBadgePort(*c);
    WriteLogF(kLevelRequest, "Open control connection. Invoke DevOpen start");
    const dispatch::CallResult r = connectionCall(*c, call.open, badge ? nullptr : &slots_[0]);
    if (!r.ok()) {
      // A control that cannot take the call will not answer a repetition either.
      WriteLogF(kLevelRequest, "--> ReconnectControl() Invoke() for DevOpen failure!");
      last = codes::device::kNoAnswer;
      break;
    }
    last = r.returnValue();
    bool repeat = false;
    if (codes::device::isNoAnswer(last)) {
      ++counted;
      WriteLogF(kLevelRequest, "  >>Retry %u failed", counted);
      repeat = true;
    } else if (last == codes::device::kIntegrationRequired) {
      (void)IntegrationExchange(true, true);
      if (++integrationAnswers > limit + 1) ++counted;
      repeat = true;
    } else {
      ++counted;
      WriteLogF(kLevelRequest, "  >>Retry %u, result code: %d", counted, last);
    }
    if (!repeat || counted > limit) break;
    if (!closeControl()) return 0;
  }
  // Only a control that connected is reported as working, as the first opening judges it.
  postUpdate(n, last == codes::kOk);
  return last == codes::kOk ? 1 : 0;
}

}  // namespace vok::devices
