// RedoConnections, ReconnectControl and RedoBoxConnection against the scriptable test controls.
#include <gtest/gtest.h>

#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/text.h"
#include "server/exec/device_manager/integration_id.h"
#include "server/exec/device_manager/manager_test_support.h"

namespace vok::devices::testing {

using codes::Slot;
namespace {

using namespace vok::com;

// Checks how failed connections are redone and which answers count against the retry limit. Most
// tests open first, then clear the recorded calls and reconnect, so the counts cover the
// reconnection alone. When answers are scripted before the opening, it uses up the first one and
// the reconnection goes on with the next, because the control keeps its place in the list. The
// fixture reads the notices sent to the core window and prepares a stored identifier with a box
// that replies to it.
class ReconnectTest : public ManagerTest {
 protected:
  // The notices the core window received, as (control, working) pairs.
  std::vector<std::pair<int, int>> updates() {
    std::vector<std::pair<int, int>> out;
    for (const win::MSG& m : core_.take()) {
      EXPECT_EQ(m.message, core::VOK_TH_UPDATECONNECTION);
      out.emplace_back(static_cast<int>(m.wParam), static_cast<int>(m.lParam));
    }
    return out;
  }
  // Writes the identifier masked with 0x42 together with that mask, and has the box's event 300
  // fill answer_. A failed ASSERT leaves only this helper, not the test that called it.
  void storeIntegrationId(std::string_view id) {
    ASSERT_TRUE(reg::setValue(reg::Hive::LocalMachine, config::key::kMain,
                              reg::numberValue(config::name::kIntegrationMask, 0x42)));
    ASSERT_TRUE(
        reg::setValue(reg::Hive::LocalMachine, config::key::kZefira,
                      reg::Value{"SEND1374", reg::kBinary, applyIntegrationMask(id, 0x42)}));
    sinks_.setObserver([this](const RecordedEvent& e) {
      if (e.kind == SinkKind::Box && e.id == 300)
        text::copyCString(answer_, sizeof answer_, asText(e.args.at(0)).value_or(""));
    });
    script(0).directIoReply = "OK";
    deferThroughTimers(*rig_);
  }
};

TEST_F(ReconnectTest, AControlAnsweringAgainThenZeroIsReconnected) {
  // The opening takes the first -1. The reconnection gets the second, logged as retry 1, and then
  // 0, logged as retry 2 with its result code.
  script(5).devOpenAnswers = {-1, -1, 0};
  EXPECT_EQ(loadAndOpen(), 0);
  ASSERT_EQ(list_[5], kStatusConnectFailed);
  rig_->calls.clear();
  log_.clear();

  // RedoConnections returns 1 whatever the controls answer, so the statuses and notices below are
  // the real check.
  EXPECT_EQ(manager_.RedoConnections(list_), 1);
  EXPECT_EQ(list_[5], kStatusConnected);
  EXPECT_EQ(list_.summary(), kSummaryAllWorking);
  EXPECT_EQ(updates(), (std::vector<std::pair<int, int>>{{5, 1}}));
  const auto states = main_.take();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0].message, core::VOK_MW_COMPONENTS);
  // The notice carries the address of the list, not a copy, so the list must still exist when the
  // window handles it.
  EXPECT_EQ(states[0].wParam, reinterpret_cast<win::WPARAM>(&list_));

  const auto lines = log_.lines();
  const std::vector<std::string> expected = {"--> ReconnectControl() ...",
                                             "Open control connection. Invoke DevOpen start",
                                             "  >>Retry 1 failed", "  >>Retry 2, result code: 0"};
  for (const std::string& l : expected) EXPECT_TRUE(log_.has(l)) << l;
  // Each attempt closes, redoes the box port and opens again with the box.
  EXPECT_EQ(calls(5, "DEVCLOSE").size(), 2u);
  EXPECT_EQ(calls(5, "DEVCLOSE")[0].args.at(0).dispatchValue(), manager_.control(Slot::Box));
  EXPECT_EQ(calls(5, "DEVOPEN").size(), 2u);
  // Each of the two attempts sets CommOpen to false and then to true.
  EXPECT_EQ(calls(0, "COMMOPEN").size(), 4u);
  EXPECT_TRUE(calls(4, "DEVOPEN").empty()) << "only failed controls are redone";
}

TEST_F(ReconnectTest, AttemptsStopAtTheRetryLimit) {
  ASSERT_TRUE(config::setNumRetryCmd(1));
  script(8).devOpenAnswers = {1};
  EXPECT_EQ(loadAndOpen(), 0);
  rig_->calls.clear();
  EXPECT_EQ(manager_.ReconnectControl(8), 0);
  // The answer 1 counts as no answer and is repeated. With a limit of 1, the first attempt brings
  // the count to 1, which is not above it; the second brings it to 2 and ends the loop.
  EXPECT_EQ(calls(8, "DEVOPEN").size(), 2u);
  EXPECT_TRUE(log_.has("  >>Retry 2 failed"));
  EXPECT_EQ(updates(), (std::vector<std::pair<int, int>>{{8, 0}}));

  // Another answer than 0 ends the attempts but does not make the control work.
  script(8).devOpenAnswers = {7};
  rig_->calls.clear();
  EXPECT_EQ(manager_.ReconnectControl(8), 0);
  EXPECT_EQ(calls(8, "DEVOPEN").size(), 1u);
  EXPECT_TRUE(log_.has("  >>Retry 1, result code: 7"));
  EXPECT_EQ(updates(), (std::vector<std::pair<int, int>>{{8, 0}}));
}

