// Device events injected into the simulated register reach a local and a network client; a
// work session that times out is ended with KILL-SESSION, unless a job is running.
#include <gtest/gtest.h>

#include <string>

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "tests/e2e/e2e_test_support.h"

namespace vok::e2e {
namespace {

using namespace vok::core;

class EventsTest : public TwoClientsTest {
 protected:
  void configure() override {
    // The drawer's events come from the piggy-back unit.
    config::write(config::setting::useCtrl(9), true);
    config::setPiggyEvent(true);
  }
};

TEST_F(EventsTest, EveryEventReachesBothClientsInTheirForms) {
  struct Case {
    std::vector<std::string> simctl;
    uintptr_t dwData;
    std::string keyword;
    std::string text;
  };
  const Case cases[] = {
      {{"key", "2"}, VOK_KEYEVENT, "KEYEVENT", "2"},
      {{"scan", "8001234567890"}, VOK_BARCODEEVENT, "BARCODEEVENT", "8001234567890"},
      {{"swipe", "T1", "T2", "T3"}, VOK_BADGEEVENT, "BADGEEVENT", ""},
      {{"drawer", "1", "open"}, VOK_DRAWEREVENT, "DRAWEREVENT", ""},
      {{"keyboard", "F5"}, VOK_KBDEVENT, "KBDEVENT", "F5"},
      {{"fault", "paper"}, VOK_FISCALEVENT, "FISCALEVENT", "FINE CARTA"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(inst.simctl(c.simctl), 0) << c.keyword;
    const std::optional<Notice> got = local.waitForCopyData(c.dwData, 10000);
    ASSERT_TRUE(got) << c.keyword;
    const std::optional<std::string> datagram = net->waitFor("<" + c.keyword + ">", 10000);
    ASSERT_TRUE(datagram) << c.keyword;
    EXPECT_EQ(*datagram, "<" + c.keyword + ">" + got->text);
    if (!c.text.empty()) {
      EXPECT_EQ(got->text, c.text);
    }
  }
  inst.simctl({"clear"});
}

class SessionTimeOutTest : public EventsTest {
 protected:
  void configure() override {
    config::setTimeOutWorkSession(1000);
    config::setEnableTimeOutSession(true);
  }
};

TEST_F(SessionTimeOutTest, ExtendedWhileAJobRunsThenKillSessionFreesTheLock) {
  const int32_t lockId = numberOf(net->ask("<LOCK>", "<LOCKSTS>").value_or(""));
  ASSERT_GT(lockId, 0);
  // A command that outlasts the first tick of the session timer (20 s after the lock).
  ASSERT_EQ(inst.simctl({"latency", "23000", "GetStatus"}), 0);
  const int32_t job =
      numberOf(net->ask("<SENDCOMMAND>NOWAIT;GETFISSTATUS", "<COMMANDSTS>").value_or(""));
  ASSERT_GT(job, 0);
  const std::optional<std::string> end = net->waitFor("<ENDCOMMAND>", 40000);
  ASSERT_TRUE(end);
  // The first tick found the session in use: no KILL-SESSION, the lock is still there.
  EXPECT_FALSE(net->waitFor("<SERVEREVENT>KILL-SESSION", 0));
  ASSERT_EQ(inst.simctl({"clear", "latency"}), 0);
  EXPECT_EQ(net->ask("<LOCK>", "<LOCKSTS>").value_or(""), "<LOCKSTS>0");
  // The next tick finds it idle: the lock's client is told and the lock is free.
  EXPECT_TRUE(net->waitFor("<SERVEREVENT>KILL-SESSION", 30000));
  EXPECT_GT(numberOf(net->ask("<LOCK>", "<LOCKSTS>").value_or("")), 0);
  const std::string log = readText(inst.logFile());
  EXPECT_NE(log.find("Session timeout. Notify client"), std::string::npos);
}

}  // namespace
}  // namespace vok::e2e
