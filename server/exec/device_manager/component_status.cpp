/*
 * Condenses the status list into one start-up summary code and decides which status a
 * reconnection's outcome may leave there, a decision that for several controls depends on the
 * piggy-back unit's entry.
 */
#include "server/exec/device_manager/component_status.h"

#include "lib/codes/control_slots.h"

namespace vok::devices {

using codes::Slot;

namespace {

// The controls whose role the piggy-back unit takes over when it is used.
constexpr bool followsPiggy(Slot c) {
  return c == Slot::CustomerDisplay || c == Slot::Drawer || c == Slot::KeySwitch;
}

}  // namespace

int32_t ComponentStatusList::summary() const {
  if ((*this)[Slot::Box] == kStatusCreateFailed) return kSummaryNoBox;
  int usable = 0;
  int failedOrUnused = 0;
  for (int32_t s : status) {
    if (s == kStatusConnected || s == kStatusNotUsed) ++usable;
    // A control not used counts in both tallies. With the box at 100, control 5 at 101 and the
    // other fourteen at 102, usable is 15 and failedOrUnused is 15, so the result is
    // kSummaryOnlyOne.
    if (s == kStatusConnectFailed || s == kStatusNotUsed) ++failedOrUnused;
  }
  if (usable == codes::kSlotCount) return kSummaryAllWorking;
  if (failedOrUnused == codes::kSlotCount - 1) return kSummaryOnlyOne;
  return kSummarySomeFailed;
}

void ComponentStatusList::applyUpdate(int n, int32_t newStatus) {
  if (!codes::validSlot(n)) return;
  const Slot c = static_cast<Slot>(n);
  if (c == Slot::Keyboard) return;
  if (c == Slot::Piggy && (*this)[c] == kStatusNotUsed) return;
  if (followsPiggy(c) && (*this)[Slot::Piggy] != kStatusNotUsed) {
    (*this)[c] = kStatusNotUsed;
    return;
  }
  (*this)[c] = newStatus;
}

}  // namespace vok::devices
