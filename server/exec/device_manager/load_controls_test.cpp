// LoadControls against the scriptable test controls.
#include <gtest/gtest.h>

#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "server/exec/device_manager/manager_test_support.h"

namespace vok::devices::testing {

using codes::Slot;
namespace {

using namespace vok::com;

// The fixture turns the event flags on and gives each event control its event interface, so every
// kind must connect and every slot must load.
TEST_F(ManagerTest, LoadsEverySlotAndAttachesTheSinksOfEnabledEvents) {
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  for (int n = 0; n < codes::kSlotCount; ++n) {
    EXPECT_NE(manager_.control(n), nullptr) << n;
    EXPECT_TRUE(log_.has(" >> Load ocx controls[" + std::to_string(n) + "] success")) << n;
  }
  for (const SinkKindInfo& k : kSinkKinds) EXPECT_TRUE(sinks_.connected(k.kind)) << k.logName;
  EXPECT_TRUE(log_.has("   >> Load sink object for Box event: success"));
  EXPECT_TRUE(log_.has(" >> Load sink object for Key event: sucess"));
  EXPECT_TRUE(log_.has("   >> Load sink object for Kbd event: success"));

  // The fiscal printer takes the fiscal time-out.
  const Variant timeOut = property(3, "TIMEOUT");
  ASSERT_EQ(timeOut.vt(), VT_I4);
  EXPECT_EQ(timeOut.i4Value(), 6000);

  // A sink reaches the control's events.
  ASSERT_EQ(rig_->fire(progIdOf(2), sinkKindInfo(SinkKind::Key).eventIid, 1, {Variant::i2(4)}), 1u);
  ASSERT_EQ(sinks_.events().size(), 1u);
  EXPECT_EQ(sinks_.events()[0].kind, SinkKind::Key);
  EXPECT_EQ(asInt32(sinks_.events()[0].args[0]), 4);
}

TEST_F(ManagerTest, EventsSwitchedOffAttachNoSinkAndAMissingPointFails) {
  // Replaces the flags the fixture set. This and the cleared script must come before LoadControls,
  // which does the connecting.
  manager_.setEventFlags(EventFlags{});
  script(0).events.clear();  // the box offers no event interface
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  // attempts() holds failed connections too, so this shows that connect was not even called for
  // these kinds.
  for (SinkKind off :
       {SinkKind::Key, SinkKind::Badge, SinkKind::Piggy, SinkKind::Brc, SinkKind::Kbd})
    for (const auto& a : sinks_.attempts()) EXPECT_NE(a.kind, off);
  EXPECT_TRUE(log_.has("   >> Load sink object for Box event: failed"));
  EXPECT_TRUE(sinks_.connected(SinkKind::Fiscal));
  EXPECT_TRUE(sinks_.connected(SinkKind::Rct));
  EXPECT_TRUE(sinks_.connected(SinkKind::Ccr));
}

// Four slots stay empty for four reasons: 7 is switched off, 8 has an unregistered ProgID, 10
// creates an object without IDispatch, and 4 is registered to a library file that does not exist.
// Only 10 and 4 end as kStatusCreateFailed; 7 and 8 count as not used, and LoadControls still
// returns kOk.
TEST_F(ManagerTest, UnusedUnknownAndNonDispatchControlsAreReportedAndLoadingGoesOn) {
  ASSERT_TRUE(config::setUseCtrl(7, false));
  ASSERT_TRUE(config::setCtrlProgId(8, "Nessuno.Controllo"));
  ASSERT_TRUE(config::setCtrlProgId(10, testrig::kNoDispatchProgId));
  registerClass("DevmgrTest.NoLibrary", "0DE11000-0000-4000-8000-0000000000FF",
                registry_.dir() + "/missing.so");
  ASSERT_TRUE(config::setCtrlProgId(4, "DevmgrTest.NoLibrary"));

  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  EXPECT_EQ(list_[7], kStatusNotUsed);
  EXPECT_TRUE(log_.has(" >>Controls[7] not used, will be unload"));
  EXPECT_EQ(list_[8], kStatusNotUsed) << "a ProgID that is not registered: not used";
  EXPECT_TRUE(log_.has(">> Error to get CLSID for control[8]"));
  EXPECT_TRUE(log_.has("   >> control[8] will not used"));
  EXPECT_TRUE(log_.has(" >> WARNING: controls[8] not used, will be unload"));
  EXPECT_EQ(list_[10], kStatusCreateFailed);
  EXPECT_TRUE(log_.has(">> Error to get IDispatch interface for control[10]"));
  EXPECT_EQ(list_[4], kStatusCreateFailed);
  EXPECT_TRUE(log_.has(">> Error to get IUnknown interface for control[4]. errCode: 800401f8"));
  for (int n : {4, 7, 8, 10}) EXPECT_EQ(manager_.control(n), nullptr) << n;
  for (int n : {9, 11, 15}) EXPECT_NE(manager_.control(n), nullptr) << n;
}

// An unregistered ProgID leaves slot 8 merely unused in the test above; for slot 0 it is a
// creation failure and ends the load before slot 1.
TEST_F(ManagerTest, AMissingBoxStopsTheLoading) {
  ASSERT_TRUE(config::setCtrlProgId(0, "Nessuno.Box"));
  EXPECT_EQ(manager_.LoadControls(list_), codes::kNoBox);
  EXPECT_EQ(list_[0], kStatusCreateFailed);
  EXPECT_TRUE(log_.has(" >> Load ocx controls[0] failed"));
  EXPECT_EQ(manager_.control(1), nullptr) << "nothing after the box is created";
  EXPECT_EQ(list_.summary(), kSummaryNoBox);
}

// Port 0 overrides the fixture's port 3. The reader is created, then released by setUpControl
// before attachSink.
TEST_F(ManagerTest, ABadgeReaderWithoutPortIsReleased) {
  ASSERT_TRUE(config::setBadgeComm(0));
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  EXPECT_EQ(manager_.control(Slot::Badge), nullptr);
  EXPECT_EQ(list_[Slot::Badge], kStatusNotUsed);
  EXPECT_FALSE(manager_.eventFlags().badge);
  EXPECT_FALSE(sinks_.connected(SinkKind::Badge));
  EXPECT_TRUE(log_.has(" >> WARNING: controls[6] not used, will be unload"));
  // Checked before OpenConnections, so it covers the loading alone: the rig recorded no call to
  // the released control.
  for (const testrig::Call& c : rig_->calls) EXPECT_NE(c.progId, progIdOf(6)) << c.member;

  // The empty slot makes openControl log the skip and keep the status at not used, which summary()
  // does not hold against the other controls.
  EXPECT_EQ(manager_.OpenConnections(list_), 1) << "a reader not used does not fail the opening";
  EXPECT_EQ(list_[Slot::Badge], kStatusNotUsed);
  EXPECT_TRUE(log_.has(" >> Control \"DevmgrTest.Ctrl6\" skip open connection"));
}

TEST_F(ManagerTest, AZefRegisterSwitchesKeyEventsOffForTheNextStart) {
  ASSERT_TRUE(config::setKeyEvent(true));
  // Lower case still matches kZefType, so the setting and the manager's flag are both switched
  // off.
  ASSERT_TRUE(config::setEcrType("crf zef"));
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  EXPECT_EQ(config::readFlagText(config::setting::kKeyEvent), "NO");
  EXPECT_FALSE(manager_.eventFlags().key);
  EXPECT_TRUE(sinks_.connected(SinkKind::Key)) << "the sink of this run stays";
  EXPECT_NE(manager_.control(Slot::KeySwitch), nullptr);

  // Other types keep the setting.
  ASSERT_TRUE(config::setKeyEvent(true));
  // The first load left the setting at NO, so it was turned on again above. The type must match as
  // a whole; with the suffix 2 LoadControls leaves the setting alone.
  ASSERT_TRUE(config::setEcrType("CRF ZEF 2"));
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  EXPECT_TRUE(config::keyEvent());
}

TEST_F(ManagerTest, DisplaysDiscardTheirRepliesWhenAsked) {
  // Only the customer display, slot 4, is asked to; the operator display, slot 5, has its own
  // setting and must stay without a CallMethod write.
  ASSERT_TRUE(config::setDiscartDsyResponse(true));
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  EXPECT_EQ(asInt32(property(4, "CALLMETHOD")), 2);
  EXPECT_TRUE(property(5, "CALLMETHOD").isEmpty());
  EXPECT_TRUE(log_.has("   >> Set CallMethod to DiscartResult"));
}

TEST_F(ManagerTest, SettingsGiveTheFlagsAndTimeOutsHaveTheirFloors) {
  ASSERT_TRUE(config::setKeyEvent(true));
  ASSERT_TRUE(config::setKbdEvent(false));
  ASSERT_TRUE(config::setBadgeEvent(true));
  ASSERT_TRUE(config::setBarCodeEvent(false));
  ASSERT_TRUE(config::setPiggyEvent(true));
  ASSERT_TRUE(config::setBadgeAsyncMode(false));
  ASSERT_TRUE(config::setBrcAsyncMode(true));
  // The mixed values show that each flag follows its own setting: badge events are on while badge
  // async is off, and barcode is the other way round.
  const EventFlags f = EventFlags::fromSettings();
  EXPECT_TRUE(f.key);
  EXPECT_FALSE(f.kbd);
  EXPECT_TRUE(f.badge);
  EXPECT_FALSE(f.barcode);
  EXPECT_TRUE(f.piggy);
  EXPECT_FALSE(f.badgeAsync);
  EXPECT_TRUE(f.brcAsync);

  EXPECT_EQ(manager_.generalTimeout(), 3000u);
  EXPECT_EQ(manager_.fiscalTimeout(), 6000u);
  // Both values lie below their floors, 3000 and 6000, so neither getter changes.
  manager_.setTimeouts(1000, 1000);
  EXPECT_EQ(manager_.generalTimeout(), 3000u);
  EXPECT_EQ(manager_.fiscalTimeout(), 6000u);
  // The first argument is the fiscal time-out, the second the general one: 9000 and 4500 both
  // exceed their floors and are kept.
  manager_.setTimeouts(9000, 4500);
  EXPECT_EQ(manager_.generalTimeout(), 4500u);
  EXPECT_EQ(manager_.fiscalTimeout(), 9000u);
  // The printer receives its time-out during LoadControls, so setTimeouts has to come first.
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  EXPECT_EQ(asInt32(property(3, "TIMEOUT")), 9000);
}

}  // namespace
}  // namespace vok::devices::testing