TEST_F(ReconnectTest, AnIntegrationRequestIsAnsweredAndDoesNotCount) {
  storeIntegrationId("VOK1374");
  ASSERT_TRUE(config::setNumRetryCmd(0));
  ASSERT_EQ(loadAndOpen(), 1);
  // The opening above ran with an empty answer list, which does not advance the control's place,
  // so the reconnection starts at 95.
  script(7).devOpenAnswers = {95, 0};
  rig_->calls.clear();
  EXPECT_EQ(manager_.ReconnectControl(7), 1);
  EXPECT_EQ(calls(7, "DEVOPEN").size(), 2u) << "the 95 attempt is repeated even with no retries";
  EXPECT_EQ(asText(calls(0, "DIRECTIO").at(0).args.at(0)), "VOK1374");
  EXPECT_STREQ(answer_, "OK");
  EXPECT_TRUE(log_.has("Integration ID:"));
  EXPECT_TRUE(log_.has("VOK string sent to Box Control"));
  EXPECT_TRUE(log_.has("Wait for BOX response: ********"));
  for (const std::string& line : log_.lines())
    EXPECT_EQ(line.find("VOK1374"), std::string::npos) << "the identifier is not logged: " << line;
}

TEST_F(ReconnectTest, ARegisterThatKeepsAskingForIntegrationIsBounded) {
  storeIntegrationId("VOK1374");
  ASSERT_TRUE(config::setNumRetryCmd(1));
  ASSERT_EQ(loadAndOpen(), 1);
  // The last answer of a list is repeated for good, so this control asks at every attempt.
  script(7).devOpenAnswers = {95};
  rig_->calls.clear();
  EXPECT_EQ(manager_.ReconnectControl(7), 0);
  // NumRetryCmd + 1 answers of 95 are free, then they count like other attempts.
  EXPECT_EQ(calls(7, "DEVOPEN").size(), 4u);
  // With a limit of 1, the answers 1 and 2 are free, the third counts 1 and the fourth counts 2,
  // which ends the loop. The exchange comes before the counting, so the fourth answer gets one
  // too.
  EXPECT_EQ(calls(0, "DIRECTIO").size(), 4u);
  EXPECT_EQ(updates(), (std::vector<std::pair<int, int>>{{7, 0}}));
}

TEST_F(ReconnectTest, MissingControlsAndFailedClosesEndAtOnce) {
  ASSERT_TRUE(config::setUseCtrl(7, false));
  ASSERT_EQ(loadAndOpen(), 1);
  EXPECT_EQ(manager_.ReconnectControl(7), codes::kControlMissing);
  // The box cannot be reconnected this way: slot 0 is treated as missing although the box is
  // loaded.
  EXPECT_EQ(manager_.ReconnectControl(0), codes::kControlMissing);
  EXPECT_EQ(manager_.ReconnectControl(16), codes::kControlMissing);

  script(3).failing = {"DevClose"};
  EXPECT_EQ(manager_.ReconnectControl(3), 0);
  EXPECT_TRUE(log_.has("--> ReconnectControl() Invoke() for DevClose failure!"));
  // A failed first close returns before any attempt is made, and so before the notice is posted.
  EXPECT_TRUE(updates().empty());
}

TEST_F(ReconnectTest, TheBadgeReaderGetsItsPortAndNoArgument) {
  script(6).devOpenAnswers = {-1, 0};
  EXPECT_EQ(loadAndOpen(), 0);
  rig_->calls.clear();
  log_.clear();
  EXPECT_EQ(manager_.ReconnectControl(6), 1);
  EXPECT_TRUE(calls(6, "DEVOPEN").at(0).args.empty());
  // The port is written before every DevOpen, and a single attempt was enough here.
  EXPECT_EQ(calls(6, "COMMPORT").size(), 1u);
  EXPECT_TRUE(log_.has("Set Badge port open 3 SUCCESSFUL"));
}

TEST_F(ReconnectTest, ThePiggyBackTakesOverTheDrawerWhenTheUpdateArrives) {
  script(1).devOpenAnswers = {-1, 0};
  script(13).devOpenAnswers = {-1, 0};
  EXPECT_EQ(loadAndOpen(), 0);
  ASSERT_EQ(list_[Slot::Piggy], kStatusConnected);
  EXPECT_EQ(manager_.RedoConnections(list_), 1);
  // RedoConnections marks a reconnected control as connected directly; the rule about the
  // piggy-back applies only in applyUpdate.
  EXPECT_EQ(list_[Slot::Drawer], kStatusConnected);
  EXPECT_EQ(list_[Slot::Keyboard], kStatusConnected);
  // The core window applies the notices as they come.
  for (const auto& [n, working] : updates())
    list_.applyUpdate(n, working ? kStatusConnected : kStatusConnectFailed);
  // With the piggy-back connected, the drawer's notice turns it to not used, while the keyboard's
  // notice leaves it connected.
  EXPECT_EQ(list_[Slot::Drawer], kStatusNotUsed);
  EXPECT_EQ(list_[Slot::Keyboard], kStatusConnected);
}

}  // namespace
}  // namespace vok::devices::testing
