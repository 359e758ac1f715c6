// VOKMI through its C++ class against a real vokserver on the simulated register, in local
// mode and in network mode over loopback.
#include <gtest/gtest.h>

#include "tests/e2e/client/client_e2e_support.h"

namespace vok::client::e2e {
namespace {

// Exercises the control class call by call, once in each activation mode, against a single server
// that both modes share. Every test gets a new control with a Recorder as its listener; a call
// that ends later returns an id, and the test pumps messages through the Recorder until the notice
// with that id arrives. Because the server outlives each test, locks are given back, TearDown
// clears the simulator and releases the control, and result folders carry the mode number. The
// tests outside the fixture build their own installation to reach a server that is absent, still
// starting or shutting down.
class ControlE2E : public ServerSuite<::testing::TestWithParam<int32_t>> {
 protected:
  static void SetUpTestSuite() {
    startServer([] {
      // A short idle time-out, so the session timer's KILL-SESSION comes within one period.
      config::setTimeOutWorkSession(1000);
      config::setEnableTimeOutSession(true);
    });
  }
  void SetUp() override {
    ASSERT_TRUE(server_->running());
    control_ = std::make_unique<VOKMI>();
    control_->SetEventListener(&events_);
  }
  void TearDown() override {
    simctlPumping(*inst_, {"clear"});
    // events_ is declared after control_ and so is destroyed first; releasing here happens while
    // the listener still exists.
    if (control_) control_->Release(1);
  }
  int32_t mode() const { return GetParam(); }
  // A failed ASSERT leaves only this helper, and the calling test goes on.
  void initialize(VOKMI& c) { ASSERT_EQ(c.Initialize(mode()), 0); }
  // A job file written beside the installation, sent to IN; its name.
  std::string sendJob(VOKMI& c, const std::string& name, const char* xml = kReceiptJob) {
    const std::string path = inst_->root() + "/" + name;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    EXPECT_TRUE(fs::writeFileAtomic(path, xml));
    EXPECT_EQ(c.SendFileToINFolder(path), 0);
    return name;
  }

