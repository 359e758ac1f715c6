// Jobs end to end: job files in IN, run by job threads through the real core window on the
// simulated register, their output files in OUT.
#include "server/exec/job_thread/job_thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

#include <unistd.h>

#include "devices/sim/model/sim_dir.h"
#include "lib/codes/result_codes.h"
#include "platform/fault.h"
#include "server/exec/job_thread/result_line.h"
#include "server/exec/job_thread/worker_threads.h"

#include "server/app/job_tests/job_test_support.h"

namespace vok::exec::testing {
namespace {

// The tests drive whole jobs. They put an XML job file into IN, have the core window start it and
// serve the client window until the job's end code arrives, then check the output file, the lines
// the core executed, the log and the exchange folders. The constants are command holders joined
// into receipts; their order is the order of execution. Simulator faults, executed lines and the
// client's questions carry over from one job to the next within a test, so a test with several
// jobs clears them, counts differences or expects running totals.
const std::string kOpen = "<CMD><FISCALOPEN/></CMD>";
// Reaches the register as SALE;ARTICOLO;100;1;;;; with D, A and R in that order and the remaining
// fields empty.
const std::string kSale = "<CMD><SALE><D>ARTICOLO</D><A>100</A><R>1</R></SALE></CMD>";
const std::string kPayment = "<CMD><PAYMENT><A></A><D>Contati</D></PAYMENT></CMD>";
const std::string kClose = "<CMD><FISCALCLOSE/></CMD>";
// The closing line of a job that went well. It carries 1000, while the end code the client
// receives for the same job is 0.
const std::string kDone = "ECR      : 1000, File di scambio elaborato correttamente.";

class JobThreadTest : public JobTest {};

// Sets the layout the other tests count on: six header lines (rule, title, source, creation time,
// rule, blank), then the results from index 6. One information line and the closing line make 8; a
// job with a single result line makes 7.
TEST_F(JobThreadTest, AReceiptJobSucceedsAndItsOutputHoldsHeaderInformationAndClosingLine) {
  const std::string job = putJob(
      "receipt.xml", kOpen + kSale + kPayment + kClose + "<CMD><GETINFO><N>3</N></GETINFO></CMD>");
  EXPECT_EQ(runJob(job), 0);

  const std::vector<std::string> out = output(job);
  // An assertion that stops the test, because the indexed checks below would read past the end of
  // a shorter output.
  ASSERT_EQ(out.size(), 8u) << ::testing::PrintToString(out);
  EXPECT_EQ(out[0], std::string(73, '/'));
  EXPECT_EQ(out[1], "//VOK Manager - Output file");
  // The header names the job file by its path in IN, although the file is gone from there when the
  // job has ended.
  EXPECT_EQ(out[2], "//File Source: " + io_.file("IN/" + job));
  // Only the label is compared, as the rest of the line changes from run to run.
  EXPECT_EQ(out[3].rfind("//Created    : ", 0), 0u);
  EXPECT_EQ(out[4], std::string(73, '/'));
  EXPECT_EQ(out[5], "");
  EXPECT_EQ(out[6], "ECR [GETINFO] : Result, " + core_.ecrItem(3));
  EXPECT_EQ(out[7], kDone);
  // GETINFO 3 made no device call; the receipt's three did, and the register is ready again.
  EXPECT_EQ(executedCount("GETINFO"), 0u);
  EXPECT_EQ(executedCount("SALE"), 1u) << ::testing::PrintToString(core_.executedLines());
  EXPECT_EQ(executedCount("FISCALCLOSE"), 1u);
  // IN and TEMP must be empty and OUT must hold exactly this one file, so the job also has to
  // remove its own job file.
  EXPECT_TRUE(exchangeFoldersHoldOnly({"PC1-receipt.out"}));
  EXPECT_TRUE(
      log_.inOrder({">>Execute source file: " + io_.file("IN/" + job), "-->OpenWorkSession() ...",
                    "-->CloseWorkSession() ...", "  >> Close Fiscal control",
                    "  >> Close with return code : 0", " >> End job successful, exit code : 0"}));
}

// The job file is a bare <ECR></ECR>. No command adds a line, so the output is the six header
// lines and the closing line, 7 in all.
TEST_F(JobThreadTest, AJobOfOnlyTheConfigurationLineSucceeds) {
  const std::string job = putJob("empty.xml", "");
  EXPECT_EQ(runJob(job), 0);
  const std::vector<std::string> out = output(job);
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[6], kDone);
  EXPECT_TRUE(exchangeFoldersHoldOnly({"PC1-empty.out"}));
}

// A job is translated as a whole before any of it runs. The bracketed number is the position of
// the faulty command: NOSUCH is the third holder, hence XML[0003], and the bad date stands in the
// first, hence XML[0001]. Faults of the document itself, 511 and 502, have no number.
TEST_F(JobThreadTest, TranslationFailuresWriteTheXmlLineAndEndWithTheMappedCode) {
  struct Case {
    std::string file;
    // When empty, no file is written and the job names one that does not exist in IN.
    std::string text;
    int32_t code;
    std::string line;  // the output's result line; "" for none of the thread's own
  };
  // Two good commands placed ahead of the fault. They would show up among the executed lines if
  // the job ran up to the point where translation fails.
  const std::string sale = kOpen + kSale;
  const std::vector<Case> cases{
      {"PC1-unknown.xml", "<ECR>" + sale + "<CMD><NOSUCH/></CMD></ECR>", 505,
       "XML[0003]: 505, Errore nel file di comando. L'elenco riporta un comando non corretto e/o "
       "non gestito dal modulo."},
      {"PC1-root.xml", "<JOB>" + sale + "</JOB>", 511,
       text::ansi("XML      : 511, Il documento XML caricato non è del tipo previsto (ECR).")},
      {"PC1-date.xml",
       "<ECR><CMD><DATEREPORT><F>1/2/2009</F><T>28/02/2009</T></DATEREPORT></CMD></ECR>", 506,
       "XML[0001]: 506, Errore nel file di comando. Un tag di comando riporta un'espressione "
       "costante non prevista."},
      {"PC1-broken.xml", "<ECR><CMD>", 504, ""},
      {"PC1-missing.xml", "", 502,
       "XML      : 502, Errore nell'apertura del file xml. Verificarne il nome e il percorso "
       "specificato."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (!c.text.empty()) {
      ASSERT_TRUE(fs::writeFileAtomic(io_.file("IN/" + c.file), c.text));
    }
    EXPECT_EQ(runJob(c.file), c.code);
    const std::vector<std::string> out = output(c.file);
    if (c.line.empty()) {
      // The translator's own report: its header and one "XML[line , column]" line.
      ASSERT_FALSE(out.empty());
      EXPECT_EQ(out[1], "//VOK Manager - Output file");
      EXPECT_EQ(out.back().rfind("XML[", 0), 0u) << out.back();
      // The header the thread writes ends with a blank line. A report without any blank line
      // therefore did not come from the thread.
      EXPECT_EQ(std::count(out.begin(), out.end(), std::string()), 0);
    } else {
      ASSERT_EQ(out.size(), 7u) << ::testing::PrintToString(out);
      EXPECT_EQ(out[6], c.line);
    }
  }
  // Holds over all five jobs: not even a status query reached the register.
  EXPECT_TRUE(core_.executedLines().empty());
  // The lists are compared position by position, so the names must stand in the order in which
  // listDir returns them. The missing job file gets an output file too.
  EXPECT_TRUE(exchangeFoldersHoldOnly(
      {"PC1-broken.out", "PC1-date.out", "PC1-missing.out", "PC1-root.out", "PC1-unknown.out"}));
}

TEST_F(JobThreadTest, AFailingCommandWritesTheEcrLineWithTheLineCounter) {
  const std::string badSale = "<CMD><SALE><D>ARTICOLO</D><A>MILLE</A><R>1</R></SALE></CMD>";
  const std::string job = putJob("bad.xml", kOpen + badSale + kPayment + kClose);
  EXPECT_EQ(runJob(job), 1003);
  const std::vector<std::string> out = output(job);
  ASSERT_EQ(out.size(), 7u) << ::testing::PrintToString(out);
  EXPECT_EQ(out[6].rfind("ECR[0002]: 1003, ", 0), 0u) << out[6];
  EXPECT_EQ(executedCount("PAYMENT"), 0u);
  EXPECT_TRUE(log_.inOrder({"  >> Execute node command : 2 - SALE;ARTICOLO;MILLE;1;;;;",
                            "  >> Exit with code error : 1003"}));
  EXPECT_TRUE(exchangeFoldersHoldOnly({"PC1-bad.out"}));
}

// With 505 letters the sale becomes "SALE;" (5) + 505 + ";100;1;;;;" (10) = 520 characters. The
// fault shows only when the job reaches that line, so the error carries line number 2 and not an
// XML line.
TEST_F(JobThreadTest, ALineLongerThanTheCapacityFailsTheJob) {
  const std::string longSale =
      "<CMD><SALE><D>" + std::string(505, 'X') + "</D><A>100</A><R>1</R></SALE></CMD>";
  const std::string job = putJob("long.xml", kOpen + longSale + kPayment + kClose);
  EXPECT_EQ(runJob(job), codes::kCommandFileUnreadable);
  const std::vector<std::string> out = output(job);
  ASSERT_EQ(out.size(), 7u) << ::testing::PrintToString(out);
  EXPECT_EQ(out[6].rfind("ECR[0002]: 10018, ", 0), 0u) << out[6];
  // Nothing after the long line ran.
  EXPECT_EQ(executedCount("SALE"), 0u);
  EXPECT_EQ(executedCount("PAYMENT"), 0u);
  EXPECT_TRUE(exchangeFoldersHoldOnly({"PC1-long.out"}));
}

TEST_F(JobThreadTest, APostponedPrintIsAwaitedAndTheJobEndsWellWithItsResultFile) {
  const std::string postponed = "<CMD><SETPRINTPOST><V>1</V></SETPRINTPOST></CMD>";
  const std::string job = putJob("postponed.xml", postponed + kOpen + kSale + kPayment + kClose);
  EXPECT_EQ(runJob(job), 0);
  const std::vector<std::string> out = output(job);
  ASSERT_EQ(out.size(), 7u) << ::testing::PrintToString(out);
  EXPECT_EQ(out[6], kDone);
  EXPECT_TRUE(exchangeFoldersHoldOnly({"PC1-postponed.out"}));
  // The order matters: the wait for the postponed print comes after the closing of the receipt and
  // before the job reports success.
  EXPECT_TRUE(log_.inOrder({">> Ocx Method     : Fisc_Chiusura",
                            ">> Print postponed, wait a little before check the paper status",
                            " >> End job successful, exit code : 0"}));
  // The receipt is whole on the roll, and the register is ready for the next one.
  std::string roll;
  ASSERT_TRUE(fs::readFile(fs::join(simDir_.path(), sim::kRollFile), roll));
  EXPECT_NE(roll.find("SCONTRINO N. 0001"), std::string::npos) << roll;
  // Runs directly on the core, without a job. It leaves a new receipt open, so it belongs at the
  // end of the test.
  EXPECT_EQ(executeOnCore("FISCALOPEN"), 0);
}

// The output file's writes for the receipt job with GETINFO 3: the header, the information
// line, the closing line.
TEST_F(JobThreadTest, AResultThatCannotBeWrittenEndsTheJobWith503AndTheNextJobWorks) {
  struct Case {
    int failingWrite;      // the n-th write to the job's output file fails
    bool receiptRan;       // the register printed the receipt
    size_t outputLines;    // the lines the output file keeps
    const char* lastLine;  // its last one (after the header); "" when it has none
    bool saysNotWritten;   // the log names the output file that was not written
  };
  // The job writes to its output three times. If the first write fails there is no header, and the
  // receipt is not printed. If the second fails, GETINFO, the fifth command, gets 503, and the
  // third write records that as ECR[0005], again 6 + 1 = 7 lines. If the third fails, the
  // information line stays the last one, and only the log can tell of the loss.
  const Case cases[] = {
      {1, false, 0, "", true},
      {2, true, 7,
       "ECR[0005]: 503, Impossibile creare il file di output per registrare l'esecuzione dei "
       "comandi per il file di scambio specificato.",
       false},
      {3, true, 7, "ECR [GETINFO] : Result, ", true},
  };
  const std::string holders =
      kOpen + kSale + kPayment + kClose + "<CMD><GETINFO><N>3</N></GETINFO></CMD>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingWrite);
    const std::string job = putJob("full" + std::to_string(c.failingWrite) + ".xml", holders);
    // The list of executed lines grows over the turns of the loop, so only the difference belongs
    // to this job.
    const size_t salesBefore = executedCount("SALE");
    // Without this, has() would also find the lines logged by the turn before.
    log_.clear();
    // Only writes to paths containing /OUT/ count towards the n-th, so writes to IN or TEMP cannot
    // shift which one fails.
    fault::onlyFor(fault::Site::FileWrite, "/OUT/");
    fault::failNth(fault::Site::FileWrite, c.failingWrite);
    EXPECT_EQ(runJob(job), codes::kNoCommandFile);
    // Lifted before the next turn, whose job file and output must be written under its own fault
    // setting.
    fault::reset();
    EXPECT_EQ(executedCount("SALE") - salesBefore, c.receiptRan ? 1u : 0u);
    const std::vector<std::string> out = output(job);
    // output() gives no lines for an unreadable file as well as for an empty one, so the first
    // case accepts either.
    ASSERT_EQ(out.size(), c.outputLines) << ::testing::PrintToString(out);
    if (!out.empty()) {
      EXPECT_EQ(out.back().rfind(c.lastLine, 0), 0u) << out.back();
    }
    EXPECT_EQ(log_.has("  >> Output file not written: " +
                       io_.file("OUT/PC1-full" + std::to_string(c.failingWrite) + ".out")),
              c.saysNotWritten);
    EXPECT_TRUE(log_.has("  >> Exit with code error : 503"));
    EXPECT_TRUE(fs::listDir(io_.file("IN")).empty());
    EXPECT_TRUE(fs::listDir(io_.file("TEMP")).empty());
  }
  // Once the disk takes writes again, so does the next job.
  const std::string job = putJob("after.xml", holders);
  EXPECT_EQ(runJob(job), 0);
  EXPECT_EQ(output(job).back(), kDone);
}

TEST_F(JobThreadTest, AJobNameThatIsNotABareFileNameEndsWith502AndTouchesNothing) {
  // The file lies where IN/../victim.xml leads. It is a valid empty job that would end with 0 if
  // the thread opened it, so a name let through shows in the end code.
  ASSERT_TRUE(fs::writeFileAtomic(io_.file("victim.xml"), "<ECR></ECR>"));
  // The core refuses such a name; the job thread refuses it by itself as well.
  const uint32_t id = enterWorker(createJobThread("../victim.xml"), "../victim.xml");
  ASSERT_NE(id, 0u);
  EXPECT_EQ(client_->waitForEnd(id, kEndWaitMs).value_or(-1), codes::kJobFileUnopened);
  EXPECT_TRUE(fs::exists(io_.file("victim.xml")));
  // OUT is empty as well: a refused name gets no output file, unlike a well-formed name whose file
  // is missing.
  EXPECT_TRUE(exchangeFoldersHoldOnly({}));
  EXPECT_TRUE(core_.executedLines().empty());
}

TEST_F(JobThreadTest, JobsThatCannotMakeTheirFilesEndWithTheirCodeAndLeaveNothingBehind) {
  // rmdir removes only an empty folder, which TEMP is before the first job.
  ASSERT_EQ(::rmdir(io_.file("TEMP").c_str()), 0);
  EXPECT_EQ(runJob(putJob("notemp.xml", kOpen)), codes::kNoCommandFile);
  EXPECT_TRUE(fs::listDir(io_.file("IN")).empty());
  // TEMP is put back so that the second job gets as far as the missing OUT folder and ends with
  // that code instead.
  ASSERT_TRUE(fs::makeDirs(io_.file("TEMP")));
  // Succeeds only while OUT is empty, which also proves that the first job left no output file
  // there.
  ASSERT_EQ(::rmdir(io_.file("OUT").c_str()), 0);
  EXPECT_EQ(runJob(putJob("noout.xml", kOpen)), codes::kOutputFileUnopened);
  EXPECT_TRUE(fs::listDir(io_.file("IN")).empty());
  EXPECT_TRUE(fs::listDir(io_.file("TEMP")).empty());
  EXPECT_TRUE(core_.executedLines().empty());
}

TEST_F(JobThreadTest, AJobWhoseSessionDidNotOpenRunsOnlyWhenItsFirstCommandIsAdmitted) {
  // The register reports a state the session cannot open in (as 40 or 44 do).
  core_.setOverride([](win::UINT msg, win::WPARAM wp, win::LPARAM, win::LRESULT* r) {
    // Returning false hands the message on to the core; true means it was answered here. Only the
    // session's status check is replaced, so a GETFISSTATUS line still gets its answer from the
    // simulated register.
    if (msg != core::VOK_TH_CHECKFISSTATUS) return false;
    *reinterpret_cast<int32_t*>(wp) = 2007;
    *r = 0;
    return true;
  });
  const std::string refused = putJob("refused.xml", kOpen + kSale + kPayment + kClose);
  // The code that kept the session from opening becomes the end code of the job, and its output
  // line has no line number because no command had run.
  EXPECT_EQ(runJob(refused), 2007);
  EXPECT_EQ(output(refused).back().rfind("ECR      : 2007, ", 0), 0u) << output(refused).back();
  EXPECT_EQ(executedCount("FISCALOPEN"), 0u);
  EXPECT_EQ(executedCount("GETFISSTATUS"), 2u);  // the admission's query and the closing's

  // A report command is admitted once the register answers its status.
  core_.clearExecutedLines();
  const std::string report = putJob("report.xml", "<CMD><FISCALREPORT/></CMD>");
  EXPECT_EQ(runJob(report), 0);
  EXPECT_EQ(executedCount("FISCALREPORT"), 1u);
  EXPECT_EQ(output(report).back(), kDone);

  // A recovery is admitted without asking.
  core_.clearExecutedLines();
  EXPECT_EQ(runJob(putJob("recovery.xml", "<CMD><PRINTRECOVERY/></CMD>")), 0);
  const std::vector<std::string> lines = core_.executedLines();
  ASSERT_FALSE(lines.empty());
  // The first executed line is the recovery itself, so no GETFISSTATUS went ahead of it. Other
  // lines may follow when the job closes.
  EXPECT_EQ(lines.front(), "PRINTRECOVERY");
}

// The counterpart of GETINFO 3 in the receipt test, which is answered without a device call.
TEST_F(JobThreadTest, GetInfoAboveNineGoesToTheRegister) {
  const std::string job = putJob("info.xml", "<CMD><GETINFO><N>12</N></GETINFO></CMD>");
  EXPECT_EQ(runJob(job), 0);
  EXPECT_EQ(executedCount("GETINFO;12"), 1u);
}

TEST_F(JobThreadTest, APaperEndAsksTheClientAndAConfirmationExecutesTheLineAgain) {
  ASSERT_TRUE(simCommand({"fault", "paper"}));
  client_->onQuestion = [this](const TestClient::Question&) {
    // The fault has to go before the answer is given. If it stayed, the repeated line would meet
    // the paper end again and raise a second question.
    EXPECT_TRUE(simCommand({"clear", "paper"}));  // the operator puts in a new roll
    return TestClient::Answer::Continue;
  };
  const std::string job = putJob("paper.xml", kOpen + kSale + kPayment + kClose);
  const uint32_t id = startJob(job);
  EXPECT_EQ(client_->waitForEnd(id, kEndWaitMs), 0);
  ASSERT_EQ(client_->questions().size(), 1u);
  EXPECT_EQ(client_->questions()[0].jobId, id);
  EXPECT_EQ(client_->questions()[0].code, 1011);
  // The line that met the paper end and its repetition.
  EXPECT_EQ(executedCount("FISCALOPEN"), 2u);
  EXPECT_EQ(output(job).back(), kDone);
}

// No onQuestion is set, so the test client's default answer applies. The job moves on to the next
// line without repeating this one: FISCALOPEN is counted once here, against twice after a paper
// end.
TEST_F(JobThreadTest, ConfirmingACodeThatIsNotRetryableCountsTheLineAsDone) {
  ASSERT_TRUE(simCommand({"fault", "error", "1008"}));
  const std::string job = putJob("generic.xml", kOpen + kSale + kPayment + kClose);
  EXPECT_EQ(runJob(job), 0);
  ASSERT_EQ(client_->questions().size(), 1u);
  EXPECT_EQ(client_->questions()[0].code, 1008);
  EXPECT_EQ(executedCount("FISCALOPEN"), 1u);
  EXPECT_EQ(output(job).back(), kDone);
}

TEST_F(JobThreadTest, RefusingOrNotAnsweringReturnsTheCode) {
  ASSERT_TRUE(simCommand({"fault", "paper"}));
  client_->onQuestion = [](const TestClient::Question&) { return TestClient::Answer::Abort; };
  const std::string refused = putJob("refused.xml", kOpen + kSale);
  EXPECT_EQ(runJob(refused), 1011);
  EXPECT_EQ(output(refused).back(), "ECR[0001]: 1011, Manca il rotolo scontrino");

  // Shortens the wait of 20000 ms from SetUp, since the next question is left unanswered until the
  // time runs out. The paper fault is still set, so the second job meets it without a new command.
  ASSERT_TRUE(config::setTimeOutRequestClient(300));
  client_->onQuestion = [](const TestClient::Question&) { return TestClient::Answer::None; };
  const std::string unanswered = putJob("unanswered.xml", kOpen + kSale);
  EXPECT_EQ(runJob(unanswered), 1011);
  EXPECT_EQ(client_->questions().size(), 2u);
  // One try for each of the two jobs: neither a refusal nor a timeout repeats the line.
  EXPECT_EQ(executedCount("FISCALOPEN"), 2u);
  EXPECT_TRUE(exchangeFoldersHoldOnly({"PC1-refused.out", "PC1-unanswered.out"}));
}

TEST_F(JobThreadTest, AReceiptLeftWaitingForClosingIsClosedFirst) {
  // Opens, sells and pays directly on the core, which leaves the register in state 45: paid but
  // not closed.
  ASSERT_EQ(executeOnCore("FISCALOPEN"), 0);
  ASSERT_EQ(executeOnCore("SALE;ARTICOLO;100;1;;;;"), 0);
  ASSERT_EQ(executeOnCore("PAYMENT; ;Contati;;;;"), 0);
  // The job has no commands of its own, so the closing seen in the log can only come from the
  // opening or closing of its session.
  const std::string job = putJob("after45.xml", "");
  EXPECT_EQ(runJob(job), 0);
  EXPECT_TRUE(log_.inOrder({"Richiesta dello status Fiscale: 45", "Chiusura scontrino fiscale"}));
  // State 45 needs only the closing. A cancellation belongs to state 42, tested next.
  EXPECT_FALSE(log_.has("Annullo scontrino"));
}

TEST_F(JobThreadTest, AnOpenReceiptIsCancelledAndClosedFirst) {
  // Stops before the payment, which leaves state 42. The receipt is then cancelled first and
  // closed afterwards, and the job's own FISCALOPEN finds the register ready.
  ASSERT_EQ(executeOnCore("FISCALOPEN"), 0);
  ASSERT_EQ(executeOnCore("SALE;ARTICOLO;100;1;;;;"), 0);
  const std::string job = putJob("after42.xml", kOpen + kSale + kPayment + kClose);
  EXPECT_EQ(runJob(job), 0);
  EXPECT_TRUE(log_.inOrder(
      {"Richiesta dello status Fiscale: 42", "Annullo scontrino", "Chiusura scontrino fiscale"}));
  EXPECT_EQ(output(job).back(), kDone);
}

TEST_F(JobThreadTest, AJobEndingWithAJournalReadLeavesTheRegisterUntouched) {
  const std::string job = putJob("journal.xml",
                                 "<CMD><EJREAD><A></A><F>01022009</F><T>05022009</T><N></N><K></"
                                 "K><Z></Z><W></W></EJREAD></CMD>");
  EXPECT_EQ(runJob(job), 0);
  // No status query and no closing after the journal read.
  const std::vector<std::string> lines = core_.executedLines();
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("EJREAD;", 0), 0u);
}

