// The phone top-up and chip-card service: the serial number rule, the operation states, the
// two set-ups, the begin and end calls with their skipped notifications.
#include "server/exec/topup_chipcard/topup_chipcard.h"

#include <gtest/gtest.h>

#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "server/exec/topup_chipcard/scripted_control.h"
#include "server/exec/topup_chipcard/serial_number.h"
#include "server/exec/topup_chipcard/test_support.h"

namespace vok::topup {
namespace {

using codes::Slot;
using com::Variant;
using testing::LogLines;
using testing::RegistryFixture;
using testing::ScriptedControl;
using testing::ScriptedControls;

TEST(SerialNumberRule, AcceptsSevenOrEightDigitsAndRefusesTheRest) {
  struct Case {
    std::string_view in;
    bool accepted;
    std::string_view out;
  };
  // Only the unbroken run of digits at the start counts. In "12345678AB9" that run is eight long
  // and the tail is ignored; in "1234567 8" the space ends it at seven. Nine digits are refused,
  // not cut to eight, and a leading letter makes the run zero long.
  const Case cases[] = {
      {"12345678", true, "0012345678"},    {"1234567", true, "0071234567"},
      {"12345678AB9", true, "0012345678"}, {"1234567 8", true, "0071234567"},
      {"123456789", false, "0070000000"},  {"123456", false, "0070000000"},
      {"", false, "0070000000"},           {"A1234567", false, "0070000000"},
  };
  for (const Case& c : cases) {
    const SerialNumber s = applySerialNumberRule(c.in);
    EXPECT_EQ(s.accepted, c.accepted) << c.in;
    EXPECT_EQ(s.text, c.out) << c.in;
  }
}

TEST(PortSettings, PortNumberAndChipParameters) {
  EXPECT_EQ(portNumberOf("COM3"), 3);
  // The last character is "M", which reads as 0.
  EXPECT_EQ(portNumberOf("NO COM"), 0);
  EXPECT_EQ(portNumberOf(""), 0);
  EXPECT_EQ(chipPortParameters("9600", "8", "none", "1"), "9600,8,n,1");
  // The parity is cut to its first character with its case kept, so "Even" gives "E" and not "e".
  EXPECT_EQ(chipPortParameters("19200", "7", "Even", "2"), "19200,7,E,2");
  EXPECT_EQ(chipPortParameters("9600", "8", "", "1"), "9600,8,n,1");
}

// Drives an AsyncOperation by hand: a test moves time by adding to now_, so no case really waits.
class OperationTest : public RegistryFixture {
 protected:
  // This is 4096 ms before the 32-bit wrap, so the first 120000 ms wait passes through zero and
  // the elapsed time comes out right only with unsigned subtraction.
  uint32_t now_ = 0xFFFFF000;  // the tick count wraps during the tests
  // The lambda reads now_ at each call, so a change shows at once. now_ is declared first so that
  // it has its value before op_ is built.
  AsyncOperation op_{"Prova", [this] { return now_; }};
};

TEST_F(OperationTest, GoesFromInProgressToOutcomeToRead) {
  EXPECT_EQ(op_.state(), AsyncOperation::kIdle);
  op_.start(3);
  EXPECT_TRUE(op_.inProgress());
  EXPECT_EQ(op_.takeStatus(), 2);
  EXPECT_EQ(op_.takeStatus(), 2) << "an operation in progress is not consumed by a query";
  EXPECT_TRUE(op_.notify(3, 0, "Fatto"));
  // Outcome 0 has the same value as the idle state; what tells them apart for the caller is that
  // the operation was started and reported 2 before.
  EXPECT_EQ(op_.takeStatus(), 0);
  EXPECT_EQ(op_.takeStatus(), 1);
  // A new operation may start from state 1, with no reset in between.
  op_.start(3);
  op_.finish(1045);
  EXPECT_EQ(op_.takeStatus(), 1045);
  EXPECT_EQ(op_.state(), 1);
}

TEST_F(OperationTest, AnOperationWithoutNotificationEndsAfterTheTimeLimit) {
  ASSERT_TRUE(config::setTimeOutRequestClient(120000));
  op_.start(3);
  // One millisecond short of the limit is still in progress; the next one makes the elapsed time
  // equal to the limit, which already ends the operation.
  now_ += 119999;
  EXPECT_EQ(op_.state(), 2);
  now_ += 1;
  // takeStatus applies the time limit before it reads, so one call both ends the operation and
  // hands out 2002, leaving 1 behind.
  EXPECT_EQ(op_.takeStatus(), codes::kTimeOut);
  EXPECT_TRUE(log_.has("Prova: nessuna notifica entro 120000 ms, esito 2002"));
  EXPECT_EQ(op_.state(), 1);

  // Unset (or below the editors' minimum), the limit is 60 s.
  ASSERT_TRUE(config::setTimeOutRequestClient(0));
  op_.start(3);
  now_ += 59999;
  EXPECT_EQ(op_.state(), 2);
  now_ += 1;
  EXPECT_EQ(op_.state(), 2002);
  // A notification that comes late still tells the outcome.
  EXPECT_TRUE(op_.notify(3, 0, ""));
  // The time-out had already moved the state from 2 to 2002, so nothing was in progress and notify
  // stored its 0 over the unread 2002.
  EXPECT_EQ(op_.takeStatus(), 0);
}

TEST_F(OperationTest, OnlyTheAwaitedCommandEndsAnOperationInProgress) {
  EXPECT_TRUE(op_.notify(1, 0, "Inizializzazione completata")) << "nothing in progress: stored";
  EXPECT_EQ(op_.state(), 0);
  op_.start(3);
  // Command 1 is not the awaited 3, so notify answers false and the state stays at 2; the log line
  // checked below names both numbers.
  EXPECT_FALSE(op_.notify(1, 0, "Inizializzazione completata"));
  EXPECT_EQ(op_.state(), 2);
  EXPECT_EQ(op_.description(), "Inizializzazione completata");
  EXPECT_TRUE(log_.has("Prova: notifica del comando 1, in attesa del comando 3"));
  EXPECT_TRUE(op_.notify(3, 12, "Esito 12"));
  EXPECT_EQ(op_.state(), 12);
  EXPECT_EQ(op_.description(), "Esito 12");
}

TEST_F(OperationTest, TextsAreCutTo255Bytes) {
  // 256 is one byte over the limit and 300 is well past it; both texts must end at 255.
  EXPECT_TRUE(op_.notify(0, 0, std::string(300, 'd'), std::string(256, 'x')));
  EXPECT_EQ(op_.description().size(), 255u);
  EXPECT_EQ(op_.data().size(), 255u);
  // The data argument is left out here and defaults to empty, which must replace the earlier data
  // too, so that no card data outlives its own notification.
  EXPECT_TRUE(op_.notify(0, 0, ""));
  EXPECT_TRUE(op_.description().empty());
  EXPECT_TRUE(op_.data().empty());
}

// InviaComando's arguments as the device got them: operation, text, number (call order).
struct Command {
  int16_t operation;
  std::string text;
  int32_t number;
};
// Automation order is reversed, so the operation is element 2 and the number element 0. The
// fallbacks -99 and "?" stand for a value that cannot be converted and make the comparison fail
// visibly; at() throws when an argument is absent.
Command commandOf(const ScriptedControl::Call& c) {
  return {com::asInt16(c.args.at(2)).value_or(-99), com::asText(c.args.at(1)).value_or("?"),
          com::asInt32(c.args.at(0)).value_or(-99)};
}

// Runs the service against scripted controls. Each test adds the devices it needs, because the
// service looks them up by role when it is called, not when it is built.
class ServiceTest : public RegistryFixture {
 protected:
  void SetUp() override {
    RegistryFixture::SetUp();
    // A set-up whose reader sends no notification uses up the whole wait, so the usual 2000 ms
    // would slow those tests down.
    service_.setSetUpWaitMs(100);
  }
  ScriptedControl& topUpDevice() {
    // add() puts a new control in the slot and lets go of the old one, so a reference from an
    // earlier call must not be used afterwards.
    ScriptedControl& d = controls_.add(Slot::PhoneTopUp);
    // The control must know each name before the set-up runs: a write to an unknown property fails
    // and ends the set-up there.
    for (std::string_view p : {"RTNumeroComPort", "RTNumeroTelefonico", "RTMatricolaSerie",
                               "RTAreaDisco", "RTDebugWindow", "TimeOut"})
      d.property(p);
    d.returns("InviaComando", 0);
    return d;
  }
  ScriptedControl& reader() {
    ScriptedControl& d = controls_.add(Slot::ChipCard);
    for (std::string_view p :
         {"TipoLettore", "TipoCarta", "ChipNumeroComPort", "ChipParametriComPort",
          "ChipChiaveCarta", "ChipChiaveBorsellino", "ChipChiaveConcessionario", "ChipTrace"})
      d.property(p);
    d.returns("InviaComando", 0);
    return d;
  }

