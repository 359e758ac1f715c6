/*
 * Runs the operator's queue actions and the server's stop against message-only windows, a
 * recording datagram port and a recorded program start, then checks who was told what. The fixture
 * hands these targets to the queue; notices to local clients pass through the shared outboxes, so
 * they must be drained before a window's messages are read. Worker handles are shared between the
 * test's records and the queue's copies, which lets a test see a stop request after its record has
 * left the queue. The last tests cover the folder clearing itself, once with the real script.
 */
#include "lib/codes/result_codes.h"
#include "server/base/jobs/job_queue.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "server/base/jobs/client_notice.h"
#include "server/base/jobs/outbox.h"

namespace vok::jobs {
namespace {

// One message taken from a window. The defaulted comparison lets whole vectors be compared, so a
// missing, extra or reordered message fails the test.
struct Posted {
  win::UINT message;
  win::WPARAM wParam;
  win::LPARAM lParam;
  bool operator==(const Posted&) const = default;
};

// Stands in for the network: it keeps the texts in sending order and reports success. Just the
// port of the latest send is kept, in network byte order as it arrives.
class RecordingPort : public DatagramPort {
 public:
  int32_t sendText(const sockaddr_in& to, std::string_view text) override {
    sent.emplace_back(text);
    port = to.sin_port;
    return 0;
  }
  std::vector<std::string> sent;
  uint16_t port = 0;
};

// What an action asked to have started. The arguments stay separate strings, so a test can tell
// one argument with blanks from two arguments.
struct StartedProgram {
  std::string program;
  std::vector<std::string> args;
};

// Gives each test its own queue, register, registry and folders. The outboxes and the datagram
// port are process-wide, so the fixture has to leave them without pointers into itself.
class OperatorActions : public ::testing::Test {
 protected:
  void SetUp() override {
    for (std::string_view k : {config::key::kMain, config::key::kIoFolder})
      ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, k));
    ASSERT_TRUE(config::setRoot("/opt/vok"));
    ASSERT_TRUE(config::setIoClearFile("VOKClear.sh"));
    ASSERT_TRUE(config::setIoRoot(io_.path()));
    win::WNDCLASS wc;
    wc.lpfnWndProc = [](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
      return win::DefWindowProc(h, m, w, l);
    };
    wc.lpszClassName = "JobsTestWindow";
    win::RegisterClass(wc);
    // Three separate windows, so that a notice sent to the wrong receiver shows up as a wrong
    // message in one queue and a missing one in another. Being message-only, they need no visible
    // surface.
    client_ = win::CreateWindow("JobsTestWindow", "", win::HWND_MESSAGE);
    main_ = win::CreateWindow("JobsTestWindow", "", win::HWND_MESSAGE);
    core_ = win::CreateWindow("JobsTestWindow", "", win::HWND_MESSAGE);
    ASSERT_NE(client_, 0u);
    setDatagramPort(&port_);
    targets_.userData = &userData_;
    targets_.coreWindow = core_;
    targets_.mainWindow = main_;
    // Records the request and answers a made-up process id, so the tests that go through these
    // targets start no real program.
    targets_.startProgram = [this](const std::string& p, const std::vector<std::string>& a) {
      started_.push_back({p, a});
      return pid_t{4242};
    };
  }
  void TearDown() override {
    // The port is a member of the fixture, and the global pointer to it must not outlive the test.
    setDatagramPort(nullptr);
    win::DestroyWindow(client_);
    win::DestroyWindow(main_);
    win::DestroyWindow(core_);
  }

  static constexpr uint32_t kDrainMs = 5000;

  // Returns what a window received since the last call, oldest first, and empties its queue.
  // Stopping the outboxes waits for pending notices and joins the senders, so nothing is still on
  // its way when reading begins. They accept new items again afterwards, which is why a test may
  // call this repeatedly.
  std::vector<Posted> posted(win::HWND hwnd) {
    outboxes().stop(kDrainMs);  // the client's notices leave through its outbox
    std::vector<Posted> out;
    win::MSG m;
    while (win::PeekMessage(&m, hwnd, 0, 0, win::PM_REMOVE)) {
      // Timer messages are left out because the session timer set by a test may have fired before
      // it was stopped, which depends on timing.
      if (m.message != win::WM_TIMER) out.push_back({m.message, m.wParam, m.lParam});
    }
    return out;
  }

  JobRecord workerJob(uint32_t id, int32_t state, const std::string& name, ClientRecord client) {
    JobRecord r;
    r.id = id;
    r.state = state;
    r.fileName = name;
    r.client = client;
    // A copy of the record shares this handle, so a test that keeps its own record can check the
    // worker even after the queue has dropped the entry.
    r.thread = std::make_shared<WorkerStop>();
    return r;
  }