TEST_F(JobThreadTest, AJobQueuedWhileALockIsHeldStartsOnlyAfterTheUnlock) {
  // The same client record goes with the lock and the unlock, so it is kept here.
  const jobs::ClientRecord locker = client_->record();
  const auto lockId = static_cast<uint32_t>(
      win::SendMessage(core_.window(), core::VOK_LOCK, reinterpret_cast<win::WPARAM>(&locker), 0));
  ASSERT_NE(lockId, 0u);
  const std::string job = putJob("later.xml", kOpen + kSale + kPayment + kClose);
  // The job gets its id at once although the lock is held; only its start is put off.
  const uint32_t id = startJob(job);
  // Serves the client for a full second, long enough for a job that ignored the lock to show
  // itself in the executed lines.
  client_->pump(1000);
  EXPECT_TRUE(core_.executedLines().empty());
  EXPECT_FALSE(client_->waitForEnd(id, 0).has_value());
  // Holding the lock does not count as using the peripherals, and the waiting job has not taken
  // them.
  EXPECT_EQ(jobs::ecrUserData().inUse.load(), 0u);

  // The unlock names both the client and the lock id; 0 means it was accepted.
  EXPECT_EQ(win::SendMessage(core_.window(), core::VOK_UNLOCK,
                             reinterpret_cast<win::WPARAM>(&locker), lockId),
            0);
  EXPECT_EQ(client_->waitForEnd(id, kEndWaitMs), 0);
  EXPECT_EQ(executedCount("FISCALOPEN"), 1u);
}

