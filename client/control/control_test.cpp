// The control against a fake server on this PC (its core and check windows on threads of the
// test process): every method's rules, the listener's notices and events.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "client/control/exchange_files.h"
#include "client/control/vokmi_control.h"
#include "client/testing/fake_server.h"
#include "client/transport/module.h"
#include "lib/settings/config.h"
#include "lib/wire/job_outcome.h"
#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace vok::client {
namespace {

using testing::ClientEnvironment;
using testing::FakeLocalServer;

// Records the events of one control.
struct Recorder : IVokmiEvents {
  std::vector<std::string> events;
  std::function<void(const std::string&)> onEvent;
  // The event is stored before the hook runs, so a hook that ends the message loop leaves its own
  // event in the list. An unset hook is skipped.
  void add(std::string e) {
    events.push_back(e);
    if (onEvent) onEvent(e);
  }
  void NotifyJob(int32_t id, int32_t code) override {
    add("job " + std::to_string(id) + " " + std::to_string(code));
  }
  void NotifyError(int32_t id, int32_t code) override {
    add("error " + std::to_string(id) + " " + std::to_string(code));
  }
  void NotifyInputEvent(int32_t source, const std::string& data) override {
    add("input " + std::to_string(source) + " " + data);
  }
  void NotifyCommand(int32_t id, int32_t code, const std::string& extra) override {
    // The blank before extra is written even when extra is empty, so such an event ends in a
    // space, as in "command 61 0 ".
    add("command " + std::to_string(id) + " " + std::to_string(code) + " " + extra);
  }
};

// Pumps for the whole time whatever arrives. Tests use it to show that no event, or no further
// one, comes.
void pumpFor(uint32_t ms) {
  const uint32_t start = clock::tickCount();
  while (clock::ticksSince(start) < ms) VOKMI::Pump(ms - clock::ticksSince(start));
}

// The condition is tested before the time limit and before each 50 ms pump: one that already holds
// returns without pumping, and one met during the last pump still counts as success.
bool pumpUntil(const std::function<bool()>& done, uint32_t ms = 5000) {
  const uint32_t start = clock::tickCount();
  while (!done()) {
    if (clock::ticksSince(start) >= ms) return false;
    VOKMI::Pump(50);
  }
  return true;
}

class LocalControl : public ::testing::Test {
 protected:
  // The server must exist before a test calls Initialize, which otherwise ends with
  // isErrServerNoRun. The listener is set while the control is still inactive, so no event of the
  // first activation can miss it.
  void SetUp() override {
    server_ = std::make_unique<FakeLocalServer>();
    control_ = std::make_unique<VOKMI>();
    control_->SetEventListener(&events_);
  }
  // events_ is declared after control_ and would be destroyed before it, so the control is deleted
  // here while its listener still exists. The server goes last, so that it is still there while
  // the control and the module close.
  void TearDown() override {
    control_.reset();
    Module::instance().teardown();
    server_.reset();
  }
  // A failed ASSERT leaves only this helper, not the test that called it: the test goes on with
  // its next line.
  void initialize() { ASSERT_EQ(control_->Initialize(LocalActivation), 0); }
  void initializeAndLock() {
    initialize();
    ASSERT_EQ(control_->LockPeriphericals(), 0);
  }