  ScriptedControls controls_;
  // The service keeps a reference to controls_, which is therefore declared first and destroyed
  // last.
  TopUpChipCard service_{controls_};
};

TEST_F(ServiceTest, TopUpSetUpWritesTheSettingsThenInitialises) {
  ScriptedControl& device = topUpDevice();
  // Eight digits, so the rule accepts them and the device gets "00" plus "99123456".
  controls_.add(Slot::FiscalPrinter).property("Matricola", Variant::text("99123456"));
  ASSERT_TRUE(config::setOrfeoComm("COM2"));
  ASSERT_TRUE(config::setOrfeoTelephoneNumber("0612345"));
  ASSERT_TRUE(config::setOrfeoDiskDrive("C:"));
  ASSERT_TRUE(config::setOrfeoDebugWindow("yes"));

  EXPECT_TRUE(service_.topUpSetUp());
  const auto& calls = device.calls();
  // Six property writes, then the initialisation command as the seventh call.
  ASSERT_EQ(calls.size(), 7u);
  // Names are in capitals because the scripted control records its upper-case key, not the
  // spelling it was given. The 6000 is what effectiveFiscalTimeout() answers when the test sets no
  // time-out.
  const std::vector<std::pair<std::string, Variant>> expected = {
      {"RTNUMEROCOMPORT", Variant::i2(2)},
      {"RTNUMEROTELEFONICO", Variant::text("0612345")},
      {"RTMATRICOLASERIE", Variant::text("0099123456")},
      {"RTAREADISCO", Variant::text("C:")},
      {"RTDEBUGWINDOW", Variant::i2(1)},
      {"TIMEOUT", Variant::i4(6000)}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(calls[i].name, expected[i].first);
    EXPECT_EQ(calls[i].flags, com::DISPATCH_PROPERTYPUT);
    EXPECT_EQ(calls[i].lookupLcid, com::LOCALE_SYSTEM_DEFAULT);
    // The type is checked apart from the text, since a 16-bit and a 32-bit 2 would both read as
    // "2".
    EXPECT_EQ(calls[i].args.at(0).vt(), expected[i].second.vt()) << calls[i].name;
    EXPECT_EQ(com::asText(calls[i].args.at(0)), com::asText(expected[i].second)) << calls[i].name;
  }
  const Command init = commandOf(calls[6]);
  EXPECT_EQ(init.operation, 1);
  EXPECT_EQ(init.text, "");
  EXPECT_EQ(init.number, 0);
  EXPECT_EQ(config::matricolaEcr(), "0099123456");
  EXPECT_TRUE(log_.has("RTNumeroComPort property set successfully"));
  EXPECT_TRUE(log_.has("TimeOut property set successfully"));
  EXPECT_TRUE(log_.has("Esecuzione comando: InviaComando"));
}

TEST_F(ServiceTest, TopUpSerialNumberFallsBackToTheStoredOne) {
  ScriptedControl& device = topUpDevice();
  // "XY" starts with no digit and is refused, so the stored number is used as long as it has the
  // ten characters of the refused text.
  controls_.add(Slot::FiscalPrinter).property("Matricola", Variant::text("XY"));
  ASSERT_TRUE(config::setMatricolaEcr("0011112222"));
  EXPECT_TRUE(service_.topUpSetUp());
  EXPECT_EQ(com::asText(device.value("RTMatricolaSerie")), "0011112222");

  ASSERT_TRUE(config::setMatricolaEcr("12345"));  // not ten characters: the refused text
  EXPECT_TRUE(service_.topUpSetUp());
  EXPECT_EQ(com::asText(device.value("RTMatricolaSerie")), "0070000000");
  EXPECT_EQ(config::matricolaEcr(), "12345") << "a refused number is not stored";
}

TEST_F(ServiceTest, TopUpSetUpStopsAtAMissingPropertyOrARefusal) {
  // Only the first property exists, so the second write fails and the set-up returns before it
  // reaches the command.
  ScriptedControl& device = controls_.add(Slot::PhoneTopUp);
  device.property("RTNumeroComPort");
  device.returns("InviaComando", 0);
  EXPECT_FALSE(service_.topUpSetUp());
  EXPECT_TRUE(log_.has("RTNumeroTelefonico property set failure!"));
  EXPECT_TRUE(device.callsOf("InviaComando").empty());

  ScriptedControl& full = topUpDevice();
  // The call itself succeeds here; a return value other than 0 alone counts as a refusal.
  full.returns("InviaComando", 3);
  EXPECT_FALSE(service_.topUpSetUp());
  EXPECT_TRUE(log_.has("Errore: 3"));

  controls_.remove(Slot::PhoneTopUp);
  EXPECT_FALSE(service_.topUpSetUp());
}

TEST_F(ServiceTest, ChipCardSetUpWritesTheSettingsAndWaitsForTheReader) {
  ScriptedControl& device = reader();
  ASSERT_TRUE(config::setCardComm("COM5"));
  ASSERT_TRUE(config::setReaderType("R1"));
  ASSERT_TRUE(config::setCardType("C2"));
  ASSERT_TRUE(config::setParity("none"));
  ASSERT_TRUE(config::setKeyCard("AAAA"));
  ASSERT_TRUE(config::setKeyBors("BBBB"));
  ASSERT_TRUE(config::setKeyConc("CCCC"));
  ASSERT_TRUE(config::setChipTrace("YES"));

  // No notification within the wait: the state is still 0.
  EXPECT_TRUE(service_.chipCardSetUp(device));
  std::vector<std::string> names;
  for (const auto& c : device.calls()) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"TIPOLETTORE", "TIPOCARTA", "CHIPNUMEROCOMPORT",
                                             "CHIPPARAMETRICOMPORT", "CHIPCHIAVECARTA",
                                             "CHIPCHIAVEBORSELLINO", "CHIPCHIAVECONCESSIONARIO",
                                             "CHIPTRACE", "INVIACOMANDO"}));
  EXPECT_EQ(com::asInt32(device.value("ChipNumeroComPort")), 5);
  // The set-up passes a reference to a 16-bit cell, and the control keeps the value behind it,
  // hence VT_I2.
  EXPECT_EQ(device.value("ChipNumeroComPort").vt(), com::VT_I2);
  // Only the parity was set by this test, cut from "none" to "n"; the other three parts are the
  // values config answers when unset.
  EXPECT_EQ(com::asText(device.value("ChipParametriComPort")), "9600,8,n,1");
  EXPECT_EQ(com::asText(device.value("ChipChiaveConcessionario")), "CCCC");
  EXPECT_EQ(com::asInt32(device.value("ChipTrace")), 1);
  const Command init = commandOf(device.calls().back());
  EXPECT_EQ(init.operation, 0);
  EXPECT_EQ(init.number, 0);
  EXPECT_EQ(service_.pendingSkips(), 0u) << "the set-up's own notification is stored";

  // A state left at 1 by a status query, and no notification: not ready.
  service_.chipCard().finish(0);
  (void)service_.chipCard().takeStatus();
  // The set-up only reads the state and does not reset it, so the 1 is still there when the wait
  // runs out.
  EXPECT_FALSE(service_.chipCardSetUp(device));
}