TEST_F(JobThreadTest, CancellingAJobStopsItsWorkerWhichReleasesThePeripheralsAndItsFiles) {
  ASSERT_TRUE(simCommand({"fault", "paper"}));
  // Leaves the worker waiting for an answer, which is where the cancellation has to reach it.
  client_->onQuestion = [](const TestClient::Question&) { return TestClient::Answer::None; };
  const std::string job = putJob("cancelled.xml", kOpen + kSale);
  const uint32_t id = startJob(job);
  while (client_->questions().empty()) client_->pump(20);

  jobs::QueueActionTargets targets;
  targets.userData = &jobs::ecrUserData();
  targets.coreWindow = core_.window();
  // The result is the number of jobs it stopped.
  EXPECT_EQ(core_.queue().AbortAllJobs(targets), 1);
  win::UINT notice = 0;
  EXPECT_EQ(client_->waitForEnd(id, kEndWaitMs, &notice), codes::kStopped);
  EXPECT_EQ(notice, core::VOK_END);
  // The end notice does not mean that the worker has left the job. The checks on files and
  // peripherals wait until it has.
  ASSERT_TRUE(workerThreads().waitAll(kEndWaitMs));
  EXPECT_EQ(output(job).back().rfind("ECR[0001]: 2006, ", 0), 0u);
  EXPECT_TRUE(exchangeFoldersHoldOnly({"PC1-cancelled.out"}));
  EXPECT_EQ(jobs::ecrUserData().inUse.load(), 0u);

  // The mutex is free again: the next job runs.
  ASSERT_TRUE(simCommand({"clear", "paper"}));
  EXPECT_EQ(runJob(putJob("next.xml", kOpen + kSale + kPayment + kClose)), 0);
}

