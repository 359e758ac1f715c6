// The device control manager driving the simulated register, loaded through HKCR.
#include <gtest/gtest.h>

#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/text.h"
#include "server/exec/device_manager/integration_id.h"
#include "server/exec/device_manager/sim_test_support.h"

namespace vok::devices::testing {

using codes::Slot;
namespace {

using namespace vok::com;

// The plain path with nothing switched off and no fault set: each slot must hold a control after
// loading and stand at 100 after opening.
TEST_F(SimTest, AllSixteenControlsLoadAndConnect) {
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  for (int n = 0; n < codes::kSlotCount; ++n)
    EXPECT_NE(manager_.control(n), nullptr) << simProgId(n);
  EXPECT_EQ(manager_.OpenConnections(list_), 1);
  for (int n = 0; n < codes::kSlotCount; ++n) EXPECT_EQ(list_[n], kStatusConnected) << simProgId(n);
  EXPECT_EQ(list_.summary(), kSummaryAllWorking);
  // Loading and opening must also have attached an event sink of every kind, not just connected
  // the controls.
  for (const SinkKindInfo& k : kSinkKinds) EXPECT_TRUE(sinks_.connected(k.kind)) << k.logName;
  EXPECT_TRUE(log_.has(" >> Control \"VokSim.Drawer\" open connection SUCCESS (0)"));
  EXPECT_TRUE(log_.has("CommOpen(TRUE) set whit success"));
}

TEST_F(SimTest, UnusedUnknownAndMissingBoxControls) {
  ASSERT_TRUE(config::setUseCtrl(7, false));
  // Two ways to end up not used: control 7 is switched off in the settings, control 8 names a
  // ProgID that nobody registered. Neither stops the loading.
  ASSERT_TRUE(config::setCtrlProgId(8, "VokSim.Nessuno"));
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  EXPECT_EQ(list_[7], kStatusNotUsed);
  EXPECT_EQ(list_[8], kStatusNotUsed) << "a ProgID that is not registered: not used";
  EXPECT_NE(manager_.control(9), nullptr) << "loading goes on";
  // Still 1, because a control not used counts as usable; opening skips it and leaves its 102
  // alone.
  EXPECT_EQ(manager_.OpenConnections(list_), 1);
  EXPECT_EQ(list_[8], kStatusNotUsed);
  EXPECT_EQ(list_.summary(), kSummaryAllWorking);
  EXPECT_TRUE(log_.has(" >> Control \"VokSim.Nessuno\" skip open connection"));

  // The same kind of unknown ProgID that was tolerated for control 8 is an error for control 0,
  // since the other controls are reached through the box.
  ASSERT_TRUE(config::setCtrlProgId(0, "VokSim.NessunBox"));
  EXPECT_EQ(manager_.LoadControls(list_), codes::kNoBox);
}

TEST_F(SimTest, TheBoxPortFollowsTheSettings) {
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  EXPECT_EQ(manager_.OpenConnections(list_), 1);
  EXPECT_EQ(asInt32(boxProperty("CommPort")), 4);
  EXPECT_EQ(asText(boxProperty("CommSettings")), "9600,n,8,1");

  // For a USB box the selected device name is also the name of the registry value under the USB
  // key: "Registratore" leads to "0x0E5A", which is then expected in CommSettings in place of the
  // serial line settings.
  ASSERT_TRUE(config::setUseUsb(1));
  ASSERT_TRUE(config::setUsbDevSel("Registratore"));
  ASSERT_TRUE(reg::setValue(reg::Hive::LocalMachine, config::key::kUsbPid,
                            reg::textValue("Registratore", "0x0E5A")));
  // The controls are not loaded again, so this passes only if opening reads the port settings
  // afresh each time.
  EXPECT_EQ(manager_.OpenConnections(list_), 1);
  EXPECT_EQ(asInt32(boxProperty("CommPort")), 10);
  EXPECT_EQ(asText(boxProperty("CommSettings")), "0x0E5A");
}

TEST_F(SimTest, NoBadgePortReleasesTheBadgeReader) {
  // Port 0 stands for no badge reader: loading must leave its slot empty and its status at 102,
  // and opening must not change that.
  ASSERT_TRUE(config::setBadgeComm(0));
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  EXPECT_EQ(manager_.control(Slot::Badge), nullptr);
  EXPECT_EQ(list_[Slot::Badge], kStatusNotUsed);
  EXPECT_EQ(manager_.OpenConnections(list_), 1);
  EXPECT_EQ(list_[Slot::Badge], kStatusNotUsed);
  EXPECT_EQ(list_.summary(), kSummaryAllWorking);
}

TEST_F(SimTest, ARegisterThatDidNotAnswerIsReconnected) {
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  // This fault lasts until it is cleared, unlike the counted one in the next test, so the affected
  // controls stay at 101 after the opening.
  ASSERT_TRUE(simCommand({"fault", "noanswer"}));
  EXPECT_EQ(manager_.OpenConnections(list_), 0);
  for (int n : {3, 5, 8, 14}) EXPECT_EQ(list_[n], kStatusConnectFailed) << simProgId(n);
  ASSERT_TRUE(simCommand({"clear", "noanswer"}));
  // Emptied so that the retry line looked for below can only come from RedoConnections.
  log_.clear();
  EXPECT_EQ(manager_.RedoConnections(list_), 1);
  EXPECT_TRUE(log_.has("  >>Retry 1, result code: 0"));
  for (int n = 0; n < codes::kSlotCount; ++n) EXPECT_EQ(list_[n], kStatusConnected) << simProgId(n);
  EXPECT_EQ(list_.summary(), kSummaryAllWorking);
  // Four controls are reconnected, yet the main window gets a single notice for the whole pass;
  // the core window is told through separate update messages.
  EXPECT_EQ(main_.take().size(), 1u);
  EXPECT_FALSE(core_.take().empty());
}

TEST_F(SimTest, AnOpeningThatFailsOnceIsRetriedAndConnects) {
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  // The count 1 makes a single opening fail. The drawer is opened first, so it takes the failure
  // and controls 2 to 15 connect normally.
  ASSERT_TRUE(simCommand({"fault", "devopen", "1"}));
  EXPECT_EQ(manager_.OpenConnections(list_), 0);  // the first opening, the drawer's, fails
  EXPECT_TRUE(log_.has(" >> Control \"VokSim.Drawer\" open connection FAILED (-1)"));
  EXPECT_EQ(list_[Slot::Drawer], kStatusConnectFailed);
  for (int n = 2; n < codes::kSlotCount; ++n) EXPECT_EQ(list_[n], kStatusConnected) << simProgId(n);
  (void)core_.take();
  (void)main_.take();

  // The fault is set again so that the first attempt of the redo fails and the second succeeds.
  // Both windows were emptied just before, so the messages counted below belong to the redo alone.
  ASSERT_TRUE(simCommand({"fault", "devopen", "1"}));
  log_.clear();
  EXPECT_EQ(manager_.RedoConnections(list_), 1);
  EXPECT_EQ(list_[Slot::Drawer], kStatusConnected);
  EXPECT_EQ(list_.summary(), kSummaryAllWorking);
  // The lines of the two attempts, in their order (the box port's lines come between).
  const std::vector<std::string> expected = {
      "--> ReconnectControl() ...", "Open control connection. Invoke DevOpen start",
      "  >>Retry 1 failed", "Open control connection. Invoke DevOpen start",
      "  >>Retry 2, result code: 0"};
  const auto lines = log_.lines();
  // Each search starts after the previous match, so the expected lines must come in this order and
  // the repeated DevOpen line must really occur twice, while other lines may stand between them.
  auto at = lines.begin();
  for (const std::string& line : expected) {
    at = std::find(at, lines.end(), line);
    // Stops the test here, because stepping past the end iterator on the next line would be
    // undefined.
    ASSERT_NE(at, lines.end()) << line;
    ++at;
  }
  // A success must end the attempts.
  EXPECT_FALSE(log_.has("  >>Retry 3, result code: 0"));
  const auto updates = core_.take();
  // Only the drawer was at 101, and its failed first attempt must not post a notice of its own:
  // one message comes, with lParam 1 for the final success.
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].message, core::VOK_TH_UPDATECONNECTION);
  EXPECT_EQ(updates[0].wParam, static_cast<win::WPARAM>(Slot::Drawer));
  EXPECT_EQ(updates[0].lParam, 1);
  EXPECT_EQ(main_.take().size(), 1u);
}

