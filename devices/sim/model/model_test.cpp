// The register model on its own: what it stores, how it reads damaged files back, and the
// rules behind the numbers it answers.
#include <gtest/gtest.h>

#include "devices/sim/model/control_commands.h"
#include "devices/sim/model/money.h"
#include "devices/sim/model/register.h"
#include "devices/sim/model/sim_dir.h"
#include "devices/sim/model/state_file.h"
#include "platform/files.h"
#include "platform/testing.h"

namespace vok::sim {
namespace {

TEST(SimMoney, AmountsAndPercentages) {
  EXPECT_EQ(parseAmount(" 1250 "), 1250);
  // One case for each refusal: nothing, only blanks, a sign, a separator, an exponent, a trailing
  // letter, and thirteen digits where twelve are the limit.
  for (const char* bad : {"", "  ", "-5", "12,50", "1e3", "12a", "1234567890123"})
    EXPECT_FALSE(parseAmount(bad)) << bad;
  EXPECT_EQ(formatAmount(0), "0,00");
  EXPECT_EQ(formatAmount(5), "0,05");
  EXPECT_EQ(formatAmount(-1999), "-19,99");
  EXPECT_EQ(parsePercent("10%"), 100);
  EXPECT_EQ(parsePercent("12,5%"), 125);
  // In turn: no percent sign, no digits, zero, above one hundred, two decimals, not a number.
  for (const char* bad : {"10", "%", "0%", "101%", "1,25%", "x%"})
    EXPECT_FALSE(parsePercent(bad)) << bad;
}

TEST(SimStateFile, KeepsEveryValueAndSkipsDamagedLines) {
  StateFile f;
  // The line feed and the backslash must both come back unchanged from a format that is read line
  // by line.
  f.set("a.text", "riga 1\nriga 2 \\ fine");
  f.setInt("a.number", -42);
  f.setDouble("a.date", 39845.75);
  const StateFile g =
      StateFile::parse(f.serialize() + "questa riga non ha uguale\n=senza chiave\n");
  EXPECT_EQ(g.get("a.text"), "riga 1\nriga 2 \\ fine");
  EXPECT_EQ(g.getInt("a.number"), -42);
  EXPECT_DOUBLE_EQ(g.getDouble("a.date"), 39845.75);
  EXPECT_EQ(g.getInt("a.text", 7), 7);  // not a number: the default
  // Still three values: the two lines added by hand, one without an equals sign and one without a
  // key, left nothing behind.
  EXPECT_EQ(g.withPrefix("a.").size(), 3u);
}

TEST(SimJournal, ADocumentCutShortIsIgnoredAndTheRestKept) {
  testing::TempDir dir;
  const std::string path = dir.file("journal.txt");
  JournalDoc doc{1, 1, 39845.5, DocKind::Fiscal, 250, {"PANE 2,50"}};
  const std::string whole = journalRecord(doc);
  // Three kinds of damage follow the good document: a block with no end marker, a complete block
  // whose header is refused for its kind, and a header cut after 20 characters, which leaves three
  // fields instead of five.
  ASSERT_TRUE(fs::writeFileAtomic(path, whole + "#DOC|1|2|01/02/2009 13:00:00|F|100\n|RIGA\n" +
                                            "#DOC|x|y|non una data|Q|0\n#END\n" +
                                            whole.substr(0, 20)));
  Journal j(path);
  j.load();
  ASSERT_EQ(j.count(), 1u);
  EXPECT_EQ(j.first()->lines, std::vector<std::string>{"PANE 2,50"});
  JournalQuery q;
  q.fromDay = 39845;
  q.toDay = 39845;
  EXPECT_EQ(j.select(q).size(), 1u);
  q.fiscalOnly = true;
  // The only document has number 1 on the first day of the range, so a lower bound of 2 excludes
  // it.
  q.fromNumber = 2;
  EXPECT_TRUE(j.select(q).empty());
  // The time of day is dropped before comparing, so 39845.9 finds the document of 39845.5.
  EXPECT_EQ(j.zBlocksOn(39845.9), std::make_pair(1, 1));
  EXPECT_FALSE(j.zBlocksOn(39846));
}

TEST(SimFiscalMemory, ReadsBackItsRecordsAndSkipsDamage) {
  testing::TempDir dir;
  const std::string path = dir.file("fm.txt");
  {
    FiscalMemory m(path);
    ASSERT_TRUE(m.append({1, 39845.9, 3000, 1, 0, 249, 0, 3000}));
  }
  std::string text;
  ASSERT_TRUE(fs::readFile(path, text));
  // Neither added line may count: the last number must stay 1, although the second line carries
  // number 2.
  ASSERT_TRUE(
      fs::writeFileAtomic(path, text + "Z|nope\nZ|2|01/02/2009|1|2|3|4|5|6"));  // no line end
  FiscalMemory m(path);
  m.load();
  ASSERT_EQ(m.records().size(), 1u);
  EXPECT_EQ(m.records()[0].dailyTotal, 3000);
  EXPECT_EQ(m.lastNumber(), 1);
}

TEST(SimFaults, GateOrderAndOneShotError) {
  Faults f;
  EXPECT_FALSE(f.gate(Gate::Fiscal));
  f.set(FaultKind::Integration, true);
  f.set(FaultKind::PaperEnd, true);
  // With both faults on, the answer depends on the gate: a query passes, printing gives 7 and a
  // fiscal operation gives 95.
  EXPECT_EQ(f.gate(Gate::Query), std::nullopt);
  EXPECT_EQ(f.gate(Gate::Print), 7);
  EXPECT_EQ(f.gate(Gate::Fiscal), 95);
  f.setNextError(13);
  bool usedUp = false;
  // The query gate neither reports the pending error nor uses it up; the print gate then does
  // both, and 13 comes ahead of the 7 seen before.
  EXPECT_EQ(f.gate(Gate::Query, &usedUp), std::nullopt);
  EXPECT_FALSE(usedUp);
  EXPECT_EQ(f.gate(Gate::Print, &usedUp), 13);
  EXPECT_TRUE(usedUp);
  f.set(FaultKind::Busy, true);
  // Busy stops even the query gate, while the gate None still lets calls through.
  EXPECT_EQ(f.gate(Gate::Query), -5);
  EXPECT_EQ(f.gate(Gate::None), std::nullopt);
  StateFile s;
  f.setLatency("vendita", 20);
  f.save(s);
  Faults g;
  g.load(s);
  EXPECT_TRUE(g.active(FaultKind::Busy));
  // Method names match whatever their case, and a method with no latency set answers 0.
  EXPECT_EQ(g.latencyFor("VENDITA"), 20);
  EXPECT_EQ(g.latencyFor("Pagamento"), 0);
}

class SimRegister : public ::testing::Test {
 protected:
  // The test framework builds a new fixture for each test, so each one starts in its own empty
  // folder.
  testing::TempDir dir_;
};

TEST_F(SimRegister, ItsStateIsWhatAnotherRegisterOnTheFolderReads) {
  {
    // The inner block ends this register's life with a receipt still open, so the next one can
    // know of it only from the folder.
    Register r(dir_.path());
    ASSERT_EQ(r.fiscal().open(), 0);
    ItemRequest item;
    item.description = "PANE";
    item.amount = "250";
    ASSERT_EQ(r.fiscal().sale(item), 0);
    int16_t logo = 0;
    ASSERT_EQ(r.presetLine(LineTable::Header, 5, "NUOVA RIGA", 0, 1, logo), 0);
    r.setDrawer(1, true);
  }
  Register again(dir_.path());
  EXPECT_EQ(again.status(), Status::FiscalOpen);
  EXPECT_EQ(again.receipt().total(), 250);
  EXPECT_EQ(again.presets().line(LineTable::Header, 5).text, "NUOVA RIGA");
  EXPECT_TRUE(again.peripherals().drawerOpen[1]);
  EXPECT_EQ(again.fiscal().payment("", "", {}, false), 0);
  EXPECT_EQ(again.fiscal().close(), 0);
  EXPECT_EQ(again.reports().dailyClose(), 0);
  // The second register is still alive here, so the close must already be on disk without waiting
  // for its destructor. The day's total restarts at 0 while the grand total keeps the 250.
  Register third(dir_.path());
  EXPECT_EQ(third.closes(), 1);
  EXPECT_EQ(third.day().total, 0);
  EXPECT_EQ(third.grandTotal(), 250);
}

TEST_F(SimRegister, ADamagedStateFileStartsFromADefinedState) {
  // A status the register must not accept, a count of receipt lines with no lines behind it, and a
  // line without an equals sign. The register must still come up ready and able to open a receipt.
  ASSERT_TRUE(fs::writeFileAtomic(dir_.file(kStateFile), "status=99\nreceipt.lines=5\nzzz\n"));
  Register r(dir_.path());
  EXPECT_EQ(r.status(), Status::Ready);
  EXPECT_EQ(r.fiscal().open(), 0);
}

TEST_F(SimRegister, ControlCommandsRunOnTheStoredRegister) {
  Register r(dir_.path());
  // This program sets up no catalogue: the English message.
  EXPECT_EQ(checkControlCommand({"fault", "paper", "x"}), "not a number of lines: x");
  EXPECT_EQ(runControlCommand(r, {"fault", "noanswer"}), kControlOk);
  EXPECT_TRUE(r.faults().active(FaultKind::NoAnswer));
  EXPECT_EQ(runControlCommand(r, {"clear", "noanswer"}), kControlOk);
  EXPECT_FALSE(r.faults().active(FaultKind::NoAnswer));
  EXPECT_EQ(runControlCommand(r, {"card", "insert", "CARTA9", "100"}), kControlOk);
  EXPECT_EQ(r.peripherals().card.id, "CARTA9");
  EXPECT_EQ(runControlCommand(r, {"fault", "paper", "0"}), kControlOk);
  EXPECT_EQ(r.faults().printerCondition(), 11);
  EXPECT_EQ(runControlCommand(r, {"printtime", "2500"}), kControlOk);
  // A second register reads the folder while the first is still in use, so the command itself must
  // have stored the value.
  EXPECT_EQ(Register(dir_.path()).faults().postponedPrintMs(), 2500) << "kept with the state";
  EXPECT_EQ(runControlCommand(r, {"clear", "printtime"}), kControlOk);
  EXPECT_EQ(r.faults().postponedPrintMs(), Faults::kDefaultPostponedPrintMs);
  // An unknown command and a known command with a wrong argument give different results.
  EXPECT_EQ(runControlCommand(r, {"nonsense"}), kControlBadCommand);
  EXPECT_EQ(runControlCommand(r, {"card", "flip"}), kControlBadArguments);
}

TEST(SimDirectory, FollowsVokSimDir) {
  // The "/./" in the path must be gone from the answer.
  testing::ScopedEnv env("VOK_SIM_DIR", "/tmp/./vok-sim-x");
  EXPECT_EQ(simDirectory(), "/tmp/vok-sim-x");
}

}  // namespace
}  // namespace vok::sim