// The timer callback is a plain function pointer and can capture nothing, so the service and the
// code reach it through these globals.
TopUpChipCard* gNotified = nullptr;
int32_t gNotifiedCode = 0;

TEST_F(ServiceTest, ChipCardSetUpReportsTheNotificationThatArrivesDuringTheWait) {
  ScriptedControl& device = reader();
  gNotified = &service_;
  // In the first round the state is 0 both before and after the notification. The wait can
  // therefore not watch the state; it ends because the count of outcomes changes.
  for (int32_t code : {0, 45}) {
    gNotifiedCode = code;
    device.method("InviaComando", [](std::span<Variant>) {
      // The reader answers a little later, on this thread, as a device's event does.
      (void)win::SetTimer(0, 0, 20, [](win::HWND, win::UINT, uintptr_t id, uint32_t) {
        // The timer would fire again every 20 ms and deliver further notifications.
        win::KillTimer(0, id);
        gNotified->onChipCardNotification(0, gNotifiedCode, "Lettore", "");
      });
      // InviaComando returns before the timer fires; the callback runs only when the set-up's wait
      // dispatches messages.
      return 0;
    });
    // The wait ends with the notification, long before its bound.
    service_.setSetUpWaitMs(10000);
    const uint32_t start = clock::tickCount();
    EXPECT_EQ(service_.chipCardSetUp(device), code == 0) << code;
    // Half the 10000 ms bound leaves room for a slow machine and still proves that the wait ended
    // early.
    EXPECT_LT(clock::ticksSince(start), 5000u) << code;
    EXPECT_EQ(service_.chipCard().state(), code);
  }
  EXPECT_TRUE(log_.has("Notifica da controllo chip card"));
  EXPECT_TRUE(log_.has("\t\tReturn code: 45"));
  EXPECT_TRUE(log_.has("\t\tDescrizione: Lettore"));
  // service_ ends with the fixture, so the pointer must not outlive this test.
  gNotified = nullptr;
}