  vok::testing::ScopedRegistry registry_;
  vok::testing::TempDir runtime_;
  // Reads the path of the folder declared just before it. Members are constructed in order of
  // declaration, so this one must stay below that folder.
  vok::testing::ScopedEnv runtimeEnv_{"VOK_RUNTIME_DIR", runtime_.path()};
  vok::testing::TempDir io_;
  win::HWND client_ = 0;
  win::HWND main_ = 0;
  win::HWND core_ = 0;
  RecordingPort port_;
  EcrUserData userData_;
  QueueActionTargets targets_;
  std::vector<StartedProgram> started_;
  JobQueue queue_;
};

TEST_F(OperatorActions, AbortAllJobsEndsTheExclusiveJobWithEndCommandAndTheOthersWithEnd) {
  userData_.locked = 1;
  userData_.inUse = 1;
  // The drawn lock id goes to the exclusive record by hand. The other two jobs take the next two
  // numbers, so the three ids cannot collide.
  const uint32_t lockId = userData_.Hook();
  JobRecord exclusive;
  exclusive.id = lockId;
  exclusive.state = kStateExclusive;
  exclusive.fileName = std::string(kNoSourceFile);
  exclusive.client = localClient(client_);
  queue_.Add(exclusive);
  JobRecord command = workerJob(lockId + 1, kStateRunning, "GETFISSTATUS", localClient(client_));
  queue_.Add(command);
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(3000);
  JobRecord remoteJob = workerJob(lockId + 2, kStateWaiting, "PC2-x.xml", networkClient(remote));
  queue_.Add(remoteJob);
  // Started so that the test can prove it was stopped: KillTimer later fails because the timer is
  // already gone.
  win::SetTimer(core_, core::kSessionTimerId, 10);

  EXPECT_EQ(queue_.AbortAllJobs(targets_), 1);

  EXPECT_EQ(queue_.Count(), 0);
  // Both jobs have the same local client, and only the exclusive one ends with ENDCOMMAND. The
  // order is that of the queue.
  const std::vector<Posted> expected{
      {core::VOK_ENDCOMMAND, lockId, codes::kStopped},
      {core::VOK_END, lockId + 1, codes::kStopped},
  };
  EXPECT_EQ(posted(client_), expected);
  // The remote client gets the same news as text: the tag, the job id, a dash and the end code.
  // This goes through the port and not through a window's outbox.
  EXPECT_EQ(port_.sent, std::vector<std::string>{"<END>" + std::to_string(lockId + 2) + "-2006"});
  EXPECT_EQ(port_.port, htons(3000));
  // The workers were asked to stop with 2006.
  EXPECT_TRUE(command.thread->stopRequested());
  EXPECT_EQ(command.thread->exitCode(), codes::kStopped);
  EXPECT_TRUE(remoteJob.thread->stopRequested());
  // The register is free again, the session timer stopped, the folders cleared, the view told.
  EXPECT_EQ(userData_.locked.load(), 0u);
  EXPECT_EQ(userData_.inUse.load(), 0u);
  EXPECT_EQ(userData_.lockHook.load(), 0u);
  EXPECT_FALSE(win::KillTimer(core_, core::kSessionTimerId));
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].program, "/opt/vok/VOKClear.sh");
  // Just the exchange root is passed, with no file name: aborting the whole queue clears the
  // folders as a whole, unlike ending a single job.
  EXPECT_EQ(started_[0].args, std::vector<std::string>{io_.path()});
  EXPECT_EQ(posted(main_), (std::vector<Posted>{{core::VOK_MW_JOBLIST, 0, -1}}));
}

// With no lock held, asking for the lock id would draw a new one, which may be a job's id: that
// job is still not the exclusive one and ends with END.
TEST_F(OperatorActions, AbortAllJobsWithoutALockEndsEveryJobWithEnd) {
  queue_.Add(workerJob(321, kStateRunning, "GETFISSTATUS", localClient(client_)));
  // The register's lock id is still 0, so any request for it would draw 321 and make the job look
  // like the exclusive one. The END below shows that the ids were not confused.
  userData_.SetIdSource([] { return 321u; });

  EXPECT_EQ(queue_.AbortAllJobs(targets_), 1);

  EXPECT_EQ(posted(client_), (std::vector<Posted>{{core::VOK_END, 321, codes::kStopped}}));
}

