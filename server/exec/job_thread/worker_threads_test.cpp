#include "server/exec/job_thread/worker_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <vector>

#include "lib/codes/result_codes.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "server/exec/job_thread/worker_context.h"

namespace vok::exec {
namespace {

constexpr uint32_t kWaitMs = 10000;

// What a job saw of itself while it ran.
struct Seen {
  uint32_t thread = 0;
  uint32_t job = 0;
  uint32_t jobOfThread = 0;
  bool stopped = false;
};

class WorkerThreadsTest : public ::testing::Test {
 protected:
  // Makes and resumes a job that records what it sees, then runs more; the job's id.
  uint32_t start(WorkerThreads& pool, Seen& seen, std::function<void()> more = {}) {
    std::optional<SuspendedWorker> w = pool.createSuspended([&pool, &seen, more = std::move(more)] {
      seen.thread = win::currentThreadId();
      seen.job = currentJobId();
      seen.jobOfThread = pool.jobOfThread(seen.thread);
      if (more) more();
      seen.stopped = workerStopped();
    });
    if (!w) return 0;
    EXPECT_NE(w->threadId, 0u);
    EXPECT_TRUE(pool.resume(w->jobId));
    return w->jobId;
  }
  // Runs one job to its end.
  Seen runOne(WorkerThreads& pool) {
    Seen seen;
    const uint32_t id = start(pool, seen);
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(pool.waitAll(kWaitMs));
    EXPECT_EQ(seen.job, id);
    return seen;
  }
  // Polls until done() holds, at most kWaitMs.
  static bool eventually(const std::function<bool()>& done) {
    const uint32_t start = clock::tickCount();
    while (!done()) {
      if (clock::ticksSince(start) >= kWaitMs) return false;
      clock::sleepMs(5);
    }
    return true;
  }
};

TEST_F(WorkerThreadsTest, AJobRunsOnAReusedWorkerUnderItsOwnIdAndStop) {
  WorkerThreads pool;
  Seen first;
  std::optional<SuspendedWorker> made = pool.createSuspended([&] {
    first.thread = win::currentThreadId();
    first.job = currentJobId();
  });
  ASSERT_TRUE(made);
  ASSERT_TRUE(pool.resume(made->jobId));
  ASSERT_TRUE(pool.waitAll(kWaitMs));
  EXPECT_EQ(first.job, made->jobId);
  EXPECT_EQ(first.thread, made->threadId);
  EXPECT_EQ(pool.jobOfThread(first.thread), 0u);  // no job runs there now
  // The first job's stop, asked after its end, is not the next job's.
  made->handle->requestStop(codes::kStopped);

  const Seen second = runOne(pool);
  EXPECT_EQ(second.thread, first.thread);
  EXPECT_NE(second.job, first.job);
  EXPECT_EQ(second.jobOfThread, second.job);
  EXPECT_FALSE(second.stopped);
  EXPECT_EQ(pool.threads(), 1u);
  EXPECT_EQ(pool.idle(), 1u);
  EXPECT_EQ(currentJobId(), 0u);  // the test's thread runs no job
}

TEST_F(WorkerThreadsTest, ConcurrentJobsEachHaveTheirOwnWorkerAndFewIdleOnesAreKept) {
  WorkerThreads pool(PoolLimits{.idleKept = 2});
  constexpr int kJobs = 8;
  const sync::Handle release = sync::CreateEvent(true, false);
  std::atomic<int> inside{0};
  std::vector<Seen> seen(kJobs);
  for (Seen& s : seen) {
    ASSERT_NE(start(pool, s,
                    [&] {
                      ++inside;
                      (void)waitUnlessStopped({release}, kWaitMs);
                    }),
              0u);
  }
  // All run at once, each on a thread of its own.
  ASSERT_TRUE(eventually([&] { return inside.load() == kJobs; }));
  EXPECT_EQ(pool.running(), static_cast<size_t>(kJobs));
  EXPECT_EQ(pool.threads(), static_cast<size_t>(kJobs));
  sync::SetEvent(release);
  ASSERT_TRUE(pool.waitAll(kWaitMs));
  std::set<uint32_t> threads, ids;
  for (const Seen& s : seen) {
    threads.insert(s.thread);
    ids.insert(s.job);
  }
  EXPECT_EQ(threads.size(), static_cast<size_t>(kJobs));
  EXPECT_EQ(ids.size(), static_cast<size_t>(kJobs));
  EXPECT_EQ(pool.idle(), 2u);
  EXPECT_EQ(pool.threads(), 2u);
}

TEST_F(WorkerThreadsTest, IdsAreUniqueAcrossAThousandJobsAndStayInTheirRange) {
  WorkerThreads pool;
  constexpr int kJobs = 1000;
  constexpr int kAtOnce = 8;
  std::vector<Seen> seen(kJobs);
  std::vector<uint32_t> made;
  for (int i = 0; i < kJobs; i += kAtOnce) {
    for (int j = i; j < i + kAtOnce; ++j) made.push_back(start(pool, seen[static_cast<size_t>(j)]));
    ASSERT_TRUE(pool.waitAll(kWaitMs));
  }
  std::set<uint32_t> ids;
  for (int i = 0; i < kJobs; ++i) {
    const uint32_t id = made[static_cast<size_t>(i)];
    EXPECT_EQ(seen[static_cast<size_t>(i)].job, id);
    EXPECT_GE(id, kFirstJobId);
    EXPECT_LE(id, kLastJobId);
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(kJobs));
  EXPECT_LE(pool.threads(), 4u);
}

TEST_F(WorkerThreadsTest, TheIdsComeRoundToTheFirstAfterTheLast) {
  WorkerThreads pool(PoolLimits{.firstJobId = kLastJobId - 1});
  std::vector<uint32_t> ids;
  for (int i = 0; i < 3; ++i) {
    Seen seen;
    ids.push_back(start(pool, seen));
    ASSERT_TRUE(pool.waitAll(kWaitMs));
  }
  EXPECT_EQ(ids, (std::vector<uint32_t>{kLastJobId - 1, kLastJobId, kFirstJobId}));
}

TEST_F(WorkerThreadsTest, AJobStoppedBeforeItIsResumedNeverRunsAndItsWorkerServesTheNext) {
  WorkerThreads pool;
  bool ran = false;
  std::optional<SuspendedWorker> made = pool.createSuspended([&] { ran = true; });
  ASSERT_TRUE(made);
  made->handle->requestStop(codes::kStopped);
  ASSERT_TRUE(pool.waitAll(kWaitMs));
  EXPECT_FALSE(ran);
  EXPECT_FALSE(pool.resume(made->jobId));  // it is over
  const Seen next = runOne(pool);
  EXPECT_EQ(next.thread, made->threadId);
}

TEST_F(WorkerThreadsTest, StopEndsEveryJobAndJoinsEveryWorkerAndThePoolGoesOnAfterwards) {
  WorkerThreads pool;
  Seen waiting, idleOne;
  (void)runOne(pool);  // one idle worker
  std::atomic<bool> inside{false};
  ASSERT_NE(start(pool, waiting,
                  [&] {
                    inside = true;
                    (void)sleepUnlessStopped(sync::kInfinite);
                  }),
            0u);
  bool suspendedRan = false;
  ASSERT_TRUE(pool.createSuspended([&] { suspendedRan = true; }));
  ASSERT_TRUE(eventually([&] { return inside.load(); }));

  pool.stop();
  EXPECT_EQ(pool.threads(), 0u);
  EXPECT_EQ(pool.running(), 0u);
  EXPECT_TRUE(waiting.stopped);
  EXPECT_FALSE(suspendedRan);

  const Seen after = runOne(pool);
  EXPECT_NE(after.job, waiting.job);
  EXPECT_EQ(pool.threads(), 1u);
}

TEST_F(WorkerThreadsTest, AnIdleWorkerIsRetiredAfterTheIdleTime) {
  WorkerThreads pool(PoolLimits{.idleMs = 50});
  const Seen first = runOne(pool);
  ASSERT_TRUE(eventually([&] { return pool.threads() == 0; }));
  const Seen second = runOne(pool);
  EXPECT_NE(second.thread, first.thread);
}

TEST_F(WorkerThreadsTest, AJobThatLeavesAMutexTakenRetiresItsWorkerAndTheMutexIsAbandoned) {
  WorkerThreads pool;
  const sync::Handle mutex = sync::CreateMutex(false);
  Seen leaking;
  ASSERT_NE(start(pool, leaking, [&] { EXPECT_TRUE(takeMutexUnlessStopped(mutex)); }), 0u);
  ASSERT_TRUE(pool.waitAll(kWaitMs));
  ASSERT_TRUE(eventually([&] { return pool.threads() == 0; }));
  EXPECT_EQ(sync::WaitForSingleObject(mutex, 0), sync::WAIT_ABANDONED_0);
  sync::ReleaseMutex(mutex);

  // A job that gives the mutex back leaves its worker for the next one.
  Seen clean;
  ASSERT_NE(start(pool, clean,
                  [&] {
                    if (takeMutexUnlessStopped(mutex)) releaseWorkerMutex(mutex);
                  }),
            0u);
  ASSERT_TRUE(pool.waitAll(kWaitMs));
  EXPECT_NE(clean.thread, leaking.thread);
  EXPECT_EQ(runOne(pool).thread, clean.thread);
}

}  // namespace
}  // namespace vok::exec
