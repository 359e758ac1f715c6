#include "server/exec/device_manager/component_status.h"

namespace vok::devices {

namespace {

// The controls whose role the piggy-back unit takes over when it is used.
constexpr bool followsPiggy(Control c) {
  return c == Control::CustomerDisplay || c == Control::Drawer || c == Control::KeySwitch;
}

}  // namespace

int32_t ComponentStatusList::summary() const {
  if ((*this)[Control::Box] == kStatusCreateFailed) return kSummaryNoBox;
  int usable = 0;
  int failedOrUnused = 0;
  for (int32_t s : status) {
    if (s == kStatusConnected || s == kStatusNotUsed) ++usable;
    if (s == kStatusConnectFailed || s == kStatusNotUsed) ++failedOrUnused;
  }
  if (usable == kControlCount) return kSummaryAllWorking;
  if (failedOrUnused == kControlCount - 1) return kSummaryOnlyOne;
  return kSummarySomeFailed;
}

void ComponentStatusList::applyUpdate(int n, int32_t newStatus) {
  if (!validControl(n)) return;
  const Control c = static_cast<Control>(n);
  if (c == Control::Keyboard) return;
  if (c == Control::Piggy && (*this)[c] == kStatusNotUsed) return;
  if (followsPiggy(c) && (*this)[Control::Piggy] != kStatusNotUsed) {
    (*this)[c] = kStatusNotUsed;
    return;
  }
  (*this)[c] = newStatus;
}

}  // namespace vok::devices
