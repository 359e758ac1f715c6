// The component status list: one status per control number (100 connected, 101 connection
// failed, 102 not used, 103 creation failed), its summary for the start-up report, and the rule
// by which a reconnection's outcome updates it.
//
// Thread: core only (the list belongs to the core window, which lends it to the manager).
#pragma once

#include <array>
#include <cstdint>

#include "lib/codes/control_slots.h"
#include "server/exec/device_manager/control_table.h"

namespace vok::devices {

// Summary of the list: 0 all usable, 1 every control but one missing or failed, 2 some failed,
// 3 the connection box could not be created.
inline constexpr int32_t kSummaryAllWorking = 0;
inline constexpr int32_t kSummaryOnlyOne = 1;
inline constexpr int32_t kSummarySomeFailed = 2;
inline constexpr int32_t kSummaryNoBox = 3;

struct ComponentStatusList {
  std::array<int32_t, codes::kSlotCount> status{};

  ComponentStatusList() { status.fill(kStatusNotUsed); }

  int32_t& operator[](int n) { return status[static_cast<size_t>(n)]; }
  int32_t operator[](int n) const { return status[static_cast<size_t>(n)]; }
  int32_t& operator[](codes::Slot c) { return (*this)[codes::slotNumber(c)]; }
  int32_t operator[](codes::Slot c) const { return (*this)[codes::slotNumber(c)]; }

  // 3 when control 0 is 103; else 0 when every status is 100 or 102; else 1 when the statuses
  // 101 and 102 together number 15; else 2.
  int32_t summary() const;

  // The status a reconnection's outcome gives control n. The customer display, the cash drawer
  // and the key switch take it only while the piggy-back unit is not used (102), otherwise
  // they become 102; the piggy-back unit, once 102, keeps it; the keyboard is never changed.
  // Invalid numbers change nothing.
  void applyUpdate(int n, int32_t newStatus);
};

}  // namespace vok::devices