TEST_F(ServiceTest, ChipCardSetUpFailsOnARefusedCommand) {
  ScriptedControl& device = reader();
  device.returns("InviaComando", -1);
  EXPECT_FALSE(service_.chipCardSetUp(device));
  EXPECT_TRUE(log_.has("Errore: -1"));
}

TEST_F(ServiceTest, BeginAndEndCallsSkipTheirOwnNotifications) {
  EXPECT_FALSE(service_.chipCardSessionCall(true)) << "no reader";
  // Without a reader the call returns before the count is raised.
  EXPECT_EQ(service_.pendingSkips(), 0u);

  ScriptedControl& device = reader();
  // Puts a recognisable state and texts in place, so that the checks below show whether a skipped
  // notification changed any of them.
  ASSERT_TRUE(service_.chipCard().notify(1, 7, "prima", "dati"));
  EXPECT_TRUE(service_.chipCardSessionCall(true));
  const auto calls = device.callsOf("InviaComando");
  ASSERT_EQ(calls.size(), 1u);
  // Session calls look the method up with the user locale, whereas the set-ups use the system
  // locale.
  EXPECT_EQ(calls[0].lookupLcid, com::LOCALE_USER_DEFAULT);
  EXPECT_EQ(commandOf(calls[0]).number, 0);
  EXPECT_EQ(service_.pendingSkips(), 1u);

  // The first notification after the call stores nothing; the next one is stored.
  service_.onChipCardNotification(0, 0, "Lettore pronto", "");
  EXPECT_EQ(service_.chipCard().state(), 7);
  EXPECT_EQ(service_.chipCard().description(), "prima");
  EXPECT_EQ(service_.chipCard().data(), "dati");
  EXPECT_EQ(service_.pendingSkips(), 0u);
  // Nothing is pending any more and the command is not 0, so this one reaches the state and
  // replaces 7 with 0.
  service_.onChipCardNotification(1, 0, "Lettura effettuata", "ID;100");
  EXPECT_EQ(service_.chipCard().state(), 0);
  EXPECT_EQ(service_.chipCard().data(), "ID;100");

  EXPECT_TRUE(service_.chipCardSessionCall(false));
  EXPECT_EQ(commandOf(device.callsOf("InviaComando").back()).number, 1);
  // A refused call brings no notification to skip.
  device.returns("InviaComando", 5);
  EXPECT_FALSE(service_.chipCardSessionCall(true));
  // The 1 belongs to the end call above. The refused begin raised the count to 2 before calling
  // and took its own share back.
  EXPECT_EQ(service_.pendingSkips(), 1u);
}

