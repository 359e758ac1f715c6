// The control against a fake server on the loopback network: the datagram forms of the
// requests, the receive thread's notices and events, time-outs.
#include <gtest/gtest.h>

#include <memory>

#include "client/control/vokmi_control.h"
#include "client/testing/fake_server.h"
#include "client/transport/module.h"
#include "lib/settings/config.h"
#include "lib/wire/job_outcome.h"
#include "platform/clock.h"

namespace vok::client {
namespace {

using testing::ClientEnvironment;
using testing::FakeNetworkServer;

// Writes each event as one line in order of arrival, so a test can compare a whole sequence at
// once: NotifyJob(40, 2006) becomes "job 40 2006". The vector has no lock; the tests read it on
// the thread that calls Pump.
struct Recorder : IVokmiEvents {
  std::vector<std::string> events;
  void NotifyJob(int32_t id, int32_t code) override {
    events.push_back("job " + std::to_string(id) + " " + std::to_string(code));
  }
  void NotifyError(int32_t id, int32_t code) override {
    events.push_back("error " + std::to_string(id) + " " + std::to_string(code));
  }
  void NotifyInputEvent(int32_t source, const std::string& data) override {
    events.push_back("input " + std::to_string(source) + " " + data);
  }
  void NotifyCommand(int32_t id, int32_t code, const std::string& extra) override {
    events.push_back("command " + std::to_string(id) + " " + std::to_string(code) + " " + extra);
  }
};

// Checks the condition before the clock, so a condition that already holds succeeds even with ms
// at 0. A false result means the time ran out, and callers must assert on it.
bool pumpUntil(const std::function<bool()>& done, uint32_t ms = 5000) {
  const uint32_t start = clock::tickCount();
  while (!done()) {
    if (clock::ticksSince(start) >= ms) return false;
    VOKMI::Pump(50);
  }
  return true;
}

// The condition never holds, so the full time is always pumped. Tests use it to give unwanted or
// late notices a chance to show up before they compare the events.
void pumpFor(uint32_t ms) {
  (void)pumpUntil([] { return false; }, ms);
}

class NetworkControl : public ::testing::Test {
 protected:
  // The fake server's port goes into the settings before the control exists, so that Initialize
  // addresses this server.
  void SetUp() override {
    config::setRemotePortNumberText(std::to_string(server_.port()));
    control_ = std::make_unique<VOKMI>();
    control_->SetEventListener(&events_);
  }
  // The control goes first, while the module and the recorder still exist. Left to member
  // destruction, events_ would die before control_, because it is declared after it, and the
  // control would hold a dangling listener.
  void TearDown() override {
    control_.reset();
    Module::instance().teardown();
  }
  void initialize() { ASSERT_EQ(control_->Initialize(NetworkActivation), 0); }

