// Events through the connection points: the DISPIDs and argument layouts the server's sinks
// read, and the thread they arrive on.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "devices/sim/event_interfaces.h"
#include "devices/sim/testing/sim_test_support.h"
#include "platform/clock.h"

namespace vok::sim::testing {
namespace {

using Sink = RecordingSink;

// A separate sink for each control keeps the event lists apart, so a test can count what one
// control raised.
Ref<Sink> newSink() { return Ref<Sink>::adopt(new Sink); }

// The value of argument element i of an event, as text or number.
std::string argText(const Sink::Event& e, size_t i) { return cellText(e.args.at(i)); }
// at() throws when the event carries too few arguments, so a wrong layout fails the test instead
// of reading past the end.
int32_t argInt(const Sink::Event& e, size_t i) { return cellInt(e.args.at(i)); }

// GoogleTest builds the fixture anew for each test, so each one works with its own SimEnvironment.
class Events : public ::testing::Test {
 protected:
  SimEnvironment env_;
};

// One sink is connected per control, the inputs are injected, and the lists are checked with no
// pumping in between: the events must have arrived by the time sendControl returns. Afterwards the
// drawer and the key switch are queried, to show that the state agrees with what the events said.
TEST_F(Events, InputsReachTheSinksWithTheirDispidsAndArguments) {
  Ref<Dispatch> key = create("VokSim.KeySwitch");
  Ref<Dispatch> piggy = create("VokSim.Piggy");
  Ref<Dispatch> badge = create("VokSim.Badge");
  Ref<Dispatch> scanner = create("VokSim.Barcode");
  Ref<Dispatch> keyboard = create("VokSim.Keyboard");
  Ref<Dispatch> drawer = create("VokSim.Drawer");
  Ref<Sink> keySink = newSink(), piggySink = newSink(), badgeSink = newSink(),
            barcodeSink = newSink(), keyboardSink = newSink();
  // A cookie of 0 means that no connection was made; the test stops here, since the later checks
  // on the sink would have nothing to read.
  ASSERT_NE(advise(*key, kKeyEvents, keySink.get()), 0u);
  ASSERT_NE(advise(*piggy, kPiggyEvents, piggySink.get()), 0u);
  ASSERT_NE(advise(*badge, kBadgeEvents, badgeSink.get()), 0u);
  ASSERT_NE(advise(*scanner, kBarcodeEvents, barcodeSink.get()), 0u);
  ASSERT_NE(advise(*keyboard, kKeyboardEvents, keyboardSink.get()), 0u);
  EXPECT_EQ(advise(*drawer, kKeyEvents, keySink.get()), 0u);  // the drawer raises no events

  const std::string& dir = env_.simDir();
  // One key turn is expected at two sinks, the key switch's and the piggy's, both with position 3.
  EXPECT_EQ(sendControl(dir, {"key", "3"}), 0);
  EXPECT_EQ(sendControl(dir, {"swipe", "T1", "T2", "T3"}), 0);
  EXPECT_EQ(sendControl(dir, {"scan", "8001234567890"}), 0);
  EXPECT_EQ(sendControl(dir, {"keyboard", "F1"}), 0);
  EXPECT_EQ(sendControl(dir, {"drawer", "2", "open"}), 0);
  EXPECT_EQ(sendControl(dir, {"drawer", "2", "open"}), 0);  // no change, no event

  ASSERT_EQ(keySink->events.size(), 1u);
  EXPECT_EQ(keySink->events[0].id, 1);
  // The argument kinds are compared exactly: a short by reference is expected, and a short passed
  // by value would fail here even with the right number.
  EXPECT_EQ(keySink->events[0].types, std::vector<uint16_t>{com::VT_I2 | com::VT_BYREF});
  EXPECT_EQ(argInt(keySink->events[0], 0), 3);

  ASSERT_EQ(piggySink->events.size(), 2u);  // the key, then the drawer
  EXPECT_EQ(piggySink->events[0].id, 1);
  EXPECT_EQ(argInt(piggySink->events[0], 0), 3);
  EXPECT_EQ(piggySink->events[1].id, 2);
  // The piggy numbers its events by kind: the key comes as 1 with one argument, a drawer as 2 with
  // the drawer's number and its state.
  EXPECT_EQ(piggySink->events[1].types,
            (std::vector<uint16_t>{com::VT_I2 | com::VT_BYREF, com::VT_I2 | com::VT_BYREF}));
  EXPECT_EQ(std::to_string(argInt(piggySink->events[1], 0)) + ":" +
                std::to_string(argInt(piggySink->events[1], 1)),
            "2:1");  // drawer 2 open, as the server joins elements 0 and 1

  ASSERT_EQ(badgeSink->events.size(), 1u);
  EXPECT_EQ(badgeSink->events[0].id, 1);
  EXPECT_EQ(argText(badgeSink->events[0], 0) + "-" + argText(badgeSink->events[0], 1) + "-" +
                argText(badgeSink->events[0], 2),
            "T1-T2-T3");
  ASSERT_EQ(barcodeSink->events.size(), 1u);
  EXPECT_EQ(barcodeSink->events[0].types, std::vector<uint16_t>{com::VT_BSTR | com::VT_BYREF});
  EXPECT_EQ(argText(barcodeSink->events[0], 0), "8001234567890");
  ASSERT_EQ(keyboardSink->events.size(), 1u);
  EXPECT_EQ(argText(keyboardSink->events[0], 0), "F1");

  // outShort makes a cell for the control to fill, which cellInt reads after the call.
  Variant state = outShort();
  EXPECT_EQ(rv(*drawer, "GetDRWStatus", {Variant::i2(2), state}), 0);
  EXPECT_EQ(cellInt(state), 1);
  Variant position = outShort();
  EXPECT_EQ(rv(*key, "GetPosition", {position}), 0);
  EXPECT_EQ(cellInt(position), 3);
}

// voksimctl's answers tell two refusals apart: 2 for a known command with a bad argument, 1 for an
// unknown command or none at all.
TEST_F(Events, BadVoksimctlWordsAreRefusedAndChangeNothing) {
  Ref<Dispatch> key = create("VokSim.KeySwitch");
  const std::string& dir = env_.simDir();
  EXPECT_EQ(sendControl(dir, {"key", "9"}), 2);
  EXPECT_EQ(sendControl(dir, {"drawer", "1", "ajar"}), 2);
  EXPECT_EQ(sendControl(dir, {"fault", "flood"}), 2);
  EXPECT_EQ(sendControl(dir, {"latency", "-3"}), 2);
  EXPECT_EQ(sendControl(dir, {"teleport"}), 1);
  EXPECT_EQ(sendControl(dir, {}), 1);
  // The position is still the starting 1, so the refused "key 9" was neither stored nor cut down
  // to some valid position.
  Variant position = outShort();
  EXPECT_EQ(rv(*key, "GetPosition", {position}), 0);
  EXPECT_EQ(cellInt(position), 1);
}

// The return value of DirectIO says only whether the text was taken. The outcome comes later as an
// event: 300 with the answer, or 301 with an error number.
TEST_F(Events, DirectIoAnswersArriveLaterAsEventsOfTheBox) {
  Ref<Dispatch> box = create("VokSim.Box");
  Ref<Sink> sink = newSink();
  ASSERT_NE(advise(*box, kBoxEvents, sink.get()), 0u);
  EXPECT_EQ(rv(*box, "DirectIO", {text("STATO")}), -1);  // taken
  EXPECT_TRUE(sink->events.empty());                     // the answer comes later
  // The answer needs the message pump to run; the condition ends the wait as soon as the event is
  // there, and 3000 bounds it.
  ASSERT_TRUE(pumpUntil([&] { return !sink->events.empty(); }, 3000));
  EXPECT_EQ(sink->events[0].id, 300);
  EXPECT_EQ(argText(sink->events[0], 0), "41 Pronto");

  // Under the send fault the text is still taken with -1, and the failure shows only in the second
  // event, as 301 with error 3.
  EXPECT_EQ(sendControl(env_.simDir(), {"fault", "send"}), 0);
  EXPECT_EQ(rv(*box, "DirectIO", {text("X")}), -1);
  ASSERT_TRUE(pumpUntil([&] { return sink->events.size() == 2; }, 3000));
  EXPECT_EQ(sink->events[1].id, 301);
  EXPECT_EQ(sink->events[1].types, std::vector<uint16_t>{com::VT_I2 | com::VT_BYREF});
  EXPECT_EQ(argInt(sink->events[1], 0), 3);  // the server makes it 2004
  // The send fault was not cleared, yet the call now answers -5 itself: busy is told at the call,
  // where send was told by an event.
  EXPECT_EQ(sendControl(env_.simDir(), {"fault", "busy"}), 0);
  EXPECT_EQ(rv(*box, "DirectIO", {text("X")}), -5);  // not taken: the server tries again
}

// Both controls accept InviaComando with 0 at once and report the result in an event. The two
// events order their arguments differently, so the elements are checked one by one.
TEST_F(Events, TopUpAndChipCardOperationsFinishLaterWithTheirEvents) {
  Ref<Dispatch> topUp = create("VokSim.PhoneTopUp");
  Ref<Dispatch> chip = create("VokSim.ChipCard");
  Ref<Sink> rct = newSink(), ccr = newSink();
  ASSERT_NE(advise(*topUp, kTopUpEvents, rct.get()), 0u);
  ASSERT_NE(advise(*chip, kChipCardEvents, ccr.get()), 0u);

  // The arguments are passed by reference to these locals, which therefore have to outlive the
  // call.
  int16_t op = 3;
  com::Bstr data("03;A;B;C;D;0123");
  int32_t number = 0;
  EXPECT_EQ(rv(*topUp, "InviaComando",
               {Variant::refI2(&op), Variant::refBstr(&data), Variant::refI4(&number)}),
            0);
  ASSERT_TRUE(pumpUntil([&] { return !rct->events.empty(); }, 3000));
  const Sink::Event& done = rct->events[0];
  EXPECT_EQ(done.id, 1);
  EXPECT_EQ(done.types,
            (std::vector<uint16_t>{com::VT_I4 | com::VT_BYREF, com::VT_BSTR | com::VT_BYREF,
                                   com::VT_I2 | com::VT_BYREF}));
  EXPECT_EQ(argInt(done, 2), 3);  // element 2: the command
  EXPECT_EQ(argText(done, 1), "Ricarica effettuata");
  EXPECT_EQ(argInt(done, 0), 0);  // element 0: the return code

  int16_t chipOp = 1;
  com::Bstr empty;
  int32_t amount = 0;
  EXPECT_EQ(rv(*chip, "InviaComando",
               {Variant::refI2(&chipOp), Variant::refBstr(&empty), Variant::refI4(&amount)}),
            0);
  ASSERT_TRUE(pumpUntil([&] { return !ccr->events.empty(); }, 3000));
  const Sink::Event& card = ccr->events[0];
  EXPECT_EQ(card.id, 2);
  // Checked with ASSERT because the lines below read up to element 3.
  ASSERT_EQ(card.args.size(), 4u);
  EXPECT_EQ(argInt(card, 3), 1);                      // command
  EXPECT_EQ(argText(card, 2), "Lettura effettuata");  // description
  EXPECT_EQ(argInt(card, 1), 0);                      // return code
  EXPECT_EQ(argText(card, 0), "0001234567;5000;0");   // card data

  // Without a card the command is still accepted with 0; the trouble appears only as return code
  // 45 in element 1 of the event.
  EXPECT_EQ(sendControl(env_.simDir(), {"card", "remove"}), 0);
  EXPECT_EQ(rv(*chip, "InviaComando",
               {Variant::refI2(&chipOp), Variant::refBstr(&empty), Variant::refI4(&amount)}),
            0);
  ASSERT_TRUE(pumpUntil([&] { return ccr->events.size() == 2; }, 3000));
  EXPECT_EQ(argInt(ccr->events[1], 1), 45);  // no card
}

// A whole receipt is made first so that the journal has something to send. The read is then asked
// for with the same day at both ends, and its lines come as events 1, closed by an event 2.
TEST_F(Events, TheJournalReadSendsItsLinesAndItsEnd) {
  Ref<Dispatch> fiscal = create("VokSim.FiscalPrinter");
  Ref<Dispatch> clock = create("VokSim.Clock");
  Ref<Sink> sink = newSink();
  ASSERT_NE(advise(*fiscal, kFiscalEvents, sink.get()), 0u);
  EXPECT_EQ(rv(*fiscal, "Fisc_Apertura"), 0);
  EXPECT_EQ(rv(*fiscal, "Vendita", {text("PANE"), text("250"), text("0")}), 0);
  // Two empty texts are enough to settle the receipt, as the close that follows answers 0.
  EXPECT_EQ(rv(*fiscal, "Pagamento", {text(""), text("")}), 0);
  EXPECT_EQ(rv(*fiscal, "Fisc_Chiusura"), 0);
  Variant today = outDate();
  EXPECT_EQ(rv(*clock, "GetDate", {today}), 0);
  // GetDate may carry a time of day, which dateOnly cuts off so that both ends name the whole day.
  const Variant day = Variant::date(com::dateOnly(*com::asDate(today)));
  EXPECT_EQ(rv(*fiscal, "Fisc_EJ_Read",
               {day, Variant::i4(0), day, Variant::i4(0), Variant::i4(1), Variant::i4(0),
                Variant::i4(0)}),
            0);
  // The number of lines is not known beforehand, so the wait ends at the closing event, id 2,
  // standing last in the list.
  ASSERT_TRUE(
      pumpUntil([&] { return !sink->events.empty() && sink->events.back().id == 2; }, 5000));
  // At least the document's first line, one more line and the end notice.
  ASSERT_GE(sink->events.size(), 3u);
  EXPECT_EQ(sink->events.front().id, 1);
  EXPECT_EQ(argText(sink->events.front(), 0).substr(0, 10), "DOC Z 1 N.");
  bool sawSale = false;
  for (const Sink::Event& e : sink->events)
    if (e.id == 1 && argText(e, 0).find("PANE") != std::string::npos) sawSale = true;
  EXPECT_TRUE(sawSale);
  EXPECT_EQ(argText(sink->events.back(), 0), "EJ read end");
}

// Setting and clearing the fault give one text each, and a query is not needed to bring them out;
// the count of two also rules out repeats.
TEST_F(Events, PrinterConditionsAreToldAsFiscalTexts) {
  Ref<Dispatch> fiscal = create("VokSim.FiscalPrinter");
  Ref<Sink> sink = newSink();
  ASSERT_NE(advise(*fiscal, kFiscalEvents, sink.get()), 0u);
  EXPECT_EQ(sendControl(env_.simDir(), {"fault", "paper"}), 0);
  EXPECT_EQ(sendControl(env_.simDir(), {"clear", "paper"}), 0);
  ASSERT_EQ(sink->events.size(), 2u);
  EXPECT_EQ(argText(sink->events[0], 0), "FINE CARTA");
  EXPECT_EQ(argText(sink->events[1], 0), "STAMPANTE PRONTA");
}

// The controls made on one thread: an input injected from another thread, and a delayed
// answer, both reach the sink on the controls' thread.
TEST_F(Events, EventsFireOnTheThreadThatCreatedTheControls) {
  // These flags are shared while both threads run, hence atomic. The plain vectors need no lock:
  // the core thread fills them before it ends, and this thread reads them only after join.
  std::atomic<uint32_t> coreThread{0};
  std::atomic<bool> ready{false}, stop{false};
  std::vector<Sink::Event> barcodeEvents, boxEvents;
  // Controls and sinks are made, used and released inside this thread; only copies of their events
  // leave it.
  std::thread core([&] {
    Ref<Dispatch> scanner = create("VokSim.Barcode");
    Ref<Dispatch> box = create("VokSim.Box");
    Ref<Sink> barcodeSink = newSink(), boxSink = newSink();
    advise(*scanner, kBarcodeEvents, barcodeSink.get());
    advise(*box, kBoxEvents, boxSink.get());
    coreThread = win::currentThreadId();
    // Set after coreThread, so whoever sees ready also sees the thread's number.
    ready = true;
    // The core thread has to keep pumping while the other one injects the scan, since that is how
    // the event gets across to it.
    pumpUntil([&] { return !barcodeSink->events.empty() || stop; }, 10000);
    rv(*box, "DirectIO", {text("PING")});
    pumpUntil([&] { return !boxSink->events.empty() || stop; }, 10000);
    barcodeEvents = barcodeSink->events;
    boxEvents = boxSink->events;
  });
  // Waits for the connections to be made, as a scan injected before them would find no sink; the
  // limit keeps a stuck core thread from holding the loop forever.
  const uint32_t start = clock::tickCount();
  while (!ready && clock::ticksSince(start) < 10000) clock::sleepMs(5);
  ASSERT_TRUE(ready);
  EXPECT_EQ(sendControl(env_.simDir(), {"scan", "ABC123"}), 0);  // from this thread
  core.join();
  ASSERT_EQ(barcodeEvents.size(), 1u);
  EXPECT_EQ(barcodeEvents[0].thread, coreThread.load());
  // Rules out that the sink was called directly on the injecting thread.
  EXPECT_NE(barcodeEvents[0].thread, win::currentThreadId());
  ASSERT_EQ(boxEvents.size(), 1u);
  EXPECT_EQ(boxEvents[0].thread, coreThread.load());
  EXPECT_EQ(argText(boxEvents[0], 0), "ACK PING");
}

}  // namespace
}  // namespace vok::sim::testing
