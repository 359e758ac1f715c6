/*
 * Checks the parsing of the setting, the matching of senders and the rationing of log lines, with
 * no socket involved. Addresses are built in network order, as the listener would pass them, and
 * ticks are plain numbers, so hours pass without waiting. The drop counter is shared by the whole
 * process, so a test that reads it compares differences and not absolute values.
 */
#include "server/core/protocol/allowed_clients.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace vok::protocol {
namespace {

// A typo in a test address fails the test with the text itself instead of silently checking
// 0.0.0.0.
in_addr_t ip(const char* dotted) {
  in_addr a{};
  EXPECT_EQ(::inet_pton(AF_INET, dotted, &a), 1) << dotted;
  return a.s_addr;
}

TEST(AllowedClients, AddressesAndRangesServeTheirSendersOnly) {
  std::vector<std::string> invalid;
  const AllowedClients allowed =
      AllowedClients::fromEntries({"192.168.1.0/24", "10.0.0.5", "172.16.0.0/12"}, &invalid);
  EXPECT_TRUE(invalid.empty());
  EXPECT_FALSE(allowed.everyone());
  struct Case {
    const char* sender;
    bool served;
  };
  // The cases sit on the edges of the ranges: a /12 keeps the upper four bits of the second byte,
  // so 172.31 masks to 172.16 and is served, while 172.32 is the first address beyond.
  const Case cases[] = {{"192.168.1.0", true},    {"192.168.1.255", true}, {"192.168.2.1", false},
                        {"10.0.0.5", true},       {"10.0.0.6", false},     {"172.16.0.1", true},
                        {"172.31.255.255", true}, {"172.32.0.0", false},   {"127.0.0.1", false}};
  for (const Case& c : cases) EXPECT_EQ(allowed.allows(ip(c.sender)), c.served) << c.sender;
}

TEST(AllowedClients, AnEmptySettingServesEveryoneAndAWholeRangeToo) {
  const AllowedClients empty = AllowedClients::fromEntries({}, nullptr);
  EXPECT_TRUE(empty.everyone());
  EXPECT_TRUE(empty.allows(ip("203.0.113.9")));
  // A /0 has mask 0, so any sender masks to network 0 and matches; everyone() stays false because
  // the list is not empty.
  const AllowedClients all = AllowedClients::fromEntries({"0.0.0.0/0"}, nullptr);
  EXPECT_FALSE(all.everyone());
  EXPECT_TRUE(all.allows(ip("203.0.113.9")));
  // A host range: the address only, whatever host bits the entry carries.
  const AllowedClients one = AllowedClients::fromEntries({"127.0.0.1/32"}, nullptr);
  EXPECT_TRUE(one.allows(ip("127.0.0.1")));
  EXPECT_FALSE(one.allows(ip("127.0.0.2")));
  EXPECT_TRUE(AllowedClients::fromEntries({"10.1.2.3/8"}, nullptr).allows(ip("10.200.0.1")));
}

TEST(AllowedClients, AMistypedEntryServesNobody) {
  std::vector<std::string> invalid;
  const AllowedClients allowed = AllowedClients::fromEntries(
      {"192.168.1.300", "10.0.0.5/33", "10.0.0.5/", "host.example", "10.0.0", "10.0.0.1/-1",
       "010.0.0.1", "10.0.0.7/24x", "127.0.0.2"},
      &invalid);
  EXPECT_EQ(invalid.size(), 8u);
  EXPECT_EQ(allowed.rangeCount(), 1u);
  EXPECT_TRUE(allowed.allows(ip("127.0.0.2")));
  EXPECT_FALSE(allowed.allows(ip("10.0.0.5")));
  // Nothing valid at all: nobody, not everyone.
  const AllowedClients none = AllowedClients::fromEntries({"tutti"}, nullptr);
  EXPECT_FALSE(none.everyone());
  EXPECT_FALSE(none.allows(ip("127.0.0.1")));
  EXPECT_FALSE(AllowedClients::nobody().allows(ip("127.0.0.1")));
}

TEST(RefusedSenders, EverySenderIsLoggedOnceAnHourAndEveryDropCounted) {
  RefusedSenders senders;
  const uint64_t before = refusedDatagrams().load();
  // 0xFFFFF000 lies 4096 ticks before the wrap, so the calls at t0 and t0 + 1000 come before it
  // and those near the full hour after it.
  const uint32_t t0 = 0xFFFFF000u;  // the tick count wraps in between
  EXPECT_EQ(senders.refused(ip("10.0.0.1"), t0), RefusedSenders::Log::Sender);
  EXPECT_EQ(senders.refused(ip("10.0.0.1"), t0 + 1000), RefusedSenders::Log::Nothing);
  EXPECT_EQ(senders.refused(ip("10.0.0.2"), t0 + 1000), RefusedSenders::Log::Sender);
  EXPECT_EQ(senders.refused(ip("10.0.0.1"), t0 + RefusedSenders::kLogIntervalMs - 1),
            RefusedSenders::Log::Nothing);
  EXPECT_EQ(senders.refused(ip("10.0.0.1"), t0 + RefusedSenders::kLogIntervalMs),
            RefusedSenders::Log::Sender);
  // Five calls, five drops: the ones answered Nothing count too.
  EXPECT_EQ(refusedDatagrams().load() - before, 5u);
}

TEST(RefusedSenders, AFloodOfForgedSendersWritesOneLineAnHour) {
  RefusedSenders senders;
  uint32_t logged = 0;
  uint32_t tooMany = 0;
  // 1524 different senders at one tick: the first 1024 fill the table, the next one gives TooMany
  // and the remaining 499 give Nothing.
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
