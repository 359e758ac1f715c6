/*
 * Exercises the job outcome store against real files in a temporary directory. A typical test
 * opens a store, queues a job, ends it and reads the record back with find(), often through a
 * second store on the same file that stands for a restarted server. Stores built by make() read
 * the fixture's now_, so a test moves time by changing that value and none has to sleep. Recording
 * depends on a successful open(), and one test pins down what the calls answer after a failed one.
 */
#include "server/base/outcomes/outcome_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include "lib/wire/job_outcome.h"
#include "platform/files.h"
#include "platform/testing.h"

namespace vok::outcomes {
namespace {

using protocol::kInterruptedCode;
using protocol::kOutcomeEnded;
using protocol::kOutcomeInterrupted;
using protocol::kOutcomeQueued;

constexpr int64_t kStart = 1700000000;

class OutcomeStoreTest : public ::testing::Test {
 protected:
  std::string path() const { return dir_.file("log/VOKOutcomes.db"); }
  // A store on the test's clock.
  std::unique_ptr<OutcomeStore> make() {
    // The lambda reads now_ at every call instead of copying it, so advancing now_ also affects a
    // store that is already open. It captures the fixture, which must outlive the store.
    return std::make_unique<OutcomeStore>([this] { return now_.load(); });
  }
  static QueuedJob job(uint32_t id, const std::string& name = "PC1-job.xml") {
    return QueuedJob{id, "Handle Window: 7", name, "PC1-job.out"};
  }

  vok::testing::TempDir dir_;
  std::atomic<int64_t> now_{kStart};
};

TEST_F(OutcomeStoreTest, AnEndedJobKeepsItsWholeRecordAcrossARestart) {
  {
    // The inner scope destroys this store before the next one opens the same file.
    auto store = make();
    ASSERT_TRUE(store->open(path(), 30));
    ASSERT_TRUE(store->recordQueued(job(4711)));
    now_ += 5;
    EXPECT_EQ(store->recordEnded(4711, 1004), Recorded::Stored);
  }
  auto store = make();
  ASSERT_TRUE(store->open(path(), 30));
  EXPECT_EQ(store->interruptedAtOpen(), 0);
  const std::optional<OutcomeRecord> r = store->find(4711);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->client, "Handle Window: 7");
  EXPECT_EQ(r->jobFile, "PC1-job.xml");
  EXPECT_EQ(r->resultFile, "PC1-job.out");
  EXPECT_EQ(r->startTime, kStart);
  EXPECT_EQ(r->endTime, kStart + 5);
  EXPECT_EQ(r->state, kOutcomeEnded);
  EXPECT_EQ(r->code, 1004);
  EXPECT_FALSE(store->find(4712));
}

TEST_F(OutcomeStoreTest, JobsAnEarlierRunLeftQueuedAreInterruptedAtTheNextOpen) {
  {
    auto store = make();
    ASSERT_TRUE(store->open(path(), 30));
    ASSERT_TRUE(store->recordQueued(job(1)));
    ASSERT_TRUE(store->recordQueued(job(2)));
    ASSERT_EQ(store->recordEnded(2, 0), Recorded::Stored);
    const std::optional<OutcomeRecord> live = store->find(1);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->state, kOutcomeQueued);
    // A queued record has no end time yet; ending or interrupting the job fills it in.
    EXPECT_FALSE(live->endTime);
  }
  now_ += 60;
  auto store = make();
  ASSERT_TRUE(store->open(path(), 30));
  // Two jobs were queued but job 2 had ended, so the count is 1.
  EXPECT_EQ(store->interruptedAtOpen(), 1);
  const std::optional<OutcomeRecord> one = store->find(1);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->state, kOutcomeInterrupted);
  EXPECT_EQ(one->code, kInterruptedCode);
  // The end time is that of the reopening, 60 seconds after the start, because the moment the
  // earlier run stopped is not recorded.
  EXPECT_EQ(one->endTime, kStart + 60);
  EXPECT_EQ(store->find(2)->state, kOutcomeEnded);
  // The worker of an interrupted job can no longer end it.
  EXPECT_EQ(store->recordEnded(1, 0), Recorded::NoQueuedJob);
}

TEST_F(OutcomeStoreTest, AJobEndsOnceAndAReusedIdReplacesTheOlderRecord) {
  auto store = make();
  ASSERT_TRUE(store->open(path(), 30));
  ASSERT_TRUE(store->recordQueued(job(9)));
  EXPECT_EQ(store->recordEnded(9, 0), Recorded::Stored);
  EXPECT_EQ(store->recordEnded(9, 2006), Recorded::NoQueuedJob);  // a late second end
  // Still 0: the refused second end must not overwrite the first code with 2006.
  EXPECT_EQ(store->find(9)->code, 0);
  EXPECT_EQ(store->recordEnded(10, 0), Recorded::NoQueuedJob);  // never queued
  EXPECT_FALSE(store->find(10));
  ASSERT_TRUE(store->recordQueued(job(9, "PC1-other.xml")));
  const std::optional<OutcomeRecord> again = store->find(9);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->jobFile, "PC1-other.xml");
  EXPECT_EQ(again->state, kOutcomeQueued);
}