  std::unique_ptr<VOKMI> control_;
  Recorder events_;
};

TEST_P(ControlE2E, InitializeAndReleaseInfo) {
  // The two refused modes must not count as an initialization: the valid call after them succeeds,
  // and only the one after that is too many.
  EXPECT_EQ(control_->Initialize(0), isErrCommand);
  EXPECT_EQ(control_->Initialize(3), isErrCommand);
  initialize(*control_);
  EXPECT_EQ(control_->Initialize(mode()), isErrTooManyInit);
  EXPECT_EQ(control_->ActivationMode(), mode());
  // A local client uses the server's own IN folder. A network client goes through the share mount,
  // which the suite set to the installation's root, hence VOKIN there.
  EXPECT_EQ(control_->FolderInput(),
            mode() == LocalActivation ? inst_->ioRoot() + "/IN" : inst_->root() + "/VOKIN");
  EXPECT_EQ(control_->IsEcrConnected(), 0);
  const VOKMInfo server = control_->GetReleaseInfo(ServerRelease);
  const VOKMInfo client = control_->GetReleaseInfo(ClientRelease);
  EXPECT_EQ(server.CompareRelease(VOKMInfo::fromBuild(VOK_PRIVATE_BUILD)), Equal);
  EXPECT_EQ(client.relMajor, 1);
  EXPECT_EQ(client.relMinor, 81);
  EXPECT_EQ(client.CompareRelease(client), Equal);
  // The server's build 18201 reads as release 1.82, one step past the client's 1.81.
  EXPECT_EQ(server.relMajor, 1);
  EXPECT_EQ(server.relMinor, 82);
  EXPECT_EQ(server.verNumber, 0);
  EXPECT_EQ(server.CompareRelease(client), Great);
  EXPECT_EQ(client.CompareRelease(server), Less);
}

TEST_P(ControlE2E, LockRules) {
  initialize(*control_);
  std::string extra;
  // Before any lock, each of these five calls has to be refused with the same code.
  EXPECT_EQ(control_->SendCommand("<GETFISSTATUS/>", extra), isErrPeriphericalsNoLocked);
  EXPECT_EQ(control_->DirectIO("ABC"), isErrPeriphericalsNoLocked);
  EXPECT_EQ(control_->BeginWorkSession(), isErrPeriphericalsNoLocked);
  EXPECT_EQ(control_->EndWorkSession(), isErrPeriphericalsNoLocked);
  EXPECT_EQ(control_->UnlockPeriphericals(), isErrPeriphericalsNoLocked);
  ASSERT_EQ(control_->LockPeriphericals(), 0);
  // Locking again as the holder succeeds but does not nest: the single unlock below is enough for
  // the other control to get the lock.
  EXPECT_EQ(control_->LockPeriphericals(), 0);
  VOKMI other;  // another control of the process: the server has one lock
  initialize(other);
  EXPECT_EQ(other.LockPeriphericals(), isErrPeriphericalsLocked);
  EXPECT_EQ(control_->BeginWorkSession(), 0);
  EXPECT_EQ(control_->EndWorkSession(), 0);
  EXPECT_EQ(control_->UnlockPeriphericals(), 0);
  EXPECT_EQ(other.LockPeriphericals(), 0);
  EXPECT_EQ(other.Release(0), 0);  // gives the lock back
  // Release(0), then a new lock.
  ASSERT_EQ(control_->LockPeriphericals(), 0);
  EXPECT_EQ(control_->Release(0), 0);
  // Release(0) ended the initialization as well, so the same control can and must be initialized
  // again before it locks.
  initialize(*control_);
  EXPECT_EQ(control_->LockPeriphericals(), 0);
  EXPECT_EQ(control_->UnlockPeriphericals(), 0);
}

TEST_P(ControlE2E, CommandsSyncAsyncPiggyBackAndDirectIo) {
  initialize(*control_);
  ASSERT_EQ(control_->LockPeriphericals(), 0);
  std::string extra;
  EXPECT_EQ(control_->SendCommand("<GETFISSTATUS></GETFISSTATUS>", extra), 0);
  EXPECT_EQ(extra.substr(0, 2), "41") << extra;  // ready
  // Emptied so that the text of the previous command can't satisfy the check that this one
  // returned something.
  extra.clear();
  EXPECT_EQ(control_->SendCommand("<GETINFO><N>12</N></GETINFO>", extra), 0);
  EXPECT_FALSE(extra.empty());

  // Piggy-back: GETPIGSTATUS returns only after its end notice (the simulated register runs
  // without the piggy-back unit: 2000), and raises no NotifyCommand.
  EXPECT_EQ(control_->SendCommand("<GETPIGSTATUS></GETPIGSTATUS>", extra), 2000);
  EXPECT_EQ(control_->SendType(), SendSync);

  control_->SetSendType(SendAsync);
  // A marker: an asynchronous send returns an id and must leave extra alone, since the answer
  // comes with the notice.
  extra = "kept";
  const int32_t id = control_->SendCommand("<GETFISSTATUS></GETFISSTATUS>", extra);
  ASSERT_GT(id, 0);
  EXPECT_EQ(extra, "kept");
  // The pointer leads into the recorder's vector, which may move when another event is added, so
  // it is read before messages are pumped again.
  const Recorder::Event* end = events_.waitFor("command", id);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->b, 0);
  EXPECT_EQ(end->text.substr(0, 2), "41");
  control_->SetSendType(SendSync);

  // DirectIO returns an id and ends with a notice even though the send type is synchronous again.
  const int32_t io = control_->DirectIO("ABC");
  ASSERT_GT(io, 0);
  end = events_.waitFor("command", io);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->b, 0);
  EXPECT_EQ(end->text, "ACK ABC");
  // Gives a stray notice time to arrive. The two events expected are those of the asynchronous
  // command and of DirectIO.
  pumpFor(300);
  EXPECT_EQ(events_.events.size(), 2u);  // nothing for the piggy-back and synchronous ones
  EXPECT_EQ(control_->UnlockPeriphericals(), 0);
}

