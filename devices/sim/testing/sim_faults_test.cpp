// Faults on demand, as voksimctl sets them, and what the register answers meanwhile.
#include <gtest/gtest.h>

#include "devices/sim/model/sim_dir.h"
#include "devices/sim/testing/sim_test_support.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace vok::sim::testing {
namespace {

// Holds four controls of one register, so that a fault set through ctl can be watched from the
// fiscal printer, the printer, the drawer and the box.
class FaultInjection : public ::testing::Test {
 protected:
  // Answers 0 when voksimctl's words were accepted.
  int64_t ctl(std::vector<std::string> words) { return sendControl(env_.simDir(), words); }
  // The query itself must answer 0 even when the printer is in trouble; the condition is only in
  // the text, as number and words.
  std::string printerStatus() {
    Variant out = outText();
    EXPECT_EQ(rv(*printer_, "GetStatus", {out}), 0);
    return cellText(out);
  }
  // Adds one line to the open receipt and returns the answer, 0 when the line was taken.
  int32_t sale() { return rv(*fiscal_, "Vendita", {text("PANE"), text("250"), text("0")}); }

  // Declared before the controls because members are built in this order and the controls need the
  // environment; they are likewise destroyed before it.
  SimEnvironment env_;
  Ref<Dispatch> fiscal_ = create("VokSim.FiscalPrinter");
  Ref<Dispatch> printer_ = create("VokSim.Printer");
  Ref<Dispatch> drawer_ = create("VokSim.Drawer");
  Ref<Dispatch> box_ = create("VokSim.Box");
};

// One receipt stays open across all three conditions. Each blocks the sale with the same 7, so
// only the printer's status tells them apart, and the sale after the last clear proves that the
// receipt survived. In these tests GetStatus answers 42 with a receipt open and 41 with none.
TEST_F(FaultInjection, PrinterConditionsAnswerSevenAndThePrinterTellsWhich) {
  EXPECT_EQ(printerStatus(), "0 Stampante pronta");
  EXPECT_EQ(rv(*fiscal_, "Fisc_Apertura"), 0);
  struct Case {
    const char* fault;
    const char* status;
  };
  for (const Case c : {Case{"paper", "11 Fine carta"}, Case{"cover", "6 Coperchio aperto"},
                       Case{"journal", "13 Fine giornale"}}) {
    ASSERT_EQ(ctl({"fault", c.fault}), 0);
    EXPECT_EQ(sale(), 7) << c.fault;
    EXPECT_EQ(printerStatus(), c.status);
    EXPECT_EQ(call(*fiscal_, "GetStatus", {Variant::missing()}).value, 42);  // queries still answer
    ASSERT_EQ(ctl({"clear", c.fault}), 0);
  }
  EXPECT_EQ(sale(), 0);
}

// Unlike the printer conditions, a line fault also hits queries and the other controls: with busy
// set, the opening, GetStatus and the drawer's DevOpen all answer -5.
TEST_F(FaultInjection, LineFaultsAnswerTheirNumbersUntilCleared) {
  struct Case {
    const char* fault;
    int32_t answer;
  };
  for (const Case c :
       {Case{"noanswer", -1}, Case{"busy", -5}, Case{"send", -2}, Case{"receive", -3}}) {
    ASSERT_EQ(ctl({"fault", c.fault}), 0);
    EXPECT_EQ(rv(*fiscal_, "Fisc_Apertura"), c.answer) << c.fault;
    EXPECT_EQ(call(*fiscal_, "GetStatus", {Variant::missing()}).value, c.answer) << c.fault;
    EXPECT_EQ(rv(*drawer_, "DevOpen", {Variant()}), c.answer) << c.fault;
    // Without a name, clear removes whichever fault this round has set, so the next one starts
    // clean.
    ASSERT_EQ(ctl({"clear"}), 0);
  }
  // 41 also shows that the four refused openings left no receipt behind.
  EXPECT_EQ(call(*fiscal_, "GetStatus", {Variant::missing()}).value, 41);
}

// The injected error is used up by one command: the first opening gets 11, the second succeeds.
TEST_F(FaultInjection, TheNextCommandGetsTheRegisterErrorOnce) {
  ASSERT_EQ(ctl({"fault", "error", "11"}), 0);
  EXPECT_EQ(call(*fiscal_, "GetStatus", {Variant::missing()}).value, 41);  // a query keeps it
  EXPECT_EQ(rv(*fiscal_, "Fisc_Apertura"), 11);
  EXPECT_EQ(rv(*fiscal_, "Fisc_Apertura"), 0);
  // The last command is now the successful opening, so the stored result reads 0 and not the
  // earlier 11.
  Variant last = outText();
  EXPECT_EQ(rv(*fiscal_, "StatoEsecuzioneLastCmd", {last}), 0);
  EXPECT_EQ(cellText(last), "0");
}

// The failure comes as DISP_E_EXCEPTION with its details in the exception record, not as a return
// value. It too is spent after one call, as the next opening answers 0.
TEST_F(FaultInjection, AnExceptionCarriesItsCodeSourceAndText) {
  ASSERT_EQ(ctl({"fault", "exception", "42", "Guasto interno"}), 0);
  CallResult r = call(*fiscal_, "Fisc_Apertura");
  EXPECT_EQ(r.hr, com::DISP_E_EXCEPTION);
  EXPECT_EQ(r.excep.code, 42);
  EXPECT_EQ(r.excep.source, "VokSim.FiscalPrinter");
  EXPECT_EQ(r.excep.description, "Guasto interno");
  EXPECT_EQ(rv(*fiscal_, "Fisc_Apertura"), 0);
}

// While the request stands, DevOpen and fiscal commands answer 95. VerificaFiscalizzazione ends it
// only with the identifier given to the fault: a wrong one gets 3 and the right one 0.
TEST_F(FaultInjection, TheIntegrationRequestWantsItsIdentifier) {
  // With the port closed DevOpen would answer -1 and hide the 95 this test is about.
  EXPECT_EQ(put(*box_, "CommOpen", Variant::boolean(true)), com::S_OK);
  // boxRef refers to this local, which must live as long as the calls that use it.
  Ref<Dispatch> box = box_;
  Variant boxRef = Variant::refDispatch(&box);
  EXPECT_EQ(rv(*drawer_, "DevOpen", {boxRef}), 0);
  ASSERT_EQ(ctl({"fault", "integration", "ID-1374"}), 0);
  EXPECT_EQ(rv(*drawer_, "DevOpen", {boxRef}), 95);
  EXPECT_EQ(rv(*fiscal_, "Fisc_Apertura"), 95);
  Variant answer = outText();
  EXPECT_EQ(rv(*fiscal_, "VerificaFiscalizzazione", {text("SBAGLIATO"), answer}), 3);
  EXPECT_EQ(rv(*fiscal_, "VerificaFiscalizzazione", {text("ID-1374"), answer}), 0);
  EXPECT_EQ(rv(*drawer_, "DevOpen", {boxRef}), 0);

  // The same request answered through the box's direct I/O, as the server does at start-up.
  ASSERT_EQ(ctl({"fault", "integration"}), 0);
  EXPECT_EQ(rv(*drawer_, "DevOpen", {boxRef}), 95);
  EXPECT_EQ(rv(*box_, "DirectIO", {text("QUALSIASI")}), -1);
  // Direct I/O is answered later, so the request is given time to be settled before the next
  // opening.
  pumpFor(300);
  EXPECT_EQ(rv(*drawer_, "DevOpen", {boxRef}), 0);
}

// The same opening is tried before and after the port is opened, and only CommOpen in between
// turns the -1 into 0.
TEST_F(FaultInjection, DevOpenNeedsTheBoxPortOpen) {
  Ref<Dispatch> box = box_;
  Variant boxRef = Variant::refDispatch(&box);
  EXPECT_EQ(rv(*fiscal_, "DevOpen", {boxRef}), -1);
  EXPECT_EQ(put(*box_, "CommPort", Variant::i2(4)), com::S_OK);
  EXPECT_EQ(put(*box_, "CommSettings", Variant::text("9600,n,8,1")), com::S_OK);
  EXPECT_EQ(put(*box_, "CommOpen", Variant::boolean(true)), com::S_OK);
  EXPECT_EQ(rv(*fiscal_, "DevOpen", {boxRef}), 0);
  EXPECT_EQ(rv(*fiscal_, "DevClose", {boxRef}), 0);
  Ref<Dispatch> badge = create("VokSim.Badge");
  EXPECT_EQ(rv(*badge, "DevOpen"), 0);  // its own port: no box
}

// The fault takes a count of openings to fail, which has to be a positive number: a missing count,
// 0 and a word are refused.
TEST_F(FaultInjection, TheNextOpeningsFailThenAnswerNormally) {
  EXPECT_EQ(put(*box_, "CommOpen", Variant::boolean(true)), com::S_OK);
  Ref<Dispatch> box = box_;
  Variant boxRef = Variant::refDispatch(&box);
  Ref<Dispatch> badge = create("VokSim.Badge");
  Ref<Dispatch> topUp = create("VokSim.PhoneTopUp");
  EXPECT_NE(ctl({"fault", "devopen"}), 0);
  EXPECT_NE(ctl({"fault", "devopen", "0"}), 0);
  EXPECT_NE(ctl({"fault", "devopen", "tre"}), 0);

  // Any control's opening uses one up, BoxDevOpen as well; other calls leave them alone.
  ASSERT_EQ(ctl({"fault", "devopen", "3"}), 0);
  EXPECT_EQ(rv(*fiscal_, "Fisc_Apertura"), 0);
  EXPECT_EQ(rv(*drawer_, "DevClose", {boxRef}), 0);
  // The count of 3 goes down with the drawer, the badge reader and the phone top-up, one each, so
  // the fourth opening is the first to answer 0.
  EXPECT_EQ(rv(*drawer_, "DevOpen", {boxRef}), -1);
  EXPECT_EQ(rv(*badge, "DevOpen"), -1);
  EXPECT_EQ(rv(*topUp, "BoxDevOpen", {boxRef}), -1);
  EXPECT_EQ(rv(*drawer_, "DevOpen", {boxRef}), 0);
  EXPECT_EQ(rv(*topUp, "BoxDevOpen", {boxRef}), 0);

  // Clearing drops the openings still left: none of the five is used before the clear, and the
  // next one succeeds.
  ASSERT_EQ(ctl({"fault", "devopen", "5"}), 0);
  ASSERT_EQ(ctl({"clear", "devopen"}), 0);
  EXPECT_EQ(rv(*badge, "DevOpen"), 0);
}

// Two failures are ordered and one is used. After all controls are gone and a new one is made,
// exactly one must be left: -1, then 0.
TEST_F(FaultInjection, FailingOpeningsLeftAreKeptWithTheState) {
  Ref<Dispatch> badge = create("VokSim.Badge");
  ASSERT_EQ(ctl({"fault", "devopen", "2"}), 0);
  EXPECT_EQ(rv(*badge, "DevOpen"), -1);
  // All five controls are let go, the fixture's too, because the register is to be read again from
  // its folder and not found still in memory.
  badge.reset();
  fiscal_.reset();
  printer_.reset();
  drawer_.reset();
  box_.reset();
  badge = create("VokSim.Badge");  // the register read again from its folder
  EXPECT_EQ(rv(*badge, "DevOpen"), -1);
  EXPECT_EQ(rv(*badge, "DevOpen"), 0);
}

// The report needs more than the five lines left, so it stops half-way with 7 and GetStatus
// answers 40. RestartAnomaliaCarta can finish it only once there is paper.
TEST_F(FaultInjection, PaperRunningOutInAReportLeavesItOpenUntilTheRecovery) {
  EXPECT_EQ(rv(*fiscal_, "Fisc_Apertura"), 0);
  EXPECT_EQ(sale(), 0);
  EXPECT_EQ(rv(*fiscal_, "Pagamento", {text(""), text("")}), 0);
  EXPECT_EQ(rv(*fiscal_, "Fisc_Chiusura"), 0);
  ASSERT_EQ(ctl({"fault", "paper", "5"}), 0);  // five more lines of paper
  EXPECT_EQ(rv(*fiscal_, "Fisc_CancRapporto"), 7);
  EXPECT_EQ(call(*fiscal_, "GetStatus", {Variant::missing()}).value, 40);
  EXPECT_EQ(rv(*fiscal_, "RestartAnomaliaCarta"), 7);  // still no paper
  ASSERT_EQ(ctl({"clear", "paper"}), 0);
  EXPECT_EQ(rv(*fiscal_, "RestartAnomaliaCarta"), 0);
  EXPECT_EQ(call(*fiscal_, "GetStatus", {Variant::missing()}).value, 41);
  EXPECT_NE(env_.roll().find("AZZERAMENTO N."), std::string::npos);  // printed after all
  // Register 5 counts the closes: the report interrupted and then resumed counts as one.
  Variant closes = outText();
  EXPECT_EQ(rv(*fiscal_, "GetRegister", {Variant::i2(5), closes}), 0);
  EXPECT_EQ(cellText(closes), "1");
}

// The time is measured around the named command; 150 is a lower bound, as the call may take longer
// but not less.
TEST_F(FaultInjection, LatencyDelaysTheCommandItNames) {
  ASSERT_EQ(ctl({"latency", "150", "Fisc_Apertura"}), 0);
  const uint32_t start = clock::tickCount();
  EXPECT_EQ(rv(*fiscal_, "Fisc_Apertura"), 0);
  EXPECT_GE(clock::ticksSince(start), 150u);
  ASSERT_EQ(ctl({"latency", "0", "Fisc_Apertura"}), 0);
}

// The fiscal printer and the application control wait for the register as long as their
// TimeOut: a command slower than that is no answer, and the register does not carry it out.
TEST_F(FaultInjection, ACommandSlowerThanTheTimeOutIsNoAnswer) {
  Ref<Dispatch> application = create("VokSim.Application");
  struct Case {
    Dispatch* control;
    const char* method;
  };
  // Both controls have a TimeOut of their own, so each is set and tested in its own round.
  for (const Case c :
       {Case{fiscal_.get(), "Fisc_Apertura"}, Case{application.get(), "App_AperturaScontrino"}}) {
    SCOPED_TRACE(c.method);
    // The delay of 400 lies between the two time-outs used here: longer than 200, so the first
    // call gives up, and shorter than 1000, so the second gets its answer.
    ASSERT_EQ(ctl({"latency", "400", c.method}), 0);
    ASSERT_EQ(put(*c.control, "TimeOut", Variant::i4(200)), com::S_OK);
    uint32_t start = clock::tickCount();
    EXPECT_EQ(rv(*c.control, c.method), -1);
    const uint32_t waited = clock::ticksSince(start);
    EXPECT_GE(waited, 200u);
    EXPECT_LT(waited, 400u) << "the control gives up at its time-out";
    // The delay names only the opening, so this query is not slowed.
    EXPECT_EQ(call(*fiscal_, "GetStatus", {Variant::missing()}).value, 41) << "nothing opened";

    ASSERT_EQ(put(*c.control, "TimeOut", Variant::i4(1000)), com::S_OK);
    start = clock::tickCount();
    EXPECT_EQ(rv(*c.control, c.method), 0);
    EXPECT_GE(clock::ticksSince(start), 400u);
    EXPECT_EQ(call(*fiscal_, "GetStatus", {Variant::missing()}).value, 42);
    ASSERT_EQ(ctl({"latency", "0", c.method}), 0);
    // Voids and closes the receipt just opened, so that the next round finds the register idle at
    // 41 again.
    ASSERT_EQ(rv(*fiscal_, "Fisc_Annullamento"), 0);
    ASSERT_EQ(rv(*fiscal_, "Fisc_Chiusura"), 0);
  }
}

// With postponed printing the close answers at once with 7 while the printer prints the
// receipt, and the printer's status says so; afterwards all of it is on the roll and in the
// journal, and the register takes commands again.
TEST_F(FaultInjection, APostponedPrintAnswersSevenUntilThePrinterIsDone) {
  // Keeps the printer busy long enough for the checks that follow the close to see the print still
  // in progress.
  ASSERT_EQ(ctl({"printtime", "300"}), 0);
  ASSERT_EQ(put(*fiscal_, "StampaDifferita", Variant::boolean(true)), com::S_OK);
  ASSERT_EQ(rv(*fiscal_, "Fisc_Apertura"), 0);
  ASSERT_EQ(sale(), 0);
  ASSERT_EQ(rv(*fiscal_, "Pagamento", {text(""), text("")}), 0);
  const uint32_t start = clock::tickCount();
  EXPECT_EQ(rv(*fiscal_, "Fisc_Chiusura"), 7);
  EXPECT_EQ(printerStatus(), "996 Stampa in corso");
  EXPECT_EQ(rv(*fiscal_, "Fisc_Apertura"), 7) << "the printer is busy";
  // 41, not 42: for the register the receipt is closed although its print is not finished.
  EXPECT_EQ(call(*fiscal_, "GetStatus", {Variant::missing()}).value, 41);
  // Polls the printer while messages are pumped; each poll also checks that the query itself
  // answers 0.
  ASSERT_TRUE(pumpUntil([this] { return printerStatus() == "0 Stampante pronta"; }, 2000));
  EXPECT_GE(clock::ticksSince(start), 300u);

  EXPECT_NE(env_.roll().find("SCONTRINO N. 0001"), std::string::npos) << env_.roll();
  std::string journal;
  ASSERT_TRUE(fs::readFile(fs::join(env_.simDir(), kJournalFile), journal));
  EXPECT_NE(journal.find("SCONTRINO N. 0001"), std::string::npos) << journal;
  Variant receipts = outText();
  // Register 3 counts the receipts: one, so neither the postponed print nor the opening refused
  // meanwhile was counted as another.
  EXPECT_EQ(rv(*fiscal_, "GetRegister", {Variant::i2(3), receipts}), 0);
  EXPECT_EQ(cellText(receipts), "1");

  // Printing as it goes: the close answers when the receipt is printed.
  ASSERT_EQ(put(*fiscal_, "StampaDifferita", Variant::boolean(false)), com::S_OK);
  ASSERT_EQ(rv(*fiscal_, "Fisc_Apertura"), 0);
  ASSERT_EQ(sale(), 0);
  ASSERT_EQ(rv(*fiscal_, "Pagamento", {text(""), text("")}), 0);
  EXPECT_EQ(rv(*fiscal_, "Fisc_Chiusura"), 0);
  EXPECT_EQ(printerStatus(), "0 Stampante pronta");
}

// The paper running out while the receipt prints is the paper end, not a print in progress.
TEST_F(FaultInjection, APostponedPrintCutShortByThePaperEndWaitsForTheRecovery) {
  ASSERT_EQ(put(*fiscal_, "StampaDifferita", Variant::boolean(true)), com::S_OK);
  ASSERT_EQ(rv(*fiscal_, "Fisc_Apertura"), 0);
  ASSERT_EQ(sale(), 0);
  ASSERT_EQ(rv(*fiscal_, "Pagamento", {text(""), text("")}), 0);
  // Two lines are fewer than the receipt needs, so the print stops part-way.
  ASSERT_EQ(ctl({"fault", "paper", "2"}), 0);
  // The same 7 as for a postponed print, which is why the printer's status is read next: it must
  // say 11 and not 996.
  EXPECT_EQ(rv(*fiscal_, "Fisc_Chiusura"), 7);
  EXPECT_EQ(printerStatus(), "11 Fine carta");
  ASSERT_EQ(ctl({"clear", "paper"}), 0);
  EXPECT_EQ(rv(*fiscal_, "RestartAnomaliaCarta"), 0);
  EXPECT_EQ(printerStatus(), "0 Stampante pronta");
  EXPECT_NE(env_.roll().find("SCONTRINO N. 0001"), std::string::npos) << env_.roll();
}

// A fault is part of the saved state: controls made after all the old ones were released still
// answer 7 with no fault set again.
TEST_F(FaultInjection, FaultsAreKeptWithTheRegistersState) {
  ASSERT_EQ(ctl({"fault", "cover"}), 0);
  fiscal_.reset();
  printer_.reset();
  drawer_.reset();
  box_.reset();
  fiscal_ = create("VokSim.FiscalPrinter");
  printer_ = create("VokSim.Printer");
  EXPECT_EQ(rv(*fiscal_, "Fisc_Apertura"), 7);
  EXPECT_EQ(printerStatus(), "6 Coperchio aperto");
}

}  // namespace
}  // namespace vok::sim::testing
