// OpenConnections, CloseConnections, CommOpen, the direct-I/O call, the integration exchange
// and the working mode against the scriptable test controls.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "lib/settings/config.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "server/exec/device_manager/integration_id.h"
#include "server/exec/device_manager/manager_test_support.h"

namespace vok::devices::testing {

using codes::Slot;
namespace {

using namespace vok::com;

// Drives the manager against scripted controls: a test changes settings or a control's script,
// loads and opens, then compares the status list, the calls the rig recorded and the log. Recorded
// member names are in capitals because the rig stores them so, while scripts may use mixed case. A
// control reads its script at each call, so a change after loading still takes effect. Its place
// in a list of answers belongs to the control object and starts again only with a newly loaded
// one.
TEST_F(ManagerTest, EveryControlConnectsWithItsOwnCall) {
  ASSERT_EQ(loadAndOpen(), 1);
  // Nothing here scripts an open answer; a control with an empty answer list returns 0 from
  // DevOpen and BoxDevOpen, which counts as connected.
  for (int n = 0; n < codes::kSlotCount; ++n) EXPECT_EQ(list_[n], kStatusConnected) << n;
  EXPECT_EQ(list_.summary(), kSummaryAllWorking);
  EXPECT_EQ(setups_.chipCards, 1);
  // A set-up that succeeds is also ended once; FailedOpeningsAndSetUpsGive101 expects no end after
  // one that fails.
  EXPECT_EQ(setups_.chipCardEnds, 1);
  EXPECT_EQ(setups_.topUps, 1);

  Dispatch* box = manager_.control(Slot::Box);
  // Left out are 0, the box itself, and 6, 9, 11 and 12, whose different calls are checked one by
  // one below.
  for (int n : {1, 2, 3, 4, 5, 7, 8, 10, 13, 14, 15}) {
    const auto opens = calls(n, "DEVOPEN");
    // Must be fatal, since opens[0] is read next and the list could be empty.
    ASSERT_EQ(opens.size(), 1u) << n;
    ASSERT_EQ(opens[0].args.size(), 1u) << n;
    EXPECT_EQ(opens[0].args[0].dispatchValue(), box) << n << " gets the box";
  }
  EXPECT_TRUE(calls(6, "DEVOPEN").at(0).args.empty()) << "the badge reader gets no argument";
  // An argument is still passed, holding a null dispatch pointer; that differs from the badge
  // reader's call, which has no arguments at all.
  ASSERT_EQ(calls(9, "DEVOPEN").at(0).args.size(), 1u);
  EXPECT_EQ(calls(9, "DEVOPEN")[0].args[0].dispatchValue(), nullptr)
      << "the piggy-back an empty one";
  EXPECT_EQ(calls(11, "BOXDEVOPEN").at(0).args[0].dispatchValue(), box);
  EXPECT_TRUE(calls(11, "DEVOPEN").empty());
  EXPECT_TRUE(calls(12, "DEVOPEN").empty()) << "the chip-card reader has its set-up instead";

  EXPECT_EQ(asInt32(property(6, "COMMPORT")), 3);
  EXPECT_TRUE(log_.has("Set Badge port open 3 SUCCESSFUL"));
  // Synchronous badge reader; the barcode scanner follows BrcAsyncMode (on here).
  EXPECT_EQ(asInt32(calls(6, "ASYNCMODE").at(0).args.at(0)), 0);
  EXPECT_EQ(asInt32(calls(10, "ASYNCMODE").at(0).args.at(0)), 1);
  EXPECT_TRUE(log_.has("AsyncMode (1) set successfully "));
  EXPECT_EQ(asBool(property(0, "COMMOPEN")), true);
  EXPECT_TRUE(log_.has("CommOpen(TRUE) set whit success"));
  EXPECT_TRUE(log_.has(" >> Control \"DevmgrTest.Ctrl8\" open connection SUCCESS (0)"));
}

TEST_F(ManagerTest, TheSerialPortIsTheLastDigitOfPrinterPortAndSlowRatesBecome9600) {
  struct Case {
    const char* port;
    uint32_t rate;
    int16_t commPort;
    const char* settings;
  };
  // Rates 1200 and 2400 both become 9600 while 4800 is kept, so the limit lies between 2400 and
  // 4800. COM10 expects port 1, the digit right after COM; the other rows have one digit only.
  for (const Case& c :
       {Case{"COM4", 2400, 4, "9600,n,8,1"}, Case{"COM4", 1200, 4, "9600,n,8,1"},
        Case{"COM10", 19200, 1, "19200,n,8,1"}, Case{"COM2", 4800, 2, "4800,n,8,1"}}) {
    ASSERT_TRUE(config::setPrinterPort(c.port));
    ASSERT_TRUE(config::setBaudeRate(c.rate));
    EXPECT_EQ(loadAndOpen(), 1) << c.port;
    EXPECT_EQ(asInt32(property(0, "COMMPORT")), c.commPort) << c.port;
    // Checked apart from the number because the property must be put as a 16-bit integer, which a
    // comparison of values would not show.
    EXPECT_EQ(property(0, "COMMPORT").vt(), VT_I2);
    EXPECT_EQ(asText(property(0, "COMMSETTINGS")), c.settings) << c.port;
    EXPECT_TRUE(log_.has("Set controls port open " + std::to_string(c.commPort) + " SUCCESSFUL"));
    EXPECT_TRUE(log_.has(std::string("Set comm configuration (") + c.settings + ") with success"));
  }
}

TEST_F(ManagerTest, AUsbBoxTakesPort10AndTheSelectedProductId) {
  ASSERT_TRUE(config::setUseUsb(1));
  ASSERT_TRUE(config::setUsbDevSel("Cassa USB"));
  // The product id is stored under a value named after the selected device, so this name must
  // equal the one given to setUsbDevSel.
  ASSERT_TRUE(reg::setValue(reg::Hive::LocalMachine, config::key::kUsbPid,
                            reg::textValue("Cassa USB", "PID_0A1F")));
  EXPECT_EQ(loadAndOpen(), 1);
  // USB replaces both serial properties: the port is 10 whatever the printer port says, and the
  // settings text carries the product id instead of a rate.
  EXPECT_EQ(asInt32(property(0, "COMMPORT")), 10);
  EXPECT_EQ(asText(property(0, "COMMSETTINGS")), "PID_0A1F");
  EXPECT_TRUE(log_.has("Set USB configuration (PID: PID_0A1F) with success"));
}

TEST_F(ManagerTest, ABoxWithoutPortPropertiesEndsTheOpening) {
  // A name listed as missing fails at the DISPID lookup, so the put never reaches the control.
  script(0).missing = {"CommPort"};
  EXPECT_EQ(loadAndOpen(), 0);
  EXPECT_EQ(list_[0], kStatusConnectFailed);
  EXPECT_TRUE(log_.has("Set controls port open 4 FAILED"));
  // The opening stopped at the box: slot 1, the next one, was not asked to open.
  EXPECT_TRUE(calls(1, "DEVOPEN").empty());

  // The assignment replaces the list, so CommPort can be found again and only the second property
  // fails.
  script(0).missing = {"CommSettings"};
  EXPECT_EQ(loadAndOpen(), 0);
  // Unlike a failed CommPort, a failed CommSettings leaves the box marked connected, although the
  // opening still returns 0 and goes no further.
  EXPECT_EQ(list_[0], kStatusConnected);
  EXPECT_TRUE(log_.has("Set comm configuration (9600,n,8,1) failed"));
  EXPECT_TRUE(calls(1, "DEVOPEN").empty());
}

TEST_F(ManagerTest, FailedOpeningsAndSetUpsGive101) {
  // Two kinds of failure: control 5 takes the call and answers -1, while control 7's call itself
  // ends with an exception. Both must give the same status but different log lines.
  script(5).devOpenAnswers = {-1};
  script(7).failing = {"DevOpen"};
  setups_.chipCardReady = false;
  setups_.topUpReady = false;
  EXPECT_EQ(loadAndOpen(), 0);
  EXPECT_EQ(list_[5], kStatusConnectFailed);
  EXPECT_EQ(list_[7], kStatusConnectFailed);
  // Slots 11 and 12 fail through their set-ups, not through a scripted answer. That 7 and 12 have
  // a result at all shows that the opening goes on after control 5 failed.
  EXPECT_EQ(list_[12], kStatusConnectFailed);
  EXPECT_EQ(list_[11], kStatusConnectFailed);
  EXPECT_EQ(setups_.chipCardEnds, 0);
  EXPECT_EQ(list_.summary(), kSummarySomeFailed);
  EXPECT_TRUE(log_.has(" >> Control \"DevmgrTest.Ctrl5\" open connection FAILED (-1)"));
  EXPECT_TRUE(log_.has("Invoke() error: DISP_E_EXCEPTION."));
}

TEST_F(ManagerTest, TheBadgeReaderIsSkippedWhenItsPortWentAway) {
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  // Changed between loading and opening on purpose: the reader is loaded with its port set, and
  // only the opening finds it gone. The skip is no failure, so the result stays 1.
  ASSERT_TRUE(config::setBadgeComm(0));
  EXPECT_EQ(manager_.OpenConnections(list_), 1);
  EXPECT_TRUE(log_.has(">> Controls \"DevmgrTest.Ctrl6\" skippend open connection"));
  EXPECT_TRUE(calls(6, "DEVOPEN").empty());
  EXPECT_EQ(list_[6], kStatusNotUsed);
}

TEST_F(ManagerTest, TheWorkingModeIsReadAndLogged) {
  struct Case {
    const char* preset;
    int32_t mode;
    const char* line;
  };
  // The first row shows that only the leading number of the text counts. The last shows that an
  // unknown number is kept as the mode, 7, and only its log line says so.
  for (const Case& c : {Case{"1 gestionale", 1, "Modalità di lavoro ECR: gestionale."},
                        Case{"0", 0, "Modalità di lavoro ECR: fiscale."},
                        Case{"2", 2, "Modalità di lavoro ECR: mista."},
                        Case{"7", 7, "Modalità di lavoro ECR: sconosciuta."}}) {
    script(14).preset = c.preset;
    log_.clear();
    EXPECT_EQ(loadAndOpen(), 1);
    EXPECT_EQ(manager_.workingMode(), c.mode);
    const auto lines = log_.lines();
    // The expected line contains a non-ASCII letter, so it is converted with text::ansi before it
    // is compared with the log.
    const auto at = std::find(lines.begin(), lines.end(), text::ansi(c.line));
    ASSERT_NE(at, lines.end()) << c.line;
    // Both neighbours must exist before at - 1 and at + 1 are read.
    ASSERT_TRUE(at != lines.begin() && at + 1 != lines.end());
    EXPECT_EQ(*(at - 1), "=============================");
    EXPECT_EQ(*(at + 1), "=============================");
  }
  const auto read = calls(14, "PRESET_READ_VALORINUMERICI").at(0);
  // The rig records arguments in the order of DispParams: index 0 is the reference that receives
  // the text, index 1 the number of the value to read.
  EXPECT_EQ(asInt32(read.args.at(1)), 362);

  script(14).devOpenAnswers = {0};
  // The last row left mode 7, so the 0 expected below shows that a failed read does not keep the
  // former mode. It does not fail the opening either.
  script(14).missing = {"Preset_Read_ValoriNumerici"};
  EXPECT_EQ(loadAndOpen(), 1);
  EXPECT_EQ(manager_.workingMode(), kModeFiscal) << "a failed read gives 0";
}

TEST_F(ManagerTest, CloseConnectionsClosesEveryLoadedControlButTheBox) {
  // A control switched off in the settings is not loaded, which gives the closing one slot to
  // skip.
  ASSERT_TRUE(config::setUseCtrl(7, false));
  ASSERT_EQ(loadAndOpen(), 1);
  EXPECT_EQ(manager_.CloseConnections(true), 1);
  EXPECT_EQ(asBool(property(0, "COMMOPEN")), false);
  EXPECT_TRUE(log_.has("CommOpen(FALSE) set whit success"));
  EXPECT_TRUE(calls(0, "DEVCLOSE").empty());
  EXPECT_TRUE(calls(11, "DEVCLOSE").empty());
  // Slot 11 is closed with BoxDevClose, the counterpart of the BoxDevOpen that opened it.
  EXPECT_TRUE(calls(11, "BOXDEVCLOSE").at(0).args.empty());
  // No argument here, whereas ReconnectControl passes the box to DevClose.
  EXPECT_TRUE(calls(3, "DEVCLOSE").at(0).args.empty());
  EXPECT_TRUE(log_.has(" >> Control \"DevmgrTest.Ctrl7\" skip close connection"));
  EXPECT_TRUE(log_.has("Close connection Control \"DevmgrTest.Ctrl3\" SUCCESS"));

  // Without the flag the port stays open.
  ASSERT_TRUE(manager_.SetCommOpen(true));
  // The port was set open again just before, because the first closing left false there; a true
  // afterwards therefore means that this closing did not touch it.
  EXPECT_EQ(manager_.CloseConnections(false), 1);
  EXPECT_EQ(asBool(property(0, "COMMOPEN")), true);
}

TEST_F(ManagerTest, CommOpenReportsAMissingOrRefusedMember) {
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  // With failing the name is found and the call refused; with missing, further down, the lookup
  // fails first. Each has its own log line.
  script(0).failing = {"CommOpen"};
  EXPECT_EQ(manager_.SetCommOpen(true), 0);
  EXPECT_TRUE(log_.has("-->SetCommOpen() Invoke CommOpen"));
  EXPECT_TRUE(log_.has("CommOpen(TRUE) failure"));
  script(0).missing = {"CommOpen"};
  EXPECT_EQ(manager_.SetCommOpen(false), 0);
  EXPECT_TRUE(log_.has("-->SetCommOpen() BoxControl->GetIDsOfNames failure"));
  EXPECT_EQ(manager_.OpenConnections(list_), 0) << "a box port that does not open ends the opening";
}

TEST_F(ManagerTest, DirectIoRetriesUntilTakenAndRefusesLongTexts) {
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  // -1 is the answer that means taken; 0 and 3 are both tried again, so the third try succeeds.
  script(0).directIoAnswers = {0, 3, -1};
  EXPECT_EQ(manager_.DirectIO("STATO"), 1);
  const auto sent = calls(0, "DIRECTIO");
  ASSERT_EQ(sent.size(), 3u) << "the first try and NumRetryCmd more";
  EXPECT_EQ(asText(sent[0].args.at(0)), "STATO");

  script(0).directIoAnswers = {0};
  EXPECT_EQ(manager_.DirectIO("STATO"), 0);
  // The calls were not cleared: three from before and three more, since a list of one answer
  // repeats it for every try.
  EXPECT_EQ(calls(0, "DIRECTIO").size(), 6u);

  rig_->calls.clear();
  script(0).directIoAnswers = {-1};
  EXPECT_EQ(manager_.DirectIO(std::string(129, 'x')), 0);
  EXPECT_TRUE(calls(0, "DIRECTIO").empty()) << "refused, not cut";
  // 128 characters is the longest text sent; 129 is refused before the box is called.
  EXPECT_EQ(manager_.DirectIO(std::string(128, 'x')), 1);
  log_.clear();
  script(0).missing = {"DirectIO"};
  EXPECT_EQ(manager_.DirectIO("STATO"), 0);
  EXPECT_TRUE(log_.lines().empty()) << "the direct-I/O call writes nothing to the log";
}

TEST_F(ManagerTest, TheIntegrationStringIsSentWhenTheDrawerAsksForIt) {
  ASSERT_TRUE(reg::setValue(reg::Hive::LocalMachine, config::key::kMain,
                            reg::numberValue(config::name::kIntegrationMask, 0x6B)));
  // Stored masked with the same 0x6B that is written as the mask above, so the manager can recover
  // the plain ID-1374-X checked below.
  ASSERT_TRUE(
      reg::setValue(reg::Hive::LocalMachine, config::key::kZefira,
                    reg::Value{"SEND1374", reg::kBinary, applyIntegrationMask("ID-1374-X", 0x6B)}));
  // The rig fires the reply to DirectIO as box event 300; the observer copies its text into
  // answer_.
  sinks_.setObserver([this](const RecordedEvent& e) {
    if (e.kind == SinkKind::Box && e.id == 300)
      text::copyCString(answer_, sizeof answer_, asText(e.args.at(0)).value_or(""));
  });
  script(0).directIoReply = "OK INTEGRAZIONE";
  deferThroughTimers(*rig_);
  script(1).devOpenAnswers = {95, 0};
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  // The plain opening only reports the request, as its result; the exchange needs
  // OpenConnectionsWithIntegration.
  EXPECT_EQ(manager_.OpenConnections(list_), codes::device::kIntegrationRequired);
  EXPECT_EQ(list_[1], kStatusConnectFailed);

  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);  // fresh controls, asking again
  rig_->calls.clear();
  EXPECT_EQ(manager_.OpenConnectionsWithIntegration(list_, true), 1);
  EXPECT_EQ(asText(calls(0, "DIRECTIO").at(0).args.at(0)), "ID-1374-X");
  EXPECT_STREQ(answer_, "OK INTEGRAZIONE");
  EXPECT_EQ(calls(1, "DEVCLOSE").size(), 1u) << "closed and opened again";
  // A new control starts its answers again: the first DevOpen gives 95, the identifier is sent,
  // the control is closed, and the second DevOpen gives 0.
  EXPECT_EQ(calls(1, "DEVOPEN").size(), 2u);
  EXPECT_EQ(list_[1], kStatusConnected);
}

TEST_F(ManagerTest, WaitingForTheBoxIsBoundedByTheGeneralTimeOut) {
  ASSERT_EQ(manager_.LoadControls(list_), codes::kOk);
  // An empty buffer means no answer yet, so it has to be emptied before the wait begins.
  std::strcpy(answer_, "");
  const uint32_t start = clock::tickCount();
  EXPECT_EQ(manager_.WaitForBoxResponse(answer_), 0);
  EXPECT_GE(clock::ticksSince(start), manager_.generalTimeout());
  EXPECT_TRUE(log_.has("WaitForBoxResponse() no answer from Box within 3000 ms"));

  // An answer that arrives while waiting ends the wait.
  static char* target = nullptr;
  // A lambda used as a timer callback cannot capture, so the buffer is reached through a static
  // pointer.
  target = answer_;
  ASSERT_NE(win::SetTimer(0, 0, 20,
                          [](win::HWND, win::UINT, uintptr_t id, uint32_t) {
                            // A timer repeats until it is killed, so it is ended at its first
                            // tick.
                            win::KillTimer(0, id);
                            std::strcpy(target, "ACK");
                          }),
            0u);
  // Timer callbacks run from the thread's message handling, so a 1 here also shows that the wait
  // keeps handling messages.
  EXPECT_EQ(manager_.WaitForBoxResponse(answer_), 1);
  EXPECT_STREQ(answer_, "ACK");
}

}  // namespace
}  // namespace vok::devices::testing