// Runs five jobs in a row: a receipt, one with a question, an in-line command, a cancelled one and
// a last receipt. The override only watches: it notes the sending thread and its job for each
// request, then lets the core handle it.
TEST_F(JobThreadTest, JobsOnAReusedWorkerKeepTheirOwnIdsQuestionsCommandsAndCancellation) {
  // Which job each worker's request to the core came from, and on which thread.
  std::mutex lock;
  std::set<uint32_t> threads, jobIds;
  core_.setOverride([&](win::UINT, win::WPARAM, win::LPARAM, win::LRESULT*) {
    const uint32_t thread = win::sendingThreadId();
    // Zero stands for no job, so messages from threads that serve none, such as the test's own,
    // are not recorded.
    const uint32_t job = thread != 0 ? workerThreads().jobOfThread(thread) : 0;
    if (job != 0) {
      std::lock_guard guard(lock);
      threads.insert(thread);
      jobIds.insert(job);
    }
    return false;
  });
  std::vector<uint32_t> ids;
  // Each job starts once the one before has left its worker, which then serves it.
  const auto next = [&](uint32_t id) {
    // Collects the ids as they are given out, to be compared with the ids seen by the override at
    // the end.
    EXPECT_NE(id, 0u);
    ids.push_back(id);
    return id;
  };

  const uint32_t first = next(startJob(putJob("first.xml", kOpen + kSale + kPayment + kClose)));
  EXPECT_EQ(client_->waitForEnd(first, kEndWaitMs), 0);
  // The next job must not start before this worker is free, or a second thread could be made and
  // the count of one at the end would fail.
  ASSERT_TRUE(workerThreads().waitAll(kEndWaitMs));

  // A question reaches the client under the second job's id, and its answer reaches the job.
  ASSERT_TRUE(simCommand({"fault", "paper"}));
  client_->onQuestion = [this](const TestClient::Question&) {
    EXPECT_TRUE(simCommand({"clear", "paper"}));
    return TestClient::Answer::Continue;
  };
  const uint32_t asking = next(startJob(putJob("asking.xml", kOpen + kSale + kPayment + kClose)));
  EXPECT_EQ(client_->waitForEnd(asking, kEndWaitMs), 0);
  ASSERT_EQ(client_->questions().size(), 1u);
  EXPECT_EQ(client_->questions()[0].jobId, asking);
  ASSERT_TRUE(workerThreads().waitAll(kEndWaitMs));

  // An in-line command of the locking client.
  const jobs::ClientRecord locker = client_->record();
  const auto lockId = static_cast<uint32_t>(
      win::SendMessage(core_.window(), core::VOK_LOCK, reinterpret_cast<win::WPARAM>(&locker), 0));
  ASSERT_NE(lockId, 0u);
  // The command text travels in the message itself, with no job file, yet it gets a job id like
  // the others. Its end arrives as VOK_ENDCOMMAND instead of VOK_END.
  const auto command = next(static_cast<uint32_t>(win::SendMessage(
      core_.window(), core::VOK_SENDCOMMAND, 0, reinterpret_cast<win::LPARAM>("GETFISSTATUS"))));
  win::UINT notice = 0;
  EXPECT_EQ(client_->waitForEnd(command, kEndWaitMs, &notice), 0);
  EXPECT_EQ(notice, core::VOK_ENDCOMMAND);
  // Must come before the next job file is started, because a job queued under the lock would not
  // run.
  EXPECT_EQ(win::SendMessage(core_.window(), core::VOK_UNLOCK,
                             reinterpret_cast<win::WPARAM>(&locker), lockId),
            0);
  ASSERT_TRUE(workerThreads().waitAll(kEndWaitMs));

  // The operator's cancellation reaches the job waiting for its client.
  ASSERT_TRUE(simCommand({"fault", "paper"}));
  client_->onQuestion = [](const TestClient::Question&) { return TestClient::Answer::None; };
  const uint32_t cancelled = next(startJob(putJob("cancelled.xml", kOpen + kSale)));
  while (client_->questions().size() < 2) client_->pump(20);
  jobs::QueueActionTargets targets;
  targets.userData = &jobs::ecrUserData();
  targets.coreWindow = core_.window();
  // The wait before this is for two questions in all, since the client's list still holds the one
  // from the second job.
  EXPECT_EQ(core_.queue().AbortAllJobs(targets), 1);
  EXPECT_EQ(client_->waitForEnd(cancelled, kEndWaitMs, &notice), codes::kStopped);
  ASSERT_TRUE(workerThreads().waitAll(kEndWaitMs));

  // The worker comes out of the cancellation clean: the next job takes the peripherals.
  ASSERT_TRUE(simCommand({"clear", "paper"}));
  const uint32_t last = next(startJob(putJob("last.xml", kOpen + kSale + kPayment + kClose)));
  EXPECT_EQ(client_->waitForEnd(last, kEndWaitMs), 0);
  ASSERT_TRUE(workerThreads().waitAll(kEndWaitMs));

  // The override refers to local variables of this test, while the core window lives on until
  // TearDown. It has to be removed before they go out of scope.
  core_.setOverride({});
  std::lock_guard guard(lock);
  EXPECT_EQ(threads.size(), 1u);  // one worker served them all
  EXPECT_EQ(jobIds, std::set<uint32_t>(ids.begin(), ids.end()));
  // A set drops duplicates, so equal sizes prove that no two of the five jobs shared an id.
  EXPECT_EQ(jobIds.size(), ids.size());
  EXPECT_EQ(workerThreads().threads(), 1u);
}

}  // namespace
}  // namespace vok::exec::testing