  ClientEnvironment env_;
  FakeNetworkServer server_;
  std::unique_ptr<VOKMI> control_;
  Recorder events_;
};

TEST_F(NetworkControl, InitializeAsksInOrderAndMapsTheShares) {
  initialize();
  EXPECT_EQ(server_.received(), (testing::Received{"<CHECKSTATUS>", "<REGCLIENT>", "<GETIN>",
                                                   "<GETOUT>", "<GETDTD>", "<GETTIMEOUT>"}));
  EXPECT_EQ(control_->FolderInput(), "/mnt/SRV/VOKIN");
  EXPECT_EQ(control_->FolderOutput(), "/mnt/SRV/VOKOUT");
  EXPECT_EQ(Module::instance().requests().multiplier(), 4u);
  // Release(0) keeps the registration: the second initialize() below leaves the REGCLIENT count at
  // 1. Release(1) at the end is the form that sends UNREGCLIENT. The new share mount takes effect
  // with the second initialize(), which works out both folders again.
  EXPECT_EQ(control_->Release(0), 0);
  config::setShareMount(env_.dir() + "/shares");
  initialize();
  EXPECT_EQ(control_->FolderInput(), env_.dir() + "/shares/VOKIN");
  EXPECT_EQ(server_.count("<REGCLIENT>"), 1u);
  EXPECT_EQ(control_->Release(1), 0);
  EXPECT_TRUE(server_.waitFor("<UNREGCLIENT>"));
}

TEST_F(NetworkControl, CommandsLockAndNotices) {
  server_.script().timeoutValue = 6000;
  initialize();
  ASSERT_EQ(control_->LockPeriphericals(), 0);
  // A lock already held is confirmed locally: the result is 0, yet the server still has seen just
  // one LOCK.
  EXPECT_EQ(control_->LockPeriphericals(), 0);
  EXPECT_EQ(server_.count("<LOCK>"), 1u);
  {
    // The server's thread may be reading this text, so it is changed under the script's mutex.
    std::lock_guard lock(server_.script().textMutex);
    server_.script().extraInfo = "41;0;0";
  }
  std::string extra;
  EXPECT_EQ(control_->SendCommand("<GETFISSTATUS></GETFISSTATUS>", extra), 0);
  EXPECT_EQ(extra, "41;0;0");
  // The XML form goes out as a semicolon line, with WAIT or NOWAIT in front of the command name.
  EXPECT_EQ(server_.count("<SENDCOMMAND>WAIT;GETFISSTATUS"), 1u);

  // Piggy-back: sent without waiting, answered by its end notice.
  server_.script().nextJob = 300;
  server_.script().commandResult = 0;
  extra.clear();
  EXPECT_EQ(control_->SendCommand("<GETPIGSTATUS></GETPIGSTATUS>", extra), 0);
  EXPECT_EQ(server_.count("<SENDCOMMAND>NOWAIT;GETPIGSTATUS"), 1u);
  EXPECT_EQ(extra, "41;0;0");

  control_->SetSendType(SendAsync);
  server_.script().commandResult = 1004;
  // In asynchronous mode the return value is the job number and the command's own result, 1004,
  // arrives later in NotifyCommand. The number is 301 because the piggy-back command above used up
  // 300.
  EXPECT_EQ(control_->SendCommand("<OPENDRAWER><N>1</N><W>0</W></OPENDRAWER>", extra), 301);
  ASSERT_TRUE(pumpUntil([&] { return !events_.events.empty(); }));
  EXPECT_EQ(events_.events, std::vector<std::string>{"command 301 1004 41;0;0"});

  server_.script().unlockAnswer = 1;
  // A refused unlock leaves the lock in place, so the next call sends UNLOCK with the same id, 77,
  // and the count reaches 2. After the accepted one the control holds no lock, and the third call
  // fails with isErrPeriphericalsNoLocked.
  EXPECT_EQ(control_->UnlockPeriphericals(), 1);  // the server's refusal, as locally
  server_.script().unlockAnswer = 0;
  EXPECT_EQ(control_->UnlockPeriphericals(), 0);
  EXPECT_EQ(server_.count("<UNLOCK>77"), 2u);
  EXPECT_EQ(control_->UnlockPeriphericals(), isErrPeriphericalsNoLocked);
}

// Over the network the END of a job goes to the socket that asked for it: once that socket is
// gone, the reconnected control learns the outcome by JOBOUTCOME and raises NotifyJob once.
TEST_F(NetworkControl, AJobInterruptedWhileTheControlWasAwayIsNotifiedOnce) {
  initialize();
  server_.script().nextJob = 40;
  ASSERT_EQ(control_->Execute("job.xml"), 40);
  // Released while job 40 is still pending, so its end cannot be delivered. The next initialize()
  // must ask for the outcome of that job, exactly once.
  ASSERT_EQ(control_->Release(1), 0);
  server_.script().outcomeState = protocol::kOutcomeInterrupted;
  server_.script().outcomeCode = protocol::kInterruptedCode;
  initialize();
  EXPECT_EQ(server_.count("<JOBOUTCOME>40"), 1u);
  ASSERT_TRUE(pumpUntil([&] { return !events_.events.empty(); }));
  server_.notify("<END>40-0");  // late: the job is no longer pending
  pumpFor(300);
  EXPECT_EQ(events_.events, (std::vector<std::string>{"job 40 2006"}));
  int32_t state = 0;
  int32_t code = 0;
  server_.script().outcomeState = protocol::kOutcomeEnded;
  server_.script().outcomeCode = 0;
  EXPECT_EQ(control_->GetJobOutcome(40, state, code), 0);
  EXPECT_EQ(state, protocol::kOutcomeEnded);
  EXPECT_EQ(code, 0);
  // Starts at -1 so that the 3 checked below can only have been written by the call.
  int32_t refused = -1;
  server_.script().refused = 3;
  EXPECT_EQ(control_->GetRefusedCount(refused), 0);
  EXPECT_EQ(refused, 3);
}

TEST_F(NetworkControl, DatagramNoticesAndEvents) {
  initialize();
  // A second control in the same process shows how notices are shared out: those of job 12 reach
  // only the control that started it, input events reach both.
  VOKMI second;
  Recorder secondEvents;
  second.SetEventListener(&secondEvents);
  ASSERT_EQ(second.Initialize(NetworkActivation), 0);
  ASSERT_EQ(control_->LockPeriphericals(), 0);
  server_.script().nextJob = 12;
  ASSERT_EQ(control_->Execute("job.xml"), 12);
  EXPECT_EQ(server_.count("<FILE>PC1-job.xml"), 1u);

  // This notice raises NotifyError but does not finish the job: its status becomes 3, and the END
  // that follows still raises NotifyJob.
  server_.notify("<QRYCLIENT>12-1004");
  ASSERT_TRUE(pumpUntil([&] { return events_.events.size() == 1; }));
  EXPECT_EQ(control_->GetJobStatus(12), 3);
  server_.notify("<END>12-0");
  // The repeated END, the unknown word and the text without a bracket must leave no trace, so the
  // expected list holds a single "job 12 0".
  server_.notify("<END>12-0");
  server_.notify("<NOSUCHWORD>1-2");
  server_.notify("no bracket");
  server_.notify("<EXIT>", true);  // not from the server: the receive thread goes on
  server_.notify("<KEYEVENT>3", true);
  server_.notify("<BADGEEVENT>0042");
  server_.notify("<SERVEREVENT>KILL-SESSION");
  // Waits on the second control because its two input events come from the last notices sent. The
  // extra 200 ms then let any stray event arrive before the exact comparison.
  ASSERT_TRUE(pumpUntil([&] { return secondEvents.events.size() == 2; }));
  pumpFor(200);
  EXPECT_EQ(events_.events, (std::vector<std::string>{"error 12 1004", "job 12 0", "input 2 0042",
                                                      "input 3 KILL-SESSION"}));
  EXPECT_EQ(secondEvents.events,
            (std::vector<std::string>{"input 2 0042", "input 3 KILL-SESSION"}));
  // The lock taken before the job is gone by now, after the KILL-SESSION notice, so there is
  // nothing left to unlock.
  EXPECT_EQ(control_->UnlockPeriphericals(), isErrPeriphericalsNoLocked);
  // The receive thread still answers.
  EXPECT_EQ(control_->IsEcrConnected(), 0);
}

TEST_F(NetworkControl, TimeOutsAndRequestsWithoutReply) {
  initialize();
  // Longer than the control waits for a lock reply, so the answer exists but comes too late.
  server_.script().replyDelayMs = 5400;
  EXPECT_EQ(control_->LockPeriphericals(), isErrRemoteTimeOut);
  server_.script().replyDelayMs = 0;
  pumpFor(600);  // the late LOCKSTS lands between requests and is dropped
  // A new id tells the second lock from the timed-out one: the UNLOCK sent later must carry 9, not
  // the id in the late reply.
  server_.script().lockId = 9;
  ASSERT_EQ(control_->LockPeriphericals(), 0);
  EXPECT_EQ(control_->ResumeJob(12, 1), 0);  // no reply comes: sent, not waited for
  EXPECT_TRUE(server_.waitFor("<SENDSRV>12-1"));
  server_.script().shutdownAnswer = 0;
  // The server declines the shutdown, which comes back as isErrServerBusy. The lock is given up
  // all the same, as the single UNLOCK with id 9 shows.
  EXPECT_EQ(control_->Release(-1), isErrServerBusy);
  EXPECT_EQ(server_.count("<UNLOCK>9"), 1u);
  server_.script().silent = true;
  // A shutdown request that gets no reply reports kWsaTimedOut, whereas the lock request above
  // reported isErrRemoteTimeOut.
  EXPECT_EQ(control_->Release(-1), kWsaTimedOut);
  server_.script().silent = false;
}

TEST_F(NetworkControl, RequestsTheServerNeverAnswersAreNotWaitedFor) {
  initialize();
  // Waiting for a reply to any of them would cost the whole time-out.
  const uint32_t start = clock::tickCount();
  EXPECT_EQ(control_->ResumeJob(12, 1), 0);
  EXPECT_EQ(control_->ResumeJob(13, 0), 0);
  EXPECT_EQ(control_->Release(1), 0);  // unregisters
  // Half of one base time-out is the limit for all three calls together, so a wait for even one
  // missing reply fails the test.
  EXPECT_LT(clock::ticksSince(start), kBaseTimeoutMs / 2);
  // Sent all the same (the fake server records them on its own thread).
  EXPECT_TRUE(server_.waitFor("<SENDSRV>12-1"));
  EXPECT_TRUE(server_.waitFor("<SENDSRV>13-0"));
  EXPECT_TRUE(server_.waitFor("<UNREGCLIENT>"));
}

// Walks through the steps at which Initialize can stop: no reply to the status request, a server
// in state 33, and a server in state 34 that then answers the registration with 0. After these
// failures the module must not be left started.
TEST_F(NetworkControl, NoServerAnswers) {
  server_.script().silent = true;
  EXPECT_EQ(control_->Initialize(NetworkActivation), isErrServerNoRun);
  server_.script().silent = false;
  server_.script().state = 33;
  EXPECT_EQ(control_->Initialize(NetworkActivation), isErrServerInitializing);
  server_.script().state = 34;
  server_.script().regAnswer = 0;
  EXPECT_EQ(control_->Initialize(NetworkActivation), isErrRegister);
  EXPECT_FALSE(Module::instance().started());
}

TEST_F(NetworkControl, OverlongRequestIsNotSentCut) {
  initialize();
  ASSERT_EQ(control_->LockPeriphericals(), 0);
  std::string extra;
  const std::string longText(300, 'A');
  // The text of 300 characters is too long for a request. The call returns 10040 and the server
  // sees no DIRECTIO, rather than a shortened one.
  EXPECT_EQ(control_->DirectIO(longText), 10040);
  EXPECT_EQ(server_.count("<DIRECTIO>"), 0u);
}

}  // namespace
}  // namespace vok::client