TEST_P(ControlE2E, JobFilesAndTheResult) {
  initialize(*control_);
  EXPECT_EQ(control_->SendFileToINFolder(inst_->root() + "/missing.xml"), isErrFileNoExsist);
  const std::string name = sendJob(*control_, "e2e-job.xml");
  // The first copy has not been run yet, and a second file of the same name is refused instead of
  // replacing it.
  EXPECT_EQ(control_->SendFileToINFolder(inst_->root() + "/" + name), isErrFileExsist);
  const int32_t id = control_->Execute(name);
  ASSERT_GT(id, 0);
  const Recorder::Event* end = events_.waitFor("job", id);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->b, 0);
  // A second notice for the same job would come in during this extra pumping and make the count 2.
  pumpFor(200);
  EXPECT_EQ(events_.count("job", id), 1u);
  // The job has the same name in both modes, so a folder for each mode keeps an earlier
  // e2e-job.out from passing as this one's.
  const std::string dest = inst_->root() + "/results-" + std::to_string(mode());
  fs::makeDirs(dest);
  ASSERT_EQ(control_->GetFileFromOUTFolder(name, dest), 0);
  std::string out;
  ASSERT_TRUE(fs::readFile(dest + "/e2e-job.out", out));
  EXPECT_NE(out.find("ECR      : 1000"), std::string::npos) << out;
  // Fetching takes the result out of the OUT folder, so a second fetch finds no file.
  EXPECT_EQ(control_->GetFileFromOUTFolder(name, dest), isErrFileNoExsist);
}

TEST_P(ControlE2E, AJobFileNameWithSeveralDotsGivesTheResultFileTheClientFetches) {
  initialize(*control_);
  // The result's name is cut at the first dot, not the last: receipt.v2-N.xml gives receipt.out.
  // Both modes therefore end with the same result name, and the destination folder below carries
  // the mode.
  const std::string name = sendJob(*control_, "receipt.v2-" + std::to_string(mode()) + ".xml");
  const int32_t id = control_->Execute(name);
  ASSERT_GT(id, 0);
  const Recorder::Event* end = events_.waitFor("job", id);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->b, 0);
  const std::string dest = inst_->root() + "/dotted-" + std::to_string(mode());
  fs::makeDirs(dest);
  ASSERT_EQ(control_->GetFileFromOUTFolder(name, dest), 0);
  std::string out;
  ASSERT_TRUE(fs::readFile(dest + "/receipt.out", out));
  EXPECT_NE(out.find("ECR      : 1000"), std::string::npos) << out;
}

// The receipt job selling description (CP1252) instead of "CAFFE".
std::string receiptSelling(const std::string& description) {
  std::string job = kReceiptJob;
  const std::string sold = "CAFFE";
  // The word must be in the job, because replace throws when find returns npos. The new text may
  // have another length.
  job.replace(job.find(sold), sold.size(), description);
  return job;
}

TEST_P(ControlE2E, Cp1252JobsAndJobsWithTheirOwnDeclarationRunAndPrint) {
  initialize(*control_);
  const std::string n = " " + std::to_string(mode());  // one receipt per mode on the roll
  struct Case {
    std::string file;
    std::string xml;
    std::string printed;  // as voksimctl shows the roll (UTF-8)
  };
  // The letter is the single byte C8 in CP1252 and the two bytes C3 88 in UTF-8, so the first two
  // cases must be converted on their way to the roll and the third must come through unchanged.
  const Case cases[] = {
      // As applications write them: CP1252 text, no encoding named anywhere.
      {"cp1252", receiptSelling("CAFF\xC8" + n), "CAFF\xC3\x88" + n},
      // A job that opens with its own declaration.
      {"declared",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n" +
           receiptSelling("CAFF\xC8 LUNGO" + n),
       "CAFF\xC3\x88 LUNGO" + n},
      {"declared-utf8",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n" +
           receiptSelling("T\xC3\x88" + n),
       "T\xC3\x88" + n},
  };
  for (const Case& c : cases) {
    // n is a space and the mode number; substr(1) drops the space, so the first file is
    // cp1252N.xml while the printed text keeps it.
    const std::string name = sendJob(*control_, c.file + n.substr(1) + ".xml", c.xml.c_str());
    const int32_t id = control_->Execute(name);
    ASSERT_GT(id, 0) << c.file;
    const Recorder::Event* end = events_.waitFor("job", id, 60000);
    ASSERT_NE(end, nullptr) << c.file;
    EXPECT_EQ(end->b, 0) << c.file;
    std::string roll;
    EXPECT_EQ(inst_->simctl({"roll"}, &roll), 0);
    EXPECT_NE(roll.find(c.printed), std::string::npos) << c.file << "\n" << roll;
  }
}