TEST_F(OutcomeStoreTest, EndedRowsAreForgottenAfterTheirDays) {
  struct Case {
    uint32_t keepDays;
    int64_t ageDays;  // how long ago the job ended when the store is opened again
    bool kept;
  };
  // The ages lie one day either side of each limit (29 and 31 around 30, 1 and 3 around 2); an age
  // equal to the limit is not covered.
  const Case cases[] = {{30, 29, true}, {30, 31, false}, {2, 1, true}, {2, 3, false}};
  for (const Case& c : cases) {
    // A fresh directory per case keeps the row of one case from being found in the next.
    vok::testing::TempDir dir;
    const std::string file = dir.file("VOKOutcomes.db");
    now_ = kStart;
    {
      auto store = make();
      ASSERT_TRUE(store->open(file, c.keepDays));
      ASSERT_TRUE(store->recordQueued(job(5)));
      ASSERT_EQ(store->recordEnded(5, 0), Recorded::Stored);
    }
    now_ = kStart + c.ageDays * kSecondsPerDay;
    auto store = make();
    ASSERT_TRUE(store->open(file, c.keepDays));
    EXPECT_EQ(store->find(5).has_value(), c.kept) << c.keepDays << " days, " << c.ageDays;
  }
}

TEST_F(OutcomeStoreTest, ARunningServerForgetsExpiredRowsAsJobsEnd) {
  auto store = make();
  ASSERT_TRUE(store->open(path(), 1));
  ASSERT_TRUE(store->recordQueued(job(1)));
  ASSERT_EQ(store->recordEnded(1, 0), Recorded::Stored);
  ASSERT_TRUE(store->recordQueued(job(2)));  // still queued: never forgotten
  // Job 1 is now two days past its end with a limit of one, so it has expired, yet it stays until
  // another job ends. Job 3 ends at the new time and is kept.
  now_ += 2 * kSecondsPerDay;
  ASSERT_TRUE(store->recordQueued(job(3)));
  EXPECT_TRUE(store->find(1));  // queuing does not purge
  ASSERT_EQ(store->recordEnded(3, 0), Recorded::Stored);
  EXPECT_FALSE(store->find(1));
  EXPECT_TRUE(store->find(2));
  EXPECT_TRUE(store->find(3));
}

TEST_F(OutcomeStoreTest, TheFilesAreReadableByTheGroupOnly) {
  // This mask strips the group bits from newly created files, so the mode check below would fail
  // if the store relied on the default creation mode. The mask belongs to the whole process and is
  // restored before the first assertion, which could leave the test early.
  const mode_t old = ::umask(077);
  auto store = make();
  const bool opened = store->open(path(), 30);
  ::umask(old);
  ASSERT_TRUE(opened);
  // The write comes first so that the -wal and -shm files exist when their modes are read.
  ASSERT_TRUE(store->recordQueued(job(1)));
  for (const std::string& f : {path(), path() + "-wal", path() + "-shm"}) {
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
    EXPECT_EQ(st.st_mode & 0777, kStoreFileMode) << f;
  }
}

TEST_F(OutcomeStoreTest, AFileThatIsNotTheStoreIsLeftAloneAndNothingIsRecorded) {
  const std::string file = dir_.file("VOKOutcomes.db");
  const std::string text = "not a database, but somebody's file\n";
  ASSERT_TRUE(fs::writeFileAtomic(file, text));
  auto store = make();
  EXPECT_FALSE(store->open(file, 30));
  EXPECT_FALSE(store->recordQueued(job(1)));
  // Failed, not NoQueuedJob: callers can tell a store that is not working from a job that was not
  // queued.
  EXPECT_EQ(store->recordEnded(1, 0), Recorded::Failed);
  EXPECT_FALSE(store->find(1));
  std::string after;
  ASSERT_TRUE(fs::readFile(file, after));
  EXPECT_EQ(after, text);
  EXPECT_FALSE(store->open("", 30));
}

TEST_F(OutcomeStoreTest, ARecordSurvivesAProcessThatDiesWithoutClosing) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OutcomeStore store([] { return kStart; });
    // The child reports through its exit code, since a failed assertion there would not reach the
    // parent's test result.
    const bool ok = store.open(path(), 30) && store.recordQueued(job(77)) &&
                    store.recordEnded(77, 3005) == Recorded::Stored;
    ::_exit(ok ? 0 : 1);  // no close, no destructors: as a killed server
  }
  int status = -1;
  // Waiting first makes sure the child is gone before the parent opens its file.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto store = make();
  ASSERT_TRUE(store->open(path(), 30));
  const std::optional<OutcomeRecord> r = store->find(77);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->state, kOutcomeEnded);
  EXPECT_EQ(r->code, 3005);
}

TEST(OutcomeStorePath, BesideTheLogElseInRoot) {
  EXPECT_EQ(storePath("/var/vok/log/VOKServer.log", "/opt/vok"), "/var/vok/log/VOKOutcomes.db");
  EXPECT_EQ(storePath("", "/opt/vok"), "/opt/vok/VOKOutcomes.db");
  // A log name without a directory falls back to the root, as an empty one does.
  EXPECT_EQ(storePath("VOKServer.log", "/opt/vok"), "/opt/vok/VOKOutcomes.db");
  EXPECT_EQ(storePath("", ""), "");
}

}  // namespace
}  // namespace vok::outcomes
