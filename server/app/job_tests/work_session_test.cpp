// Work sessions against the simulated register through the real core window.
#include "server/exec/work_session/work_session.h"

#include <gtest/gtest.h>

#include <deque>
#include <future>

#include "platform/clock.h"
#include "server/app/job_tests/job_test_support.h"
#include "server/exec/device_manager/control_table.h"
#include "server/exec/executor/extra_info.h"
#include "server/exec/job_thread/inline_command.h"
#include "server/exec/job_thread/worker_context.h"
#include "server/exec/work_session/fiscal_state.h"

namespace vok::exec::testing {
namespace {

// Fixture that calls the session functions directly, or through asWorker when a locked client has
// to answer questions. A test can replace the core's answer to one message, then count how often
// that message was sent.
class WorkSessionTest : public JobTest {
 protected:
  void TearDown() override {
    // The worker context outlives the fixture, so a test that switched to management mode would
    // otherwise hand that mode to the next one.
    workerContext().workingMode = devices::kModeFiscal;
    JobTest::TearDown();
  }
  // The core answers msg with the codes in turn (then 0), counting the questions.
  void script(win::UINT scripted, std::deque<int32_t> codes) {
    // Counting restarts with each script, so asked_ covers only the calls made since the latest
    // one.
    asked_ = 0;
    // Shared: the core runs a copy of the override for each message.
    auto left = std::make_shared<std::deque<int32_t>>(std::move(codes));
    core_.setOverride(
        [this, scripted, left](win::UINT msg, win::WPARAM wp, win::LPARAM, win::LRESULT* r) {
          // Declining the other messages keeps them out of the count.
          if (msg != scripted) return false;
          ++asked_;
          *reinterpret_cast<int32_t*>(wp) = left->empty() ? 0 : left->front();
          // When the codes run out the answer is 0, so {2009, 2009} lets the third question
          // succeed.
          if (!left->empty()) left->pop_front();
          *r = 0;
          return true;
        });
  }
  // The status is the first two characters of the reply, such as 41. The query is itself an
  // executed line, so executed lines have to be compared before calling this.
  std::string registerStatus() {
    EXPECT_EQ(executeOnCore("GETFISSTATUS"), 65536);
    return extraInfo().text().substr(0, 2);
  }