TEST_P(ControlE2E, QuestionsAnsweredBothWays) {
  initialize(*control_);
  for (const bool goOn : {true, false}) {
    // The fault is set before the job starts, so the job is sure to meet it and ask.
    ASSERT_EQ(simctlPumping(*inst_, {"fault", "paper"}), 0);
    const std::string name = sendJob(*control_, goOn ? "ask-continue.xml" : "ask-abort.xml");
    const int32_t id = control_->Execute(name);
    ASSERT_GT(id, 0);
    const Recorder::Event* question = events_.waitFor("error", id);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->b, 1011);
    // The status is 3 while the job waits for its answer and 1 after it has ended.
    EXPECT_EQ(control_->GetJobStatus(id), 3);
    // Paper comes back only for the answer 1, where the job has to finish with code 0. Answered
    // with 0, the job ends with the code of the question itself, 1011.
    if (goOn) {
      ASSERT_EQ(simctlPumping(*inst_, {"clear", "paper"}), 0);
    }
    EXPECT_EQ(control_->ResumeJob(id, goOn ? 1 : 0), 0);
    const Recorder::Event* end = events_.waitFor("job", id, 60000);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->b, goOn ? 0 : 1011);
    EXPECT_EQ(control_->GetJobStatus(id), 1);
    simctlPumping(*inst_, {"clear"});
  }
}

TEST_P(ControlE2E, RemoveAllJob) {
  initialize(*control_);
  ASSERT_EQ(control_->LockPeriphericals(), 0);  // the job waits while this client holds the lock
  const int32_t id = control_->Execute(sendJob(*control_, "to-remove.xml"));
  ASSERT_GT(id, 0);
  EXPECT_EQ(control_->RemoveAllJob(), 0);
  EXPECT_EQ(control_->GetJobStatus(id), 1);
  // The lock's own entry went too; the lock itself stays.
  EXPECT_EQ(control_->UnlockPeriphericals(), 0);
  // That no notice comes can only be shown by pumping for a fixed time and then counting.
  pumpFor(500);
  EXPECT_EQ(events_.count("job", id), 0u);
}

TEST_P(ControlE2E, EventsOnTwoControlsAndKillSession) {
  initialize(*control_);
  VOKMI second;
  Recorder secondEvents;
  second.SetEventListener(&secondEvents);
  initialize(second);
  ASSERT_EQ(simctlPumping(*inst_, {"key", "3"}), 0);
  const Recorder::Event* a = events_.waitFor("input", SourceKeySwitch);
  // The same key turn has to reach both controls. Each has its own recorder, so a notice delivered
  // during the first wait is still found here.
  const Recorder::Event* b = secondEvents.waitFor("input", SourceKeySwitch);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->text, "3");
  EXPECT_EQ(b->text, "3");
  ASSERT_EQ(simctlPumping(*inst_, {"swipe", "0042"}), 0);
  ASSERT_NE(secondEvents.waitFor("input", SourceBadge), nullptr);

  // An idle lock is dropped by the server's session timer: KILL-SESSION clears lock and session.
  ASSERT_EQ(control_->LockPeriphericals(), 0);
  ASSERT_EQ(control_->BeginWorkSession(), 0);
  const Recorder::Event* kill = nullptr;
  const uint32_t start = clock::tickCount();
  while (kill == nullptr && clock::ticksSince(start) < 45000) {
    kill = events_.waitFor("input", SourceServer, 1000);
    if (kill && kill->text != "KILL-SESSION") kill = nullptr;
  }
  ASSERT_NE(kill, nullptr);
  EXPECT_EQ(control_->UnlockPeriphericals(), isErrPeriphericalsNoLocked);
  EXPECT_EQ(control_->EndWorkSession(), isErrPeriphericalsNoLocked);
  EXPECT_EQ(second.LockPeriphericals(), 0);  // the server's lock is free again
  EXPECT_EQ(second.UnlockPeriphericals(), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ControlE2E, ::testing::Values(LocalActivation, NetworkActivation),
                         [](const ::testing::TestParamInfo<int32_t>& p) {
                           // The text becomes the end of the test's name, as in
                           // Modes/ControlE2E.LockRules/Local, so it has to differ for each mode.
                           return p.param == LocalActivation ? "Local" : "Network";
                         });