// The server's stop: the workers are asked to stop, but nobody is told and nothing is removed
// before each worker reports its own end; the lock's exclusive job has no worker to ask.
TEST_F(OperatorActions, StopWorkersAsksEveryWorkerAndLeavesTheRecordsToTheirEndNotices) {
  JobRecord exclusive = exclusiveJob(localClient(client_));
  exclusive.id = 7;
  queue_.Add(exclusive);
  JobRecord running = workerJob(8, kStateRunning, "PC1-run.xml", localClient(client_));
  JobRecord waiting = workerJob(9, kStateWaiting, "PC1-wait.xml", localClient(client_));
  running.thread->requestStop(0);  // a worker asked before keeps its first code
  queue_.Add(running);
  queue_.Add(waiting);
  EXPECT_EQ(queue_.WorkerCount(), 2);

  // The count includes the worker that had been asked before: asking it again changes nothing, but
  // it still runs and still has to report its end.
  EXPECT_EQ(queue_.StopWorkers(codes::kStopped), 2);

  EXPECT_EQ(queue_.Count(), 3);
  EXPECT_EQ(queue_.WorkerCount(), 2);
  EXPECT_EQ(running.thread->exitCode(), 0);
  EXPECT_TRUE(waiting.thread->stopRequested());
  EXPECT_EQ(waiting.thread->exitCode(), codes::kStopped);
  EXPECT_TRUE(posted(client_).empty());
  EXPECT_TRUE(started_.empty());
  // Each position is looked up right before the removal, because taking out job 8 moves job 9 from
  // position 3 to 2. Afterwards only the exclusive job is left, and it does not count as a worker.
  queue_.RemoveAt(queue_.FindId(8));
  queue_.RemoveAt(queue_.FindId(9));
  EXPECT_EQ(queue_.WorkerCount(), 0);
  EXPECT_EQ(queue_.StopWorkers(codes::kStopped), 0);
}

TEST_F(OperatorActions, EndRunningJobEndsTheFirstRunningJobAndClearsItsFile) {
  queue_.Add(workerJob(11, kStateWaiting, "PC1-wait.xml", localClient(client_)));
  // A job that waits for its client's answer counts as running. It stands at position 2, before
  // the running job 13, so it is the one to end.
  JobRecord running = workerJob(12, kStateWaitingClient, "PC1-run.xml", localClient(client_));
  queue_.Add(running);
  queue_.Add(workerJob(13, kStateRunning, "PC1-later.xml", localClient(client_)));

  EXPECT_EQ(queue_.EndRunningJob(targets_), 1);

  EXPECT_EQ(queue_.Count(), 2);
  EXPECT_EQ(queue_.FindId(12), 0);
  EXPECT_TRUE(running.thread->stopRequested());
  {
    ListLock hold(queue_);
    // Job 13 has moved up to position 2 and must not have been asked to stop: one call ends one
    // job.
    EXPECT_FALSE(queue_.GetAt(2)->thread->stopRequested());
  }
  EXPECT_EQ(posted(client_), (std::vector<Posted>{{core::VOK_END, 12, codes::kStopped}}));
  ASSERT_EQ(started_.size(), 1u);
  // The ended job's file name follows the root, so the script is asked to clear that file and
  // leave those of the other jobs.
  EXPECT_EQ(started_[0].args, (std::vector<std::string>{io_.path(), "PC1-run.xml"}));
  EXPECT_EQ(posted(main_), (std::vector<Posted>{{core::VOK_MW_JOBLIST, 0, 2}}));
}

TEST_F(OperatorActions, EndRunningJobWithoutARunningJobDoesNothing) {
  queue_.Add(workerJob(11, kStateWaiting, "PC1-wait.xml", localClient(client_)));
  JobRecord exclusive;
  exclusive.id = 5;
  exclusive.state = kStateExclusive;
  exclusive.client = localClient(client_);
  queue_.Add(exclusive);

  // A waiting job and the exclusive job are both no target, so the answer is 0 and the queue, the
  // windows and the folders stay as they were.
  EXPECT_EQ(queue_.EndRunningJob(targets_), 0);
  EXPECT_EQ(queue_.Count(), 2);
  EXPECT_TRUE(posted(client_).empty());
  EXPECT_TRUE(posted(main_).empty());
  EXPECT_TRUE(started_.empty());
}