TEST_F(ServiceTest, ACommandsOutcomeIsKeptWhateverOrderTheNotificationsCome) {
  reader();
  // begin, command, end; the reader answers the command before the end call.
  ASSERT_TRUE(service_.chipCardSessionCall(true));
  // Started between the two session calls, so two skips are pending when the notifications begin:
  // the first lowers the count to 1 and the last to 0.
  service_.chipCard().start(4);
  ASSERT_TRUE(service_.chipCardSessionCall(false));
  service_.onChipCardNotification(0, 0, "Lettore pronto", "");
  // One skip is still pending here, but command 4 is not the session operation, so it passes the
  // skip check and ends the operation.
  service_.onChipCardNotification(4, 57, "Supero fido", "ID");
  service_.onChipCardNotification(0, 0, "Fine sessione", "");
  EXPECT_EQ(service_.chipCard().takeStatus(), 57);
  EXPECT_EQ(service_.chipCard().description(), "Supero fido");
  EXPECT_EQ(service_.pendingSkips(), 0u);
}

TEST_F(ServiceTest, TopUpNotificationStoresTheOutcome) {
  service_.topUp().start(3);
  service_.onTopUpNotification(1, 0, "Inizializzazione completata");
  EXPECT_EQ(service_.topUp().state(), 2)
      << "a late set-up notification is no outcome of the charge";
  service_.onTopUpNotification(3, 0, "Ricarica effettuata");
  EXPECT_EQ(service_.topUp().takeStatus(), 0);
  EXPECT_EQ(service_.topUp().takeStatus(), 1);
  // Reading the status changes only the state; the description stays until another notification is
  // stored.
  EXPECT_EQ(service_.topUp().description(), "Ricarica effettuata");
  // The state is 1, so nothing is in progress and the notification is stored without a new start;
  // its empty text clears the old description.
  service_.onTopUpNotification(3, 12, "");
  EXPECT_EQ(service_.topUp().state(), 12);
  EXPECT_TRUE(service_.topUp().description().empty());
  for (std::string_view line : {"Notifica da controllo ricarica telefonica", "\t\tID Comando : 3",
                                "\t\tReturn code: 0", "\t\tDescrizione: Ricarica effettuata"})
    EXPECT_TRUE(log_.has(line)) << line;
}

}  // namespace
}  // namespace vok::topup
