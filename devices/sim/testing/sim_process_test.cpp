// Across processes: the fiscal memory survives a restart, voksimctl drives a running process
// that hosts the controls, and voksimctl refuses bad input with a clear message.
#include <gtest/gtest.h>

#include "devices/sim/testing/sim_test_support.h"
#include "platform/files.h"

namespace vok::sim::testing {
namespace {

// Fixture for tests that cross process borders. Children started by host and ctl work on the same
// stored register as the controls the test creates itself, so each side sees what the other left.
// GoogleTest builds a fresh fixture for each test, and no test relies on another's state.
class Processes : public ::testing::Test {
 protected:
  // The list is taken by value, so putting "call" in front leaves the caller's list alone.
  // GetRegister 5 @out runs as: call VokSim.FiscalPrinter GetRegister 5 @out.
  ProgramResult host(std::vector<std::string> args) {
    args.insert(args.begin(), "call");
    return runProgram("sim_test_host", args);
  }
  ProgramResult ctl(std::vector<std::string> args) { return runProgram("voksimctl", args); }

  SimEnvironment env_;
  // voksimctl speaks the user's language: these tests read its Italian messages.
  vok::testing::ScopedEnv italian_{"LC_ALL", "it_IT.UTF-8"};
};

TEST_F(Processes, TheDailyCloseCounterSurvivesARestart) {
  {
    // The inner block releases this control before the first child starts, so the child must read
    // the counter from what was stored.
    Ref<Dispatch> fp = create("VokSim.FiscalPrinter");
    EXPECT_EQ(rv(*fp, "Fisc_Apertura"), 0);
    EXPECT_EQ(rv(*fp, "Vendita", {text("PANE"), text("250"), text("0")}), 0);
    // An empty amount pays all that is due, here 250. The close on the next line answers 5 if the
    // receipt is not paid.
    EXPECT_EQ(rv(*fp, "Pagamento", {text(""), text("")}), 0);
    EXPECT_EQ(rv(*fp, "Fisc_Chiusura"), 0);
    EXPECT_EQ(rv(*fp, "Fisc_CancRapporto"), 0);
  }
  // Another process reads the counter, and makes the second close.
  ProgramResult read = host({"VokSim.FiscalPrinter", "GetRegister", "5", "@out"});
  EXPECT_EQ(read.status, 0) << read.err;
  // The return code comes first, then the value for the @out argument. Register 5 counts daily
  // closes: one so far.
  EXPECT_EQ(read.out, "rc=0\nout1=1\n");
  ProgramResult close = host({"VokSim.FiscalPrinter", "Fisc_CancRapporto"});
  EXPECT_EQ(close.out, "rc=0\n");
  ProgramResult grand = host({"VokSim.FiscalPrinter", "GetRegister", "1", "@out"});
  // The grand total still holds the 250 sold before two daily closes, so a close must not clear
  // it.
  EXPECT_EQ(grand.out, "rc=0\nout1=250\n");

  Ref<Dispatch> fp = create("VokSim.FiscalPrinter");
  Variant closes = outText();
  EXPECT_EQ(rv(*fp, "GetRegister", {Variant::i2(5), closes}), 0);
  // One close was made here and one by the child.
  EXPECT_EQ(cellText(closes), "2");
  std::string memory;
  ASSERT_TRUE(fs::readFile(env_.simDir() + "/fiscal_memory.txt", memory));
  // rfind from position 0 can match only at the start, which makes this a "begins with" check. The
  // newline in the next search ties the second record to the start of a line.
  EXPECT_EQ(memory.rfind("Z|1|", 0), 0u) << memory;
  EXPECT_NE(memory.find("\nZ|2|"), std::string::npos) << memory;
}

TEST_F(Processes, VoksimctlInjectsABarcodeAndAFaultIntoTheHostingProcess) {
  vok::testing::TempDir outputs;
  RunningProgram listener("sim_test_host", {"listen"}, outputs.file("listen.out"));
  ASSERT_TRUE(listener.started());
  // Wait for READY before using voksimctl: with no process hosting the controls, scan is refused
  // with status 1 and a fault goes to the stored state instead.
  ASSERT_TRUE(listener.waitForOutput("READY", 20000)) << listener.output();
  ProgramResult fault = ctl({"fault", "busy"});
  EXPECT_EQ(fault.status, 0) << fault.err;
  EXPECT_EQ(fault.out, "");  // delivered to the process, not to the stored state
  ProgramResult scan = ctl({"scan", "8001234567890"});
  EXPECT_EQ(scan.status, 0) << scan.err;
  // The output is searched only after the listener has ended with status 0, so its last lines are
  // there.
  ASSERT_EQ(listener.wait(20000), 0) << listener.output();
  EXPECT_NE(listener.output().find("BARCODE 8001234567890 thread=same"), std::string::npos)
      << listener.output();
  EXPECT_NE(listener.output().find("OPEN rc=-5"), std::string::npos) << listener.output();

  ProgramResult status = ctl({"status"});
  EXPECT_EQ(status.status, 0);
  // The listener is gone by now, yet the fault it was given is still listed: it outlives the
  // process.
  EXPECT_NE(status.out.find("Processo con i controlli: nessuno"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("Guasti: busy"), std::string::npos) << status.out;
}

TEST_F(Processes, VoksimctlRefusesBadInputClearly) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  // Status 2 marks a command line that is wrong in itself, status 1 a valid command that cannot be
  // carried out. The number 60001 gets the same message as a word, so the range is checked as well
  // as the form. The scan row needs no control to be alive in this test.
  const Case cases[] = {
      {{}, 2, "uso: voksimctl"},
      {{"teleport"}, 2, "comando sconosciuto: teleport"},
      {{"key", "9"}, 2, "posizione della chiave non valida: 9"},
      {{"drawer", "1"}, 2, "argomenti errati; uso: drawer N open|close"},
      {{"fault", "flood"}, 2, "guasto sconosciuto: flood"},
      {{"fault", "devopen", "0"}, 2, "fault devopen vuole il numero di aperture"},
      {{"latency", "lenta"}, 2, "latenza non valida"},
      {{"printtime", "lenta"}, 2, "durata della stampa non valida"},
      {{"printtime", "60001"}, 2, "durata della stampa non valida"},
      {{"roll", "0"}, 2, "numero di righe non valido: 0"},
      {{"--dir"}, 2, "--dir vuole una cartella"},
      {{"scan", "123"}, 1, "nessun processo ospita i controlli"},
  };
  for (const Case& c : cases) {
    ProgramResult r = ctl(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // The C locale gets the English messages.
  vok::testing::ScopedEnv english("LC_ALL", "C");
  // The same bad command as in the table, so the language is the only difference.
  ProgramResult r = ctl({"drawer", "1"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("wrong arguments; usage: drawer N open|close"), std::string::npos) << r.err;
  EXPECT_NE(ctl({"--help"}).out.find("Examples:"), std::string::npos);
}

TEST_F(Processes, VoksimctlChangesTheStoredRegisterAndShowsTheRoll) {
  ProgramResult fault = ctl({"fault", "paper"});
  EXPECT_EQ(fault.status, 0) << fault.err;
  // With no host the command says so and changes the stored state, which the control created next
  // picks up as error 7.
  EXPECT_NE(fault.out.find("nessun processo attivo"), std::string::npos);
  Ref<Dispatch> fp = create("VokSim.FiscalPrinter");
  EXPECT_EQ(rv(*fp, "Fisc_Apertura"), 7);
  EXPECT_EQ(rv(*fp, "Fisc_Rapporto"), 7);
  // Release the control first, so that no process hosts the register and clear works on the stored
  // state that the next control loads.
  fp.reset();
  EXPECT_EQ(ctl({"clear"}).status, 0);
  fp = create("VokSim.FiscalPrinter");
  EXPECT_EQ(rv(*fp, "Fisc_Rapporto"), 0);
  fp.reset();
  ProgramResult all = ctl({"roll"});
  EXPECT_EQ(all.status, 0);
  EXPECT_NE(all.out.find("LETTURA GIORNALIERA"), std::string::npos);
  ProgramResult tail = ctl({"roll", "1"});
  // The report ends with a rule of 40 equals signs, and roll 1 must print that last line alone.
  EXPECT_EQ(tail.out, std::string(40, '=') + "\n");
  ProgramResult status = ctl({"--dir", env_.simDir(), "status"});
  EXPECT_NE(status.out.find("Stato: 41 Pronto"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("Guasti: nessuno"), std::string::npos) << status.out;
}

}  // namespace
}  // namespace vok::sim::testing
