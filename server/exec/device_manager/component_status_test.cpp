/*
 * Checks the summary codes and the update rule of the status list on lists built in memory,
 * without any device control. Each list starts from one base status with a few entries replaced,
 * and the expected results are written as plain numbers rather than taken from the constants.
 */
#include "server/exec/device_manager/component_status.h"

#include <gtest/gtest.h>

#include <vector>

namespace vok::devices {
namespace {

struct Override {
  int control;
  int32_t status;
};

ComponentStatusList listOf(int32_t base, std::vector<Override> changes) {
  ComponentStatusList list;
  list.status.fill(base);
  for (const Override& o : changes) list[o.control] = o.status;
  return list;
}

TEST(ComponentStatus, SummaryFollowsTheStartUpReportRule) {
  struct Case {
    const char* what;
    ComponentStatusList list;
    int32_t summary;
  };
  // The case with the box at 103 and the rest at 101 also has fifteen failures, which alone would
  // give 1; expecting 3 proves that the box is looked at before the tallies.
  const std::vector<Case> cases = {
      {"all connected", listOf(100, {}), 0},
      {"connected or not used", listOf(100, {{3, 102}, {9, 102}}), 0},
      {"box not creatable wins", listOf(100, {{0, 103}}), 3},
      {"box not creatable, rest failed", listOf(101, {{0, 103}}), 3},
      {"only the box works", listOf(102, {{0, 100}, {5, 101}}), 1},
      {"fifteen failed or unused", listOf(101, {{7, 100}}), 1},
      {"one failure among many", listOf(100, {{4, 101}}), 2},
      {"a creation failure elsewhere", listOf(100, {{8, 103}}), 2},
  };
  for (const Case& c : cases) EXPECT_EQ(c.list.summary(), c.summary) << c.what;
}

TEST(ComponentStatus, UpdatesOfDisplayDrawerAndKeyFollowThePiggyBack) {
  for (int n : {1, 2, 4}) {
    // The base 101 differs from both possible results, 100 and 102, so an update that did nothing
    // would fail either check.
    ComponentStatusList list = listOf(101, {{9, 102}});
    list.applyUpdate(n, 100);
    EXPECT_EQ(list[n], 100) << n << " without piggy-back takes the value";

    list = listOf(101, {{9, 100}});
    list.applyUpdate(n, 100);
    EXPECT_EQ(list[n], 102) << n << " with a piggy-back becomes not used";
  }
  // The operator display does not depend on the piggy-back unit.
  ComponentStatusList list = listOf(101, {{9, 100}});
  list.applyUpdate(5, 100);
  EXPECT_EQ(list[5], 100);
}

TEST(ComponentStatus, PiggyBackOnceUnusedAndKeyboardAreNeverUpdated) {
  ComponentStatusList list = listOf(101, {{9, 102}, {13, 101}});
  list.applyUpdate(9, 100);
  list.applyUpdate(13, 100);
  EXPECT_EQ(list[9], 102);
  EXPECT_EQ(list[13], 101);

  // Written straight into the list, because applyUpdate would refuse to move the piggy-back unit
  // away from 102.
  list[9] = 101;
  list.applyUpdate(9, 100);
  EXPECT_EQ(list[9], 100);

  list.applyUpdate(-1, 100);
  list.applyUpdate(16, 100);  // out of range: nothing happens
}

}  // namespace
}  // namespace vok::devices