  // Atomic because the override increments it where the core handles the message, while the test
  // reads it.
  std::atomic<int> asked_{0};
};

TEST_F(WorkSessionTest, AReadyRegisterOpensTheSession) {
  EXPECT_EQ(OpenWorkSession(devices::kModeFiscal, 1, kConfirmNo), 0);
  EXPECT_TRUE(log_.inOrder({"-->OpenWorkSession() ...", "Richiesta dello status Fiscale: 41"}));
}

TEST_F(WorkSessionTest, RepetitionsAreBoundedAlsoWithoutRetries) {
  struct Case {
    uint32_t retries;
    int checks;
  };
  // With 2 retries the register is checked 1 + 2 = 3 times. With 0 retries a fixed number of
  // repeats applies instead.
  for (const Case c : {Case{0, 1 + static_cast<int>(kSessionRepeatsWithoutRetries)}, Case{2, 3}}) {
    SCOPED_TRACE(c.retries);
    ASSERT_TRUE(config::setNumRetryCmd(c.retries));
    // More codes than the bound can use up: if the script ran dry the check would get 0 and the
    // session would open, so 2007 proves that the bound stopped it.
    script(core::VOK_TH_CHECKFISSTATUS, std::deque<int32_t>(20, 2009));
    // An exhausted allowance is reported as 2007, not as the 2009 last read.
    EXPECT_EQ(OpenWorkSession(devices::kModeFiscal, 1, kConfirmNo), 2007);
    EXPECT_EQ(asked_.load(), c.checks);
  }
  // A register that becomes ready in time opens the session.
  script(core::VOK_TH_CHECKFISSTATUS, {2009, 2009});
  // The loop's last case left the allowance at 2 retries, just enough for two refusals and a
  // third, successful check.
  EXPECT_EQ(OpenWorkSession(devices::kModeFiscal, 1, kConfirmNo), 0);
  EXPECT_EQ(asked_.load(), 3);
  // Register values below 1000 are taken by the 1000 rule; a code that is not retryable ends.
  script(core::VOK_TH_CHECKFISSTATUS, {8});
  EXPECT_EQ(OpenWorkSession(devices::kModeFiscal, 1, kConfirmNo), 1008);
}

TEST_F(WorkSessionTest, ConfirmationCodesAreReturnedOrPutToTheClient) {
  // Without permission to ask, the confirmation code goes straight back to the caller.
  script(core::VOK_TH_CHECKFISSTATUS, {1011});
  EXPECT_EQ(OpenWorkSession(devices::kModeFiscal, 1, kConfirmNo), 1011);

  const uint32_t lockId = lock();
  ASSERT_NE(lockId, 0u);
  // Confirmed: asked again, within the allowance.
  ASSERT_TRUE(config::setNumRetryCmd(0));
  // Each 1011 leads to one question and, once confirmed, one more check: two questions, three
  // checks, the last answered 0.
  script(core::VOK_TH_CHECKFISSTATUS, {1011, 1011});
  EXPECT_EQ(
      asWorker([lockId] { return OpenWorkSession(devices::kModeFiscal, lockId, kConfirmYes); }), 0);
  EXPECT_EQ(asked_.load(), 3);
  EXPECT_EQ(client_->questions().size(), 2u);
  // Refused: 2007.
  client_->onQuestion = [](const TestClient::Question&) { return TestClient::Answer::Abort; };
  // A refusal ends in 2007, so the caller does not see the 1006 that raised the question.
  script(core::VOK_TH_CHECKFISSTATUS, {1006});
  EXPECT_EQ(
      asWorker([lockId] { return OpenWorkSession(devices::kModeFiscal, lockId, kConfirmYes); }),
      2007);
}

TEST_F(WorkSessionTest, AClientThatAlwaysConfirmsIsAskedWithinTheAllowanceOnceASecond) {
  const uint32_t lockId = lock();
  ASSERT_NE(lockId, 0u);
  ASSERT_TRUE(config::setNumRetryCmd(2));
  confirmEveryQuestion();
  // The cover stays open however often the client says it is closed.
  script(core::VOK_TH_CHECKFISSTATUS, std::deque<int32_t>(50, 1006));
  EXPECT_EQ(
      asWorker([lockId] { return OpenWorkSession(devices::kModeFiscal, lockId, kConfirmYes); }),
      2007);
  // With 2 retries there are three checks, and a question follows each of them, the last included,
  // although no further check comes after it.
  EXPECT_EQ(client_->questions().size(), 3u);
  EXPECT_EQ(asked_.load(), 3);
  // The spacing check needs all three times, so a wrong count stops the test here.
  ASSERT_EQ(questionTimes_.size(), 3u);
  expectQuestionsSpaced(kQuestionSpacingMs);
}

TEST_F(WorkSessionTest, CloseWorkSessionClosesWhatTheJobLeftOpen) {
  struct Case {
    std::vector<std::string> lines;  // run before the close
    int32_t result;
    const char* closing;  // the line the close runs, or nullptr
  };
  // A paid receipt can be closed, but one with a sale and no payment cannot: the close then runs
  // no closing line and answers 2007.
  const std::vector<Case> cases{
      {{}, 0, nullptr},
      {{"NOFISCALOPEN"}, 0, "NOFISCALCLOSE"},
      {{"FISCALOPEN", "SALE;ARTICOLO;100;1;;;;", "PAYMENT; ;Contati;;;;"}, 0, "FISCALCLOSE"},
      {{"FISCALOPEN", "SALE;ARTICOLO;100;1;;;;"}, 2007, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.empty() ? "ready" : c.lines.back());
    for (const std::string& line : c.lines) ASSERT_EQ(executeOnCore(line), 0) << line;
    // Drops the set-up lines, so the comparison sees only what the close ran: the status query,
    // then at most one closing line.
    core_.clearExecutedLines();
    EXPECT_EQ(CloseWorkSession(devices::kModeFiscal, 1, kConfirmNo), c.result);
    std::vector<std::string> expected{"GETFISSTATUS"};
    if (c.closing) expected.emplace_back(c.closing);
    EXPECT_EQ(core_.executedLines(), expected);
    if (c.result == 0) {
      EXPECT_EQ(registerStatus(), "41");
    }
    // Leave the register ready for the next case.
    if (c.result != 0) {
      // The unpaid receipt is still open at this point; it has to be cancelled before FISCALCLOSE
      // can end it.
      ASSERT_EQ(executeOnCore("CANCEL"), 0);
      ASSERT_EQ(executeOnCore("FISCALCLOSE"), 0);
    }
  }
}

TEST_F(WorkSessionTest, OpenFiscalCtrlReopensAndRepeatsRetryableCodes) {
  EXPECT_EQ(OpenFiscalCtrl(1, kConfirmNo), 0);
  // 42 after the reopening, where a ready register gives 41.
  EXPECT_EQ(registerStatus(), "42");

  ASSERT_TRUE(config::setNumRetryCmd(2));
  script(core::VOK_TH_OPENFISCONTROL, {2009, 2009});
  EXPECT_EQ(OpenFiscalCtrl(1, kConfirmNo), 0);
  EXPECT_EQ(asked_.load(), 3);
  ASSERT_TRUE(config::setNumRetryCmd(1));
  script(core::VOK_TH_OPENFISCONTROL, {2009, 2009});
  // Two tries use up an allowance of 1 retry. Unlike OpenWorkSession, which turns this into 2007,
  // the last code itself is returned.
  EXPECT_EQ(OpenFiscalCtrl(1, kConfirmNo), 2009);
  EXPECT_EQ(asked_.load(), 2);
  script(core::VOK_TH_OPENFISCONTROL, {1013});
  EXPECT_EQ(OpenFiscalCtrl(1, kConfirmNo), 1013);

  const uint32_t lockId = lock();
  script(core::VOK_TH_OPENFISCONTROL, {1013});
  EXPECT_EQ(asWorker([lockId] { return OpenFiscalCtrl(lockId, kConfirmYes); }), 0);
  // A confirmed 1013 counts as success at once: the result is 0 after a single request, with no
  // second try.
  EXPECT_EQ(asked_.load(), 1);
  EXPECT_TRUE(log_.has("-->OpenFiscalCtrl() ..."));
}

TEST_F(WorkSessionTest, ManagementModeAsksTheApplicationControl) {
  // The mode is set in the worker context as well as passed as an argument, because OpenFiscalCtrl
  // takes no mode.
  workerContext().workingMode = devices::kModeManagement;
  EXPECT_EQ(OpenWorkSession(devices::kModeManagement, 1, kConfirmNo), 0);
  EXPECT_TRUE(log_.has(text::ansi("Richiesta dello status in modalità gestionale: 41")));
  EXPECT_EQ(CloseWorkSession(devices::kModeManagement, 1, kConfirmNo), 0);
  // One status query is expected for the open and the close together, and no closing line.
  EXPECT_EQ(core_.executedLines(), std::vector<std::string>{"E_GETSTATUS"});
  // The core leaves the reopening alone in management mode.
  EXPECT_EQ(OpenFiscalCtrl(1, kConfirmNo), 0);
  // Still 41, where the same call in fiscal mode leads to 42.
  EXPECT_EQ(registerStatus(), "41");
}

TEST_F(WorkSessionTest, TheCoreSidesWithoutTheirControls) {
  core_.onCore([] {
    // A null pointer stands for a control that is not there; each function answers 2008 for it.
    EXPECT_EQ(CheckFiscalStatus(nullptr, nullptr, nullptr), 2008);
    EXPECT_EQ(CheckApplicationStatus(nullptr), 2008);
    EXPECT_EQ(ReopenFiscalState(nullptr, nullptr, nullptr), 2008);
  });
}

TEST_F(WorkSessionTest, AClosingOutOfPaperAnswersWithThePrintersStatus) {
  ASSERT_EQ(executeOnCore("FISCALOPEN"), 0);
  ASSERT_EQ(executeOnCore("SALE;ARTICOLO;100;1;;;;"), 0);
  ASSERT_EQ(executeOnCore("PAYMENT; ;Contati;;;;"), 0);
  ASSERT_TRUE(simCommand({"fault", "paper"}));
  ASSERT_TRUE(config::setNumRetryCmd(1));
  // Starts at a value that no check here expects, so an answer that was never written cannot pass.
  int32_t status = -1;
  // Sent straight to the core window, so one check is seen without the repeats that
  // OpenWorkSession would add.
  win::SendMessage(core_.window(), core::VOK_TH_CHECKFISSTATUS,
                   reinterpret_cast<win::WPARAM>(&status), 0);
  EXPECT_EQ(status, 1011);  // 45: closing, the register answers 7, the printer is out of paper
  EXPECT_TRUE(log_.inOrder({"Richiesta dello status Fiscale: 45", "Chiusura scontrino fiscale"}));
  ASSERT_TRUE(simCommand({"clear", "paper"}));
  // With paper back, the same check finishes the pending close without any command from the test.
  win::SendMessage(core_.window(), core::VOK_TH_CHECKFISSTATUS,
                   reinterpret_cast<win::WPARAM>(&status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(registerStatus(), "41");
}

}  // namespace
}  // namespace vok::exec::testing
