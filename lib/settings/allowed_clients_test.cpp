// The list of AllowedClients: which senders its addresses and ranges serve, and which entries
// it takes.
#include "lib/settings/allowed_clients.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

namespace vok::config {
namespace {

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
  const Case cases[] = {{"192.168.1.0", true},    {"192.168.1.255", true}, {"192.168.2.1", false},
                        {"10.0.0.5", true},       {"10.0.0.6", false},     {"172.16.0.1", true},
                        {"172.31.255.255", true}, {"172.32.0.0", false},   {"127.0.0.1", false}};
  for (const Case& c : cases) EXPECT_EQ(allowed.allows(ip(c.sender)), c.served) << c.sender;
}

TEST(AllowedClients, AnEmptySettingServesEveryoneAndAWholeRangeToo) {
  const AllowedClients empty = AllowedClients::fromEntries({}, nullptr);
  EXPECT_TRUE(empty.everyone());
  EXPECT_TRUE(empty.allows(ip("203.0.113.9")));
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

TEST(AllowedClients, AnEntryIsAnAddressOrARangeAndNothingElse) {
  struct Case {
    const char* entry;
    bool valid;
  };
  const Case cases[] = {{"10.0.0.5", true},     {"192.168.1.0/24", true}, {"0.0.0.0/0", true},
                        {"10.0.0.5/32", true},  {"10.0.0.5/33", false},   {"10.0.0.5/", false},
                        {"10.0.0", false},      {"host.example", false},  {"010.0.0.1", false},
                        {" 10.0.0.5", false},   {"10.0.0.5,", false},     {"", false},
                        {"10.0.0.1/-1", false}, {"10.0.0.7/24x", false},  {"::1", false}};
  for (const Case& c : cases) EXPECT_EQ(isAllowedClientEntry(c.entry), c.valid) << c.entry;
}

}  // namespace
}  // namespace vok::config