  // Declared first, so it is built before the other members and destroyed after them.
  ClientEnvironment env_;
  std::unique_ptr<FakeLocalServer> server_;
  std::unique_ptr<VOKMI> control_;
  Recorder events_;
};

TEST_F(LocalControl, InitializeModesAndTwice) {
  // A refused mode leaves the control inactive, so the initialize() below still works on the same
  // object.
  EXPECT_EQ(control_->Initialize(0), isErrCommand);
  EXPECT_EQ(control_->Initialize(3), isErrCommand);
  initialize();
  EXPECT_EQ(control_->ActivationMode(), LocalActivation);
  EXPECT_EQ(control_->FolderInput(), "/srv/io/IN");
  EXPECT_EQ(control_->FolderOutput(), "/srv/io/OUT");
  EXPECT_EQ(Module::instance().connection().dtdPath(), "/srv/VOKJob.dtd");
  EXPECT_EQ(Module::instance().requests().multiplier(), 4u);  // NumRetryCmd 2, plus 2
  EXPECT_EQ(server_->count("1131 "), 1u);                     // registered once
  // A second Initialize is an error, not a silent success, and it is also written to the log.
  EXPECT_EQ(control_->Initialize(LocalActivation), isErrTooManyInit);
  EXPECT_NE(env_.readLog().find("-->Initialize() --> return isErrTooManyInit"), std::string::npos);
}

TEST_F(LocalControl, ServerStatesAtInitializeAndIsEcrConnected) {
  // The state is asked anew at each call, so changing the script between calls is enough. State 33
  // makes Initialize fail; 35 lets it succeed but reports the ECR as not connected; 34 gives 0.
  server_->script().state = 33;
  EXPECT_EQ(control_->Initialize(LocalActivation), isErrServerInitializing);
  EXPECT_EQ(control_->ActivationMode(), NoActive);
  EXPECT_EQ(control_->IsEcrConnected(), isErrServerNoRun);  // inactive
  server_->script().state = 35;
  initialize();
  EXPECT_EQ(control_->IsEcrConnected(), isErrEcrNotConnected);
  server_->script().state = 34;
  EXPECT_EQ(control_->IsEcrConnected(), 0);
}

TEST_F(LocalControl, NoServerRunning) {
  server_.reset();
  EXPECT_EQ(control_->Initialize(LocalActivation), isErrServerNoRun);
  EXPECT_EQ(control_->IsEcrConnected(), isErrServerNoRun);
}

TEST_F(LocalControl, MethodsNeedAnActiveControlAndTheLock) {
  // A value no call should touch: it shows that the refused calls leave the output parameter
  // alone.
  std::string extra = "kept";
  EXPECT_EQ(control_->Execute("a.xml"), isErrCtrlNoActive);
  // sendFileToInFolder tests for an empty folder before it opens the source, so the status is that
  // of a missing file even for a source that exists.
  EXPECT_EQ(control_->SendFileToINFolder(env_.logFile()), isErrFileNoExsist);  // no IN folder yet
  EXPECT_EQ(control_->LockPeriphericals(), isErrCtrlNoActive);
  EXPECT_EQ(control_->GetJobStatus(1), isErrCtrlNoActive);
  initialize();
  EXPECT_EQ(control_->SendCommand("<GETINFO><N>1</N></GETINFO>", extra),
            isErrPeriphericalsNoLocked);
  EXPECT_EQ(control_->DirectIO("X"), isErrPeriphericalsNoLocked);
  EXPECT_EQ(control_->BeginWorkSession(), isErrPeriphericalsNoLocked);
  EXPECT_EQ(control_->EndWorkSession(), isErrPeriphericalsNoLocked);
  EXPECT_EQ(control_->UnlockPeriphericals(), isErrPeriphericalsNoLocked);
  EXPECT_EQ(extra, "kept");
  ASSERT_EQ(control_->LockPeriphericals(), 0);
  EXPECT_EQ(control_->LockPeriphericals(), 0);
  EXPECT_EQ(server_->count("COPY 1137"), 1u);  // the second one asked nothing
  EXPECT_EQ(control_->SendCommand("", extra), ieErrorParam);
  // Empty text and text of 556 characters are both parameter errors, while an unknown command of
  // normal size is isErrCommand.
  EXPECT_EQ(control_->SendCommand(std::string(556, 'x'), extra), ieErrorParam);
  EXPECT_EQ(control_->DirectIO(""), ieErrorParam);
  EXPECT_EQ(control_->SendCommand("<NOSUCH></NOSUCH>", extra), isErrCommand);
  // With the lock held, the session has its own two states: ending one that is not open and
  // opening one twice each have their own error.
  EXPECT_EQ(control_->EndWorkSession(), isErrWorkNotOpen);
  EXPECT_EQ(control_->BeginWorkSession(), 0);
  EXPECT_EQ(control_->BeginWorkSession(), isErrWorkOpened);
  EXPECT_EQ(control_->EndWorkSession(), 0);
  EXPECT_EQ(control_->UnlockPeriphericals(), 0);
  // The unlock message carries the id that the lock was granted with, here 77.
  EXPECT_EQ(server_->count("COPY 1138 77"), 1u);
  EXPECT_EQ(control_->UnlockPeriphericals(), isErrPeriphericalsNoLocked);
}

TEST_F(LocalControl, LockRefusedAndUnlockRefused) {
  initialize();
  // A lock id of 0 is the server's refusal. It leaves nothing behind, so the same control can ask
  // again and get id 5.
  server_->script().lockId = 0;
  EXPECT_EQ(control_->LockPeriphericals(), isErrPeriphericalsLocked);
  server_->script().lockId = 5;
  ASSERT_EQ(control_->LockPeriphericals(), 0);
  // An unlock answer other than 0 is returned to the caller as it is, and the control keeps its
  // lock. BeginWorkSession shows this, since it would return isErrPeriphericalsNoLocked without
  // one.
  server_->script().unlockAnswer = 1;
  EXPECT_EQ(control_->UnlockPeriphericals(), 1);
  EXPECT_EQ(control_->BeginWorkSession(), 0);  // the lock is still held
}

TEST_F(LocalControl, SynchronousQueryGetsItsExtraInfo) {
  initializeAndLock();
  {
    // The server's threads read the script's texts, so they are changed under this mutex.
    std::lock_guard lock(server_->script().textMutex);
    server_->script().extraInfo = "41;0;0";
  }
  server_->script().commandResult = 0;
  std::string extra;
  EXPECT_EQ(control_->SendCommand("<GETFISSTATUS></GETFISSTATUS>", extra), 0);
  EXPECT_EQ(extra, "41;0;0");
  const testing::Received r = server_->received();
  // A synchronous command goes out with WAIT, and its result and extra text come back from the
  // call itself. The record holds the command's tag name without brackets.
  EXPECT_NE(std::find(r.begin(), r.end(), "COPY 1141 WAIT;GETFISSTATUS"), r.end());
}

TEST_F(LocalControl, AsynchronousCommandEndsWithNotifyCommand) {
  initializeAndLock();
  {
    std::lock_guard lock(server_->script().textMutex);
    server_->script().extraInfo = "data";
  }
  server_->script().commandResult = 1004;
  server_->script().nextJob = 500;
  control_->SetSendType(SendAsync);
  std::string extra = "kept";
  // An asynchronous call returns the job id, not the result. The result 1004 and its data come
  // with the event, so extra stays as it was.
  EXPECT_EQ(control_->SendCommand("<OPENDRAWER><N>1</N><W>0</W></OPENDRAWER>", extra), 500);
  EXPECT_EQ(extra, "kept");
  EXPECT_EQ(server_->count("COPY 1141 NOWAIT;OPENDRAWER"), 1u);
  // The end notice was posted before the id came back: it is still delivered, once.
  ASSERT_TRUE(pumpUntil([&] { return !events_.events.empty(); }));
  // A notice delivered twice would add a second entry during these 100 ms.
  pumpFor(100);
  EXPECT_EQ(events_.events, std::vector<std::string>{"command 500 1004 data"});
}

TEST_F(LocalControl, PiggyBackCommandWaitsForItsEnd) {
  initializeAndLock();
  {
    std::lock_guard lock(server_->script().textMutex);
    server_->script().extraInfo = "2";
  }
  server_->script().commandResult = 0;
  server_->script().nextJob = 900;
  std::string extra;
  // The command is sent with NOWAIT although the send type is synchronous. SendCommand then waits
  // for the end notice and returns its result 0 and data "2", not the job id 900.
  EXPECT_EQ(control_->SendCommand("<GETPIGSTATUS></GETPIGSTATUS>", extra), 0);
  EXPECT_EQ(extra, "2");
  // The caller's send type must read the same after the call, even though the command itself went
  // out with NOWAIT.
  EXPECT_EQ(control_->SendType(), SendSync);
  EXPECT_EQ(server_->count("COPY 1141 NOWAIT;GETPIGSTATUS"), 1u);
  pumpFor(100);
  EXPECT_TRUE(events_.events.empty());  // no NotifyCommand for a command waited for

  server_->script().commandResult = 1001;
  // Under SendSync, OPENDRAWER with W 1 takes the same path: sent with NOWAIT, yet it returns the
  // final result 1001 and no id.
  EXPECT_EQ(control_->SendCommand("<OPENDRAWER><N>1</N><W>1</W></OPENDRAWER>", extra), 1001);
  EXPECT_EQ(server_->count("COPY 1141 NOWAIT;OPENDRAWER"), 1u);
}

TEST_F(LocalControl, PiggyBackCommandThatNeverEndsTimesOut) {
  // Set before Initialize, because the multiplier is already in place when Initialize returns.
  server_->script().timeoutValue = 6000;  // NumRetryCmd 0: the multiplier is 2
  initializeAndLock();
  // The server accepts the command but posts no end notice, so the wait inside SendCommand can
  // only run out. The send type must be unchanged after this failure too.
  server_->script().endAsyncCommands = false;
  std::string extra;
  const int32_t rc = control_->SendCommand("<GETPIGSTATUS></GETPIGSTATUS>", extra);
  EXPECT_EQ(rc, isErrRemoteTimeOut);
  EXPECT_EQ(control_->SendType(), SendSync);
}

TEST_F(LocalControl, DirectIoEndsWithNotifyCommand) {
  initializeAndLock();
  server_->script().commandResult = 0;
  server_->script().nextJob = 61;
  // DirectIO returns the job id and ends with an event even though SetSendType was not called.
  EXPECT_EQ(control_->DirectIO("01234"), 61);
  EXPECT_EQ(server_->count("COPY 1144 01234"), 1u);
  ASSERT_TRUE(pumpUntil([&] { return !events_.events.empty(); }));
  EXPECT_EQ(events_.events.front(), "command 61 0 ");
}

TEST_F(LocalControl, JobEndsAndQuestions) {
  initialize();
  server_->script().nextJob = 12;
  EXPECT_EQ(control_->Execute("job.xml"), 12);
  // The computer name goes in front of the file name, which gives the name sendFileToInFolder uses
  // for its copy in the IN folder.
  EXPECT_EQ(server_->count("COPY 1124 PC1-job.xml"), 1u);
  EXPECT_EQ(control_->GetJobStatus(12), 1);
  // A question about a job arrives as NotifyError and moves its status from 1 to 3. The job stays
  // pending, so its END is still reported later.
  server_->post(core::VOK_QRYCLIENT, 12, 1004);
  ASSERT_TRUE(pumpUntil([&] { return events_.events.size() == 1; }));
  EXPECT_EQ(events_.events[0], "error 12 1004");
  EXPECT_EQ(control_->GetJobStatus(12), 3);
  EXPECT_EQ(control_->ResumeJob(12, 7), 0);
  // The answer 7 given to ResumeJob reaches the server as 1.
  EXPECT_EQ(server_->count("1127 12 1"), 1u);
  // Only the first END raises an event. The second finds job 12 already gone, 99 was not started
  // by this control, and 0 is no job.
  server_->post(core::VOK_END, 12, 0);
  server_->post(core::VOK_END, 12, 0);
  server_->post(core::VOK_END, 99, 0);
  server_->post(core::VOK_END, 0, 0);
  pumpFor(200);
  EXPECT_EQ(events_.events, (std::vector<std::string>{"error 12 1004", "job 12 0"}));
  // Status 1 is also what a finished job gives, so it does not tell a running job from one that
  // has ended.
  EXPECT_EQ(control_->GetJobStatus(12), 1);
  EXPECT_EQ(control_->Execute(std::string(64, 'j')), isErrCommand);
}

// A job that ended while its control was away (released, the server's END lost): the new
// Initialize asks its outcome and raises NotifyJob once; the lock's id is no job to ask about.
TEST_F(LocalControl, AJobThatEndedWhileTheControlWasAwayIsNotifiedOnceAtItsReconnection) {
  // The lock is taken on purpose: its id 77 is kept among the pending ids, as RemoveAllJob shows,
  // and must be left out when outcomes are asked.
  initializeAndLock();
  server_->script().nextJob = 12;
  ASSERT_EQ(control_->Execute("job.xml"), 12);
  ASSERT_EQ(control_->Execute("later.xml"), 13);
  ASSERT_EQ(control_->Release(1), 0);  // the listener goes: an END now reaches nobody
  // The script has one outcome for whatever id is asked, so jobs 12 and 13 both end with 1004.
  server_->script().outcomeState = protocol::kOutcomeEnded;
  server_->script().outcomeCode = 1004;
  initialize();
  EXPECT_EQ(server_->count("1146 12 0"), 1u);
  EXPECT_EQ(server_->count("1146 13 0"), 1u);
  EXPECT_EQ(server_->count("1146 77 0"), 0u);
  EXPECT_TRUE(events_.events.empty());  // raised from the loop, not inside Initialize
  ASSERT_TRUE(pumpUntil([&] { return events_.events.size() == 2; }));
  server_->post(core::VOK_END, 12, 0);  // a late END finds the job gone
  pumpFor(200);
  EXPECT_EQ(events_.events, (std::vector<std::string>{"job 12 1004", "job 13 1004"}));
  ASSERT_EQ(control_->Release(0), 0);
  initialize();
  EXPECT_EQ(server_->count("1146 "), 2u);  // nothing pending any more
}

TEST_F(LocalControl, AJobStillRunningAtTheReconnectionKeepsWaitingForItsEnd) {
  initialize();
  server_->script().nextJob = 21;
  ASSERT_EQ(control_->Execute("job.xml"), 21);
  // The pending ids belong to the control object and outlive its release, so the next Initialize
  // can still ask about job 21.
  ASSERT_EQ(control_->Release(0), 0);
  // A running outcome raises no event and keeps the job pending. If the job were dropped here, its
  // END below would be ignored like that of an unknown id.
  server_->script().outcomeState = protocol::kOutcomeRunning;
  initialize();
  EXPECT_EQ(server_->count("1146 21 0"), 1u);
  pumpFor(200);
  EXPECT_TRUE(events_.events.empty());
  server_->post(core::VOK_END, 21, 0);
  ASSERT_TRUE(pumpUntil([&] { return !events_.events.empty(); }));
  EXPECT_EQ(events_.events, (std::vector<std::string>{"job 21 0"}));
}

TEST_F(LocalControl, GetJobOutcomeAndTheRefusedCount) {
  int32_t state = -1;
  int32_t code = -1;
  int32_t refused = -1;
  EXPECT_EQ(control_->GetJobOutcome(5, state, code), isErrCtrlNoActive);
  EXPECT_EQ(control_->GetRefusedCount(refused), isErrCtrlNoActive);
  // The refused call must not write to its output parameters.
  EXPECT_EQ(state, -1);
  initialize();
  server_->script().outcomeState = protocol::kOutcomeInterrupted;
  server_->script().outcomeCode = protocol::kInterruptedCode;
  server_->script().refused = 9;
  // An interrupted job is a successful answer: the call returns 0, and the state and code come
  // through the parameters. Job 5 was not started by this control; the server is asked all the
  // same.
  EXPECT_EQ(control_->GetJobOutcome(5, state, code), 0);
  EXPECT_EQ(state, protocol::kOutcomeInterrupted);
  EXPECT_EQ(code, protocol::kInterruptedCode);
  EXPECT_EQ(server_->count("1146 5 0"), 1u);
  EXPECT_EQ(control_->GetRefusedCount(refused), 0);
  EXPECT_EQ(refused, 9);
}

TEST_F(LocalControl, EventsReachEveryActiveControlAndKillSessionDropsTheLock) {
  initializeAndLock();
  VOKMI second;
  Recorder secondEvents;
  second.SetEventListener(&secondEvents);
  ASSERT_EQ(second.Initialize(LocalActivation), 0);
  EXPECT_EQ(server_->count("1131 "), 1u);  // one registration for the process
  ASSERT_EQ(control_->BeginWorkSession(), 0);
  server_->sendEvent(core::VOK_KEYEVENT, "3");
  server_->sendEvent(core::VOK_BADGEEVENT, "1234");
  server_->sendEvent(core::VOK_SERVEREVENT, "KILL-SESSION");
  // Only the second control's record is waited for. The first one's is compared without more
  // pumping, so the test relies on the first control being notified no later than the second.
  ASSERT_TRUE(pumpUntil([&] { return secondEvents.events.size() == 3; }));
  // The first number is the source: 1 for a key, 2 for a badge, 3 for a server event.
  const std::vector<std::string> expected{"input 1 3", "input 2 1234", "input 3 KILL-SESSION"};
  EXPECT_EQ(events_.events, expected);
  EXPECT_EQ(secondEvents.events, expected);
  EXPECT_EQ(control_->UnlockPeriphericals(), isErrPeriphericalsNoLocked);
  // A session was open, yet the error is about the lock: the lock is checked before the session's
  // state.
  EXPECT_EQ(control_->EndWorkSession(), isErrPeriphericalsNoLocked);
}

TEST_F(LocalControl, RemoveAllJobSendsEveryPendingId) {
  initializeAndLock();
  server_->script().nextJob = 30;
  EXPECT_EQ(control_->Execute("a.xml"), 30);
  EXPECT_EQ(control_->Execute("b.xml"), 31);
  EXPECT_EQ(control_->RemoveAllJob(), 0);
  EXPECT_EQ(server_->count("1145 77 0"), 1u);  // the lock's id too
  EXPECT_EQ(server_->count("1145 30 0"), 1u);
  EXPECT_EQ(server_->count("1145 31 0"), 1u);
  // With nothing pending the call still returns 0 and sends nothing, so the count below stays at
  // 3.
  EXPECT_EQ(control_->RemoveAllJob(), 0);
  EXPECT_EQ(server_->count("1145 "), 3u);
}

TEST_F(LocalControl, ReleaseInfoAndShutdown) {
  initializeAndLock();
  const VOKMInfo client = control_->GetReleaseInfo(ClientRelease);
  const VOKMInfo server = control_->GetReleaseInfo(ServerRelease);
  EXPECT_EQ(client.relMinor, 81);
  EXPECT_EQ(server.relMajor, 1);
  EXPECT_EQ(server.relMinor, 82);
  EXPECT_EQ(server.verNumber, 0);
  EXPECT_EQ(server.CompareRelease(client), Great);
  // The major number decides first: 1.82 is less than 2.0 although 82 is above 0.
  EXPECT_EQ(server.CompareRelease(VOKMInfo{2, 0, 0}), Less);
  EXPECT_EQ(server.CompareRelease(VOKMInfo{1, 82, 0}), Equal);
  // An unknown kind gives a release with major number 0, not an error code.
  EXPECT_EQ(control_->GetReleaseInfo(7).relMajor, 0);

  // Shutdown answer 0 means the server is busy. The control then stays active, but its lock has
  // already been given back.
  server_->script().shutdownAnswer = 0;
  EXPECT_EQ(control_->Release(-1), isErrServerBusy);
  EXPECT_EQ(server_->count("COPY 1138 77"), 1u);  // unlocked first
  EXPECT_EQ(control_->ActivationMode(), LocalActivation);
  server_->script().shutdownAnswer = 1;
  EXPECT_EQ(control_->Release(-1), 0);
  // A reply held back for 5300 ms comes after the control has stopped waiting, which gives
  // isErrTimeOut and not isErrServerBusy.
  server_->script().replyDelayMs = 5300;
  EXPECT_EQ(control_->Release(-1), isErrTimeOut);
  // Put back before TearDown, where closing the control and the module may still need the server.
  server_->script().replyDelayMs = 0;
}

TEST_F(LocalControl, ReleaseClosesSessionAndLockAndTheModuleCounts) {
  // The reference number is kept in the settings and need not start at 0, so the test compares
  // with the value found here.
  const int32_t before = config::referenceNumber();
  initializeAndLock();
  EXPECT_EQ(VOKMI::ModuleReferenceNumber(), before + 1);
  EXPECT_EQ(config::referenceNumber(), before + 1);
  ASSERT_EQ(control_->BeginWorkSession(), 0);
  // Release(0) ends the open session and the lock itself and empties the folder paths, but leaves
  // the module started. Release(1) below also stops the module and unregisters it.
  EXPECT_EQ(control_->Release(0), 0);
  EXPECT_EQ(server_->count("1140 0 0"), 1u);
  EXPECT_EQ(server_->count("COPY 1138 77"), 1u);
  EXPECT_EQ(control_->ActivationMode(), NoActive);
  EXPECT_EQ(control_->FolderInput(), "");
  EXPECT_TRUE(Module::instance().started());
  initializeAndLock();  // a new lock is asked for
  EXPECT_EQ(server_->count("COPY 1137"), 2u);
  EXPECT_EQ(control_->Release(1), 0);
  EXPECT_FALSE(Module::instance().started());
  EXPECT_EQ(config::referenceNumber(), before);
  EXPECT_EQ(server_->count("1132 "), 1u);  // unregistered
}

TEST_F(LocalControl, ExchangeFilesThroughTheFolders) {
  // The folders must be real and named in the script before Initialize, because the control takes
  // its paths from the server at that point.
  const std::string io = env_.dir() + "/io";
  fs::makeDirs(io + "/IN");
  fs::makeDirs(io + "/OUT");
  {
    std::lock_guard lock(server_->script().textMutex);
    server_->script().folderIn = io + "/IN";
    server_->script().folderOut = io + "/OUT";
  }
  initialize();
  const std::string job = env_.dir() + "/receipt.xml";
  ASSERT_TRUE(fs::writeFileAtomic(job, "<ECR></ECR>"));
  EXPECT_EQ(control_->SendFileToINFolder(job), 0);
  std::string copied;
  ASSERT_TRUE(fs::readFile(io + "/IN/PC1-receipt.xml", copied));
  // The job has neither a byte order mark nor a declaration, so the header names no encoding. The
  // DTD path is the one the server gave.
  EXPECT_EQ(copied,
            "<?xml version=\"1.0\" standalone=\"no\"?>\r\n<?xml:stylesheet type=\"text/xsl\"?>\r\n"
            "<!DOCTYPE ECR SYSTEM \"/srv/VOKJob.dtd\">\r\n<ECR></ECR>");
  // The destination is created with O_EXCL, so a second send fails and leaves the first copy as it
  // is.
  EXPECT_EQ(control_->SendFileToINFolder(job), isErrFileExsist);
  EXPECT_EQ(control_->SendFileToINFolder(env_.dir() + "/missing.xml"), isErrFileNoExsist);
  // The source is opened before the destination is created, so a missing source leaves no empty
  // job in the IN folder.
  EXPECT_FALSE(fs::exists(io + "/IN/PC1-missing.xml"));

  ASSERT_TRUE(fs::writeFileAtomic(io + "/OUT/PC1-receipt.out", "result"));
  ASSERT_TRUE(fs::writeFileAtomic(io + "/OUT/PC1-noext.out", "r2"));
  const std::string dest = env_.dir() + "/results";
  fs::makeDirs(dest);
  // The prefix is used only to find the result: "receipt.xml" is looked up as PC1-receipt.out and
  // arrives as receipt.out. The trailing slash of the destination is trimmed, so both forms of the
  // folder work.
  EXPECT_EQ(control_->GetFileFromOUTFolder("receipt.xml", dest + "/"), 0);
  EXPECT_TRUE(fs::exists(dest + "/receipt.out"));
  EXPECT_FALSE(fs::exists(io + "/OUT/PC1-receipt.out"));
  EXPECT_EQ(control_->GetFileFromOUTFolder("noext", dest), 0);
  EXPECT_TRUE(fs::exists(dest + "/noext.out"));
  // The result was moved away by the first call. The source is checked before the destination, so
  // the answer is a missing file, although receipt.out already exists in dest.
  EXPECT_EQ(control_->GetFileFromOUTFolder("receipt.xml", dest), isErrFileNoExsist);
}

TEST(ExchangeFiles, AJobsOwnDeclarationGivesWayToTheHeader) {
  // The copy is the header (naming the encoding the job's own declaration or mark stated) and
  // the job's bytes after that declaration or mark, unchanged.
  struct Case {
    // Also the name of the source file, so it must be unique and valid as a file name: a repeated
    // one would end with isErrFileExsist.
    const char* name;
    std::string job;
    std::string declaration;  // the header's first line
    std::string body;         // what follows the header
  };
  const std::string plain = "<?xml version=\"1.0\" standalone=\"no\"?>";
  // The byte C8 followed by "<" is not valid UTF-8, so a copy that converted its text would not
  // match, even in the cases whose header says UTF-8.
  const std::string receipt = "\r\n<ECR><CMD><PRINT><T>CAFF\xC8</T></PRINT></CMD></ECR>\r\n";
  // Makes the job longer than the 4096 bytes read as its opening. With its 38-byte declaration it
  // has 5051 bytes, so the last 955 go through copyBytes as blocks of 512 and 443.
  const std::string longBody = "\r\n<ECR>" + std::string(5000, ' ') + "</ECR>";
  // An encoding in the declaration wins over the one implied by the mark, and a job's own
  // standalone="yes" is not carried over. In the last two cases no declaration is recognised, so
  // nothing is cut and the header simply goes in front.
  const Case cases[] = {
      {"NoDeclaration", receipt, plain, receipt},
      {"DeclarationNamingItsEncoding", "<?xml version='1.0' encoding='windows-1252'?>" + receipt,
       "<?xml version=\"1.0\" encoding=\"windows-1252\" standalone=\"no\"?>", receipt},
      {"DeclarationWithoutEncoding", "<?xml version=\"1.0\" standalone=\"yes\"?>" + receipt, plain,
       receipt},
      {"Utf8Mark", "\xEF\xBB\xBF" + receipt,
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>", receipt},
      {"MarkAndDeclaration",
       "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-15\"?>" + receipt,
       "<?xml version=\"1.0\" encoding=\"ISO-8859-15\" standalone=\"no\"?>", receipt},
      {"LongJob", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + longBody,
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>", longBody},
      // Not a declaration of its own: copied as it is.
      {"StylesheetInstruction", "<?xml-stylesheet type=\"text/xsl\"?>" + receipt, plain,
       "<?xml-stylesheet type=\"text/xsl\"?>" + receipt},
      {"DeclarationNotClosed", "<?xml version=\"1.0\" " + receipt, plain,
       "<?xml version=\"1.0\" " + receipt},
  };
  vok::testing::TempDir dir;
  const std::string in = dir.path() + "/IN";
  ASSERT_TRUE(fs::makeDirs(in));
  for (const Case& c : cases) {
    const std::string source = dir.path() + "/" + c.name + ".xml";
    ASSERT_TRUE(fs::writeFileAtomic(source, c.job));
    // Called directly, without a control or a server, so the folder, computer name and DTD path
    // are given here.
    ASSERT_EQ(sendFileToInFolder(source, in, "PC1", "/srv/VOKJob.dtd"), 0) << c.name;
    std::string copied;
    ASSERT_TRUE(fs::readFile(in + "/PC1-" + c.name + ".xml", copied)) << c.name;
    EXPECT_EQ(copied, c.declaration +
                          "\r\n<?xml:stylesheet type=\"text/xsl\"?>\r\n<!DOCTYPE ECR SYSTEM "
                          "\"/srv/VOKJob.dtd\">\r\n" +
                          c.body)
        << c.name;
  }
}

TEST_F(LocalControl, ErrorDescriptions) {
  EXPECT_EQ(control_->GetErrorDescription(-5019), "Timeout error. Comando non eseguito");
  // The sign of the code does not matter: 5019 and -5019 give the same text.
  EXPECT_EQ(control_->GetErrorDescription(5019), "Timeout error. Comando non eseguito");
  EXPECT_EQ(control_->GetErrorDescription(-502),
            "Errore nell'apertura del file xml. Verificarne il nome e il percorso specificato.");
  // -5020 and -5021 come from the command catalogue, as any other code.
  char expected[512] = {};
  int32_t length = sizeof expected;
  GetDescriptionError(-5020, expected, &length);
  EXPECT_EQ(control_->GetErrorDescription(-5020), expected);
  // The length is passed by address and may have been changed by the first call, so it is set to
  // the buffer's size again.
  length = sizeof expected;
  GetDescriptionError(1004, expected, &length);
  EXPECT_EQ(control_->GetErrorDescription(1004), expected);
}

TEST_F(LocalControl, EventsWhileTheApplicationRunsItsOwnLoop) {
  initialize();
  server_->script().nextJob = 40;
  ASSERT_EQ(control_->Execute("a.xml"), 40);
  // The hook ends Run from inside the event. Without an event Run would not return, so the END
  // must be for a pending job; it can be posted first because it waits in the queue.
  events_.onEvent = [](const std::string&) { win::PostQuitMessage(0); };
  server_->post(core::VOK_END, 40, 1001);
  VOKMI::Run();
  EXPECT_EQ(events_.events, std::vector<std::string>{"job 40 1001"});
}

}  // namespace
}  // namespace vok::client