TEST_F(SimTest, AnIntegrationRequestIsAnsweredAndTheConnectionsRedone) {
  ASSERT_TRUE(reg::setValue(reg::Hive::LocalMachine, config::key::kMain,
                            reg::numberValue(config::name::kIntegrationMask, 0x37)));
  // The value is stored masked with the same 0x37 just written as IntegrationMask. The mask and
  // the plain text must agree with what the simulator is told to expect below, or the exchange
  // would not match.
  ASSERT_TRUE(reg::setValue(
      reg::Hive::LocalMachine, config::key::kZefira,
      reg::Value{"SEND1374", reg::kBinary, applyIntegrationMask("INT-1374-77", 0x37)}));
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  ASSERT_TRUE(simCommand({"fault", "integration", "INT-1374-77"}));
  // The 1 is the result of the second opening; the first one ended with 95 at the drawer, as the
  // log line below shows.
  EXPECT_EQ(manager_.OpenConnectionsWithIntegration(list_, true), 1);
  EXPECT_TRUE(log_.has(" >> Control \"VokSim.Drawer\" open connection FAILED (95)"));
  // The exchange empties this buffer before waiting, so the text must have arrived during the
  // wait.
  EXPECT_STREQ(answer_, "OK INTEGRAZIONE");
  EXPECT_EQ(list_[Slot::Drawer], kStatusConnected);
  EXPECT_EQ(list_.summary(), kSummaryAllWorking);
}

TEST_F(SimTest, TheWorkingModeIsLogged) {
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  // The mode is not asked for explicitly, so the line must be logged by the opening itself.
  EXPECT_EQ(manager_.OpenConnections(list_), 1);
  const auto lines = log_.lines();
  // Either mode is accepted; what counts is that the logged line agrees with workingMode(). The
  // accented letter makes the encoding matter, hence the conversion before comparing.
  const std::string modeLine =
      text::ansi(manager_.workingMode() == kModeFiscal ? "Modalità di lavoro ECR: fiscale."
                                                       : "Modalità di lavoro ECR: gestionale.");
  const auto at = std::find(lines.begin(), lines.end(), modeLine);
  ASSERT_NE(at, lines.end());
  EXPECT_EQ(*(at - 1), "=============================");
  EXPECT_EQ(*(at + 1), "=============================");
}

TEST_F(SimTest, AZefRegisterTurnsKeyEventsOff) {
  // Turned on first, so that the off state found below can only come from loading with this
  // register type.
  ASSERT_TRUE(config::setKeyEvent(true));
  ASSERT_TRUE(config::setEcrType("CRF ZEF"));
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  // Loading changes both places: the stored setting and the manager's own copy of the flags.
  EXPECT_EQ(config::readFlagText(config::setting::kKeyEvent), "NO");
  EXPECT_FALSE(manager_.eventFlags().key);
}

}  // namespace
}  // namespace vok::devices::testing
