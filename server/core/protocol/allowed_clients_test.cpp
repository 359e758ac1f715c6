/*
 * Checks the log decisions and the drop count of RefusedSenders with ticks passed in by hand, so
 * no test waits for a clock.
 */
#include "server/core/protocol/allowed_clients.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace vok::protocol {
namespace {

in_addr_t ip(const char* dotted) {
  in_addr a{};
  EXPECT_EQ(::inet_pton(AF_INET, dotted, &a), 1) << dotted;
  return a.s_addr;
}

TEST(RefusedSenders, EverySenderIsLoggedOnceAnHourAndEveryDropCounted) {
  RefusedSenders senders;
  // The counter is shared by the whole process, so the test compares the difference, not the
  // total.
  const uint64_t before = refusedDatagrams().load();
  const uint32_t t0 = 0xFFFFF000u;  // the tick count wraps in between
  EXPECT_EQ(senders.refused(ip("10.0.0.1"), t0), RefusedSenders::Log::Sender);
  EXPECT_EQ(senders.refused(ip("10.0.0.1"), t0 + 1000), RefusedSenders::Log::Nothing);
  EXPECT_EQ(senders.refused(ip("10.0.0.2"), t0 + 1000), RefusedSenders::Log::Sender);
  // The silent drop at t0 + 1000 did not move the logged tick, so the hour still runs from t0: one
  // millisecond short is silent, the full hour logs again.
  EXPECT_EQ(senders.refused(ip("10.0.0.1"), t0 + RefusedSenders::kLogIntervalMs - 1),
            RefusedSenders::Log::Nothing);
  EXPECT_EQ(senders.refused(ip("10.0.0.1"), t0 + RefusedSenders::kLogIntervalMs),
            RefusedSenders::Log::Sender);
  EXPECT_EQ(refusedDatagrams().load() - before, 5u);
}

TEST(RefusedSenders, AFloodOfForgedSendersWritesOneLineAnHour) {
  RefusedSenders senders;
  uint32_t logged = 0;
  uint32_t tooMany = 0;
  // 1524 distinct addresses at one tick: the first 1024 fill the table, the 1025th gives TooMany
  // and the other 499 give Nothing.
  const uint32_t flood = static_cast<uint32_t>(RefusedSenders::kRemembered) + 500;
  for (uint32_t i = 0; i < flood; ++i) {
    const RefusedSenders::Log l = senders.refused(htonl(0x0B000000u + i), 10);
    logged += l == RefusedSenders::Log::Sender ? 1 : 0;
    tooMany += l == RefusedSenders::Log::TooMany ? 1 : 0;
  }
  EXPECT_EQ(logged, RefusedSenders::kRemembered);
  EXPECT_EQ(tooMany, 1u);
  // An hour on, the old senders are forgotten and new ones are written again.
  EXPECT_EQ(senders.refused(htonl(0x0C000001u), 10 + RefusedSenders::kLogIntervalMs),
            RefusedSenders::Log::Sender);
}

}  // namespace
}  // namespace vok::protocol