// The outcome of each cancelled job is kept before its client hears of it; the exclusive job,
// which stands for a lock, is no job to keep.
TEST_F(OperatorActions, CancelledJobsAreRecordedBeforeTheirClientIsTold) {
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(3001);
  JobRecord exclusive;
  exclusive.id = 7;
  exclusive.state = kStateExclusive;
  exclusive.client = networkClient(remote);
  queue_.Add(exclusive);
  queue_.Add(workerJob(31, kStateWaiting, "PC2-a.xml", networkClient(remote)));
  queue_.Add(workerJob(32, kStateRunning, "PC2-b.xml", networkClient(remote)));
  std::vector<std::string> order;
  // Notes how many texts had been sent at the moment of recording. For job 31 that is 1, the
  // ENDCOMMAND of the exclusive job, which proves that its own END had not gone out yet.
  targets_.recordCancel = [&](uint32_t id, int32_t code) {
    order.push_back("record " + std::to_string(id) + " " + std::to_string(code) + " after " +
                    std::to_string(port_.sent.size()));
  };

  EXPECT_EQ(queue_.AbortAllJobs(targets_), 1);
  EXPECT_EQ(order, (std::vector<std::string>{"record 31 2006 after 1", "record 32 2006 after 2"}));
  EXPECT_EQ(port_.sent,
            (std::vector<std::string>{"<ENDCOMMAND>7-2006", "<END>31-2006", "<END>32-2006"}));

  order.clear();
  queue_.Add(workerJob(33, kStateRunning, "PC2-c.xml", networkClient(remote)));
  EXPECT_EQ(queue_.EndRunningJob(targets_), 1);
  // The sent texts are not cleared between the two actions, so the three from the abort are still
  // counted and the END for job 33 would be the fourth.
  EXPECT_EQ(order, (std::vector<std::string>{"record 33 2006 after 3"}));
}

TEST_F(OperatorActions, JobsWithoutAClientReachNobody) {
  // The client record has no mode, so there is nobody to tell. The worker must be stopped all the
  // same, otherwise it would run on without a record.
  JobRecord orphan = workerJob(21, kStateRunning, "x", ClientRecord{});
  queue_.Add(orphan);
  EXPECT_EQ(queue_.AbortAllJobs(targets_), 1);
  EXPECT_TRUE(posted(client_).empty());
  EXPECT_TRUE(port_.sent.empty());
  EXPECT_TRUE(orphan.thread->stopRequested());
}

TEST_F(OperatorActions, ClearingNamesOnlyBareFileNames) {
  // A name with a slash or a parent step could lead the clearing out of the exchange folders, so
  // no line is built for it.
  for (std::string_view refused : {"../IN/x.xml", "a/b", "..", ""}) {
    EXPECT_FALSE(folderClearingLine(refused).has_value()) << refused;
  }
  EXPECT_TRUE(folderClearingLine(std::string_view("PC1-job.xml")).has_value());
  ASSERT_TRUE(config::setIoClearFile(""));
  EXPECT_FALSE(folderClearingLine(std::nullopt).has_value());
}

// The installation's folder script, started as the server starts it: an argument vector, so a
// name with blanks and shell characters is one argument and never a command.
TEST_F(OperatorActions, TheFolderScriptTakesOneFileOutOfTheExchangeFolders) {
  // Installed as the installation installs it: an executable file in Root.
  vok::testing::TempDir root;
  // The script is copied from the source tree into a temporary root and made executable there,
  // since it is started as a program of its own.
  std::string script;
  ASSERT_TRUE(fs::readFile(std::string(VOK_SOURCE_DIR) + "/data/scripts/VOKClear.sh", script));
  ASSERT_TRUE(fs::writeFileAtomic(root.file("VOKClear.sh"), script));
  ASSERT_EQ(::chmod(root.file("VOKClear.sh").c_str(), 0755), 0);
  // Replaces the root set by the fixture, which keeps the script's name, so the clearing now finds
  // the real script in the temporary folder.
  ASSERT_TRUE(config::setRoot(root.path()));
  for (const char* folder : {"IN", "OUT", "TEMP"}) ASSERT_TRUE(fs::makeDirs(io_.file(folder)));
  // If a shell ever split this name at the semicolon, it would run touch and create x.xml. The two
  // checks at the end look for that file in the exchange root and in the current folder.
  const std::string name = "PC1-a b;touch x.xml";
  ASSERT_TRUE(fs::writeFileAtomic(io_.file("IN/" + name), "<ECR/>"));
  ASSERT_TRUE(fs::writeFileAtomic(io_.file("IN/PC1-other.xml"), "<ECR/>"));

  // Uses the real program start instead of the recording one, so the whole path from the name to
  // the deleted file is run.
  const pid_t pid = runFolderClearing(proc::startProgram, std::string_view(name));
  ASSERT_GT(pid, 0);
  // The files may be checked only after the script has ended; it gets up to 20 seconds and must
  // exit with 0.
  EXPECT_EQ(proc::waitProgram(pid, 20000), 0);
  EXPECT_FALSE(fs::exists(io_.file("IN/" + name)));
  EXPECT_TRUE(fs::exists(io_.file("IN/PC1-other.xml")));
  EXPECT_FALSE(fs::exists(io_.file("x.xml")));
  EXPECT_FALSE(fs::exists("x.xml"));
}

}  // namespace
}  // namespace vok::jobs
