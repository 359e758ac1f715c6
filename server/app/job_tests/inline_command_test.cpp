// One command line at a time, as the workers and the core's synchronous command execute it.
#include "server/exec/job_thread/inline_command.h"

#include <gtest/gtest.h>

#include <future>

#include "server/app/job_tests/job_test_support.h"
#include "server/exec/executor/extra_info.h"
#include "server/exec/job_thread/job_files.h"
#include "server/exec/job_thread/job_thread.h"
#include "server/exec/job_thread/result_line.h"
#include "server/exec/job_thread/worker_threads.h"

namespace vok::exec::testing {
namespace {

// Adds nothing to JobTest; it only names the suite. The core window, the client and the log used
// below come from the base.
class InlineCommandTest : public JobTest {};

TEST_F(InlineCommandTest, NumRetryCmdBoundsTheExecutionsOfARetryableFailure) {
  ASSERT_TRUE(simCommand({"fault", "busy"}));
  struct Case {
    uint32_t retries;
    size_t executions;
  };
  // The setting counts the repeats after the first execution: 0 gives one run, 2 gives three.
  for (const Case c : {Case{0, 1}, Case{2, 3}}) {
    SCOPED_TRACE(c.retries);
    ASSERT_TRUE(config::setNumRetryCmd(c.retries));
    // The recorded lines add up over the loop, so without this the second case would also count
    // the run of the first.
    core_.clearExecutedLines();
    EXPECT_EQ(ExecuteInLineCommand(1, "FISCALOPEN", nullptr, kConfirmYes), 2009);
    EXPECT_EQ(executedCount("FISCALOPEN"), c.executions);
  }
  // Even with kConfirmYes this failure is repeated without asking the client anything.
  EXPECT_TRUE(client_->questions().empty());
}

TEST_F(InlineCommandTest, WithoutConfirmationAnOperatorCodeIsRetriedAndReturned) {
  ASSERT_TRUE(simCommand({"fault", "paper"}));
  ASSERT_TRUE(config::setNumRetryCmd(1));
  // One retry gives two executions, and then the code itself comes back. kConfirmNo keeps the
  // client out of it, unlike the next test, where a question follows each failure.
  EXPECT_EQ(ExecuteInLineCommand(1, "FISCALOPEN", nullptr, kConfirmNo), 1011);
  EXPECT_EQ(executedCount("FISCALOPEN"), 2u);
  EXPECT_TRUE(client_->questions().empty());
}

TEST_F(InlineCommandTest, AClientThatAlwaysConfirmsIsAskedWithinTheRetriesOnceASecond) {
  const uint32_t lockId = lock();
  ASSERT_NE(lockId, 0u);
  ASSERT_TRUE(config::setNumRetryCmd(2));
  confirmEveryQuestion();
  // The cover stays open however often the client says it is closed.
  ASSERT_TRUE(simCommand({"fault", "cover"}));
  // Uses the lock's id and a worker, because here the questions go to the client's window, which
  // lives on the test's thread.
  EXPECT_EQ(asWorker([lockId] {
              return ExecuteInLineCommand(lockId, "FISCALOPEN", nullptr, kConfirmYes);
            }),
            1006);
  EXPECT_EQ(executedCount("FISCALOPEN"), 3u);
  // Two retries make three executions, each followed by a question. The last one is confirmed as
  // well, yet the retries are used up, so 1006 is returned.
  ASSERT_EQ(questionTimes_.size(), 3u);
  expectQuestionsSpaced(kQuestionSpacingMs);
}

TEST_F(InlineCommandTest, AFiscalCommandInTheWrongStateReopensTheFiscalState) {
  // A sale with no receipt open: the fiscal state is reopened and the sale runs again.
  EXPECT_EQ(ExecuteInLineCommand(1, "SALE;ARTICOLO;100;1;;;;", nullptr, kConfirmNo), 0);
  // The count of two shows the failed first run, which the caller never sees because the second
  // one returns 0.
  EXPECT_EQ(executedCount("SALE"), 2u);
  EXPECT_TRUE(log_.inOrder({"  >> Open Fiscal control", "-->OpenFiscalCtrl() ..."}));
  // A payment when the receipt waits for its closing: the reopening itself meets the wrong state.
  ASSERT_EQ(ExecuteInLineCommand(1, "PAYMENT; ;Contati;;;;", nullptr, kConfirmNo), 0);
  // The caller gets 2007 while the log of the failed reopening ends with 1005, so the two codes
  // are checked separately.
  EXPECT_EQ(ExecuteInLineCommand(1, "PAYMENT; ;Contati;;;;", nullptr, kConfirmNo), 2007);
  EXPECT_TRUE(
      log_.inOrder({"  >> Error open Fiscal control on request for command line : "
                    "PAYMENT; ;Contati;;;;",
                    "  >> Exit with code error : 1005"}));
}

TEST_F(InlineCommandTest, GetInfoUpToNineAnswersFromTheRegisterProperties) {
  EXPECT_EQ(ExecuteInLineCommand(1, "GETINFO;1", nullptr, kConfirmNo), 0);
  EXPECT_EQ(extraInfo().text(), core_.ecrItem(1));
  // Without this check, two empty strings would satisfy the comparison above.
  EXPECT_FALSE(extraInfo().text().empty());
  // An empty list shows that the answer was given without a VOK_TH_EXECUTECMD.
  EXPECT_TRUE(core_.executedLines().empty());
}

TEST_F(InlineCommandTest, PostedLinesGoThroughThePiggyBackEvent) {
  // The call comes from the test's thread, not the core thread, so it posts the line and waits for
  // an event; the log lines below must appear in that order.
  EXPECT_EQ(ExecuteInLineCommand(1, "GETPIGSTATUS", nullptr, kConfirmNo), 0);
  EXPECT_EQ(executedCount("GETPIGSTATUS"), 1u);
  EXPECT_TRUE(
      log_.inOrder({"VokWork: ExecuteInLineCommand send VOK_TH_EXECUTECMD",
                    "VokWork: WaitforSingleObject", "VokWork:  WaitforSingleObject returned",
                    "VokWork: GlobalRtCode: 65536"}));  // code 0 with data

  // A piggy-back control that never answers: 1001 after VokTimeout.
  core_.setOverride([](win::UINT msg, win::WPARAM, win::LPARAM, win::LRESULT* r) {
    *r = 0;
    // True only for the execute message, which is swallowed before the dispatcher sees it, so the
    // wait runs out. Other messages still reach the core.
    return msg == core::VOK_TH_EXECUTECMD;
  });
  EXPECT_EQ(ExecuteInLineCommand(1, "GETPIGSTATUS", nullptr, kConfirmNo), 1001);
}

TEST_F(InlineCommandTest, OnTheCoreThreadAPostedLineRunsAtOnce) {
  const uint32_t lockId = lock();
  ASSERT_NE(lockId, 0u);
  // A wParam of 1 asks for synchronous execution, and the result is the command's code. With 0, as
  // in the locking client's test below, the result is a job id.
  const win::LRESULT result = win::SendMessage(core_.window(), core::VOK_SENDCOMMAND, 1,
                                               reinterpret_cast<win::LPARAM>("GETPIGSTATUS"));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(executedCount("GETPIGSTATUS"), 1u);
  // Waiting here would block the very thread that has to run the posted line.
  EXPECT_FALSE(log_.has("VokWork: WaitforSingleObject"));
}

TEST_F(InlineCommandTest, LinesThatNeedPostedExecution) {
  struct Case {
    const char* line;
    bool keyOnPiggy;
    bool posted;
  };
  // Case does not matter, and for some commands the last parameter decides: SHOWCLIENT is posted
  // with 1 but not with 0 or nothing. GETKEYPOS depends on the setting of control 9, while
  // FISCALOPEN ignores it.
  const Case cases[] = {
      {"GETPIGSTATUS", false, true},     {"getpigstatus", false, true},
      {"SHOWCLIENT;A;B;1", false, true}, {"SHOWCLIENT;A;B;0", false, false},
      {"SHOWCLIENT;A;B;", false, false}, {"OPENDRAWER;1;2", false, true},
      {"OPENDRAWER;1;", false, false},   {"GETDRWSTATUS;1;1", false, true},
      {"GETKEYPOS;", false, false},      {"GETKEYPOS;", true, true},
      {"FISCALOPEN", true, false},       {"", false, false},
  };
  for (const Case& c : cases) {
    // Set for every case, since the value would otherwise carry over from the one before.
    ASSERT_TRUE(config::setUseCtrl(9, c.keyOnPiggy));
    EXPECT_EQ(NeedsPostedExecution(c.line), c.posted) << c.line << " " << c.keyOnPiggy;
  }
}

TEST_F(InlineCommandTest, ACommandOfTheLockingClientEndsWithEndCommandAndItsData) {
  const uint32_t lockId = lock();
  ASSERT_NE(lockId, 0u);
  const auto id = static_cast<uint32_t>(win::SendMessage(
      core_.window(), core::VOK_SENDCOMMAND, 0, reinterpret_cast<win::LPARAM>("GETINFO;1")));
  ASSERT_NE(id, 0u);
  win::UINT notice = 0;
  EXPECT_EQ(client_->waitForEnd(id, kEndWaitMs, &notice), 0);
  EXPECT_EQ(notice, core::VOK_ENDCOMMAND);
  // Comparing the whole vector also proves that the data arrived exactly once.
  EXPECT_EQ(client_->extraInfos(), std::vector<std::string>{core_.ecrItem(1)});
  EXPECT_TRUE(log_.has("ESECUZIONE Thread: " + std::to_string(id) + " per comando: GETINFO;1"));
  EXPECT_TRUE(log_.has("FINE ESECUZIONE Thread: " + std::to_string(id) + ", rtCode: 0"));
}

TEST_F(InlineCommandTest, ADirectIoRequestWaitsForTheBoxAndEndsWhenItIsNotSent) {
  int checks = 0;
  core_.setOverride([&checks](win::UINT msg, win::WPARAM, win::LPARAM lp, win::LRESULT* r) {
    // The first two checks answer 0 and the third 1, so the worker has to ask again before it may
    // send the request.
    if (msg == core::VOK_TH_CHECKDIRECTIO) {
      *r = ++checks >= 3 ? 1 : 0;
      return true;
    }
    // The result code travels through the pointer in lParam; the message's own return value of 0
    // says the request was not sent, and the job then ends with 2000.
    if (msg == core::VOK_TH_DIRECTIO) {
      *reinterpret_cast<int32_t*>(lp) = 2000;
      *r = 0;
      return true;
    }
    return false;
  });
  const uint32_t id = enterWorker(createDirectIoThread(7, "TESTO"), "TESTO");
  ASSERT_NE(id, 0u);
  win::UINT notice = 0;
  EXPECT_EQ(client_->waitForEnd(id, kEndWaitMs, &notice), 2000);
  EXPECT_EQ(notice, core::VOK_ENDCOMMAND);
  // The counter is raised on the core thread and read here only after the end notice has arrived.
  // Exactly three means that no check follows the positive one.
  EXPECT_EQ(checks, 3);
}

TEST(JobFiles, TheOutputFileIsTheResultFileTheClientLooksFor) {
  struct Case {
    const char* root;
    const char* name;
    const char* out;
  };
  // The name is cut at its first dot, so "PC1-receipt.v2.xml" becomes "PC1-receipt.out", and a
  // name without a dot just gains the ending. The last case has a dot in the root (".local"),
  // which must not be taken for the cut.
  const Case cases[] = {
      {"/io", "PC1-r.xml", "/io/OUT/PC1-r.out"},
      {"/io", "PC1-receipt.v2.xml", "/io/OUT/PC1-receipt.out"},
      {"/io", "PC1-job", "/io/OUT/PC1-job.out"},
      {"/home/u/.local/share/vok/io", "PC1-job", "/home/u/.local/share/vok/io/OUT/PC1-job.out"},
  };
  for (const Case& c : cases) {
    const JobFiles files = jobFiles(c.root, c.name);
    EXPECT_EQ(files.job, std::string(c.root) + "/IN/" + c.name);
    EXPECT_EQ(files.output, c.out) << c.name;
  }
}

TEST(ResultLines, TranslationCodes) {
  struct Case {
    int32_t translator;
    int32_t end;
    bool report;
  };
  // Translator codes without an end code of their own become 30006. Of the 5xx codes here, only
  // 504 goes without a report.
  const Case cases[] = {{30002, 502, true},    {30003, 503, true},    {30005, 504, false},
                        {30008, 506, true},    {30009, 505, true},    {30010, 511, true},
                        {30007, 30006, false}, {30001, 30006, false}, {30006, 30006, false}};
  // The report question is put to the translated end code, not to the translator's code.
  for (const Case& c : cases) {
    EXPECT_EQ(translationEndCode(c.translator), c.end) << c.translator;
    EXPECT_EQ(writesTranslationReport(c.end), c.report) << c.end;
  }
}

}  // namespace
}  // namespace vok::exec::testing