// --- Without a running server, and while it starts ------------------------------------------

TEST(ControlE2EServerState, NoServerRunning) {
  Installation inst;
  ASSERT_TRUE(inst.ok());
  useLoopbackServer(inst);
  VOKMI control;
  EXPECT_EQ(control.Initialize(LocalActivation), isErrServerNoRun);
  EXPECT_EQ(control.IsEcrConnected(), isErrServerNoRun);
  // A failed Initialize leaves the control uninitialized, so the same one can try the other mode.
  EXPECT_EQ(control.Initialize(NetworkActivation), isErrServerNoRun);
  control.Release(1);
}

TEST(ControlE2EServerState, ServerStarting) {
  Installation inst;
  ASSERT_TRUE(inst.ok());
  // An embedded host platform: the server waits for the platform's access check, answering
  // "starting" meanwhile.
  namespace key = config::key;
  // The keys and values are written before the server is started, so that it finds them when it
  // comes up.
  reg::createKey(reg::Hive::LocalMachine, key::kProductOptions);
  reg::createKey(reg::Hive::LocalMachine, key::kZefira);
  reg::writeText(key::kProductOptions, config::name::kProductSuite, "EmbeddedNT");
  reg::writeText(key::kZefira, config::name::kZefiraType, "ZEFIRA");
  // Nothing in the test changes this value, so the server is still waiting when the control calls
  // Initialize.
  reg::writeText(key::kZefira, config::name::kAccessCheckStat, "PENDING");
  ServerProcess server(inst);
  (void)server.start(1500);  // does not get ready
  ASSERT_TRUE(server.running());
  ASSERT_NE(server.checkWindow(), 0u);
  VOKMI control;
  EXPECT_EQ(control.Initialize(LocalActivation), isErrServerInitializing);
  control.Release(1);
}

TEST(ControlE2EServerState, ShutdownRefusedThenAccepted) {
  Installation inst;
  ASSERT_TRUE(inst.ok());
  ServerProcess server(inst);
  ASSERT_TRUE(server.start()) << server.errors();
  VOKMI holder, closer;
  Recorder closerEvents;
  closer.SetEventListener(&closerEvents);
  ASSERT_EQ(holder.Initialize(LocalActivation), 0);
  ASSERT_EQ(closer.Initialize(LocalActivation), 0);
  ASSERT_EQ(holder.LockPeriphericals(), 0);
  // Release(-1) asks the server itself to shut down, which it refuses while a job is queued.
  EXPECT_EQ(closer.Release(-1), isErrServerBusy);  // the lock's job is in the queue
  // The refused release must leave the control initialized, since the same call is repeated once
  // the lock is gone.
  EXPECT_EQ(closer.ActivationMode(), LocalActivation);
  EXPECT_EQ(holder.UnlockPeriphericals(), 0);
  EXPECT_EQ(closer.Release(-1), 0);
  // The accepted Release(-1) returns before the server has ended, and this control still gets the
  // closing notice, so its messages have to be pumped until then.
  const Recorder::Event* end = closerEvents.waitFor("input", SourceServer, 20000);
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->text, "END-APPSERVER");
  // A negative status would mean that the process had not ended within the time given.
  EXPECT_GE(server.wait(20000), 0);
  holder.Release(0);
  closer.Release(1);
}

}  // namespace
}  // namespace vok::client::e2e
