#include "server/core/protocol/job_status.h"

#include <gtest/gtest.h>

#include <vector>

#include "lib/wire/messages.h"
#include "platform/window_testing.h"

namespace vok::protocol {
namespace {

namespace wt = vok::win::testing;

struct Notice {
  win::WPARAM wp;
  win::LPARAM lp;
};

class JobStatusTest : public ::testing::Test {
 protected:
  void add(uint32_t id, int32_t state) {
    jobs::JobRecord job;
    job.client = jobs::localClient(client.get());
    job.id = id;
    job.state = state;
    queue.Add(job);
  }
  // The job's state, read under the queue's lock; kNotQueued when the job is not there.
  static constexpr int32_t kNotQueued = -1;
  int32_t stateOf(uint32_t id) {
    jobs::ListLock hold(queue);
    const jobs::JobRecord* job = queue.GetAt(queue.FindId(id));
    return job != nullptr ? job->state : kNotQueued;
  }

  wt::RuntimeDir runtime;
  jobs::JobQueue queue;
  std::vector<Notice> got;
  wt::ScopedClass clientClass{[this](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    if (m == core::VOK_SETJOBSTATUS) {
      got.push_back({w, l});
      return win::LRESULT{0};
    }
    return win::DefWindowProc(h, m, w, l);
  }};
  wt::ScopedWindow client{clientClass.name()};
};

TEST_F(JobStatusTest, TheNoticeMarksAJobRunningButNeverTakesItOutOfAQuestionOrALock) {
  struct Case {
    int32_t before;
    int32_t after;
  };
  // A job that asked its client a question before its running notice came keeps waiting for
  // the answer (and so cannot be removed); the lock's exclusive job stays what it is.
  const Case cases[] = {
      {jobs::kStateWaiting, jobs::kStateRunning},
      {jobs::kStateRunning, jobs::kStateRunning},
      {jobs::kStateWaitingClient, jobs::kStateWaitingClient},
      {jobs::kStateExclusive, jobs::kStateExclusive},
  };
  uint32_t id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    add(++id, c.before);
    got.clear();
    EXPECT_TRUE(notifyJobStatus(queue, id, jobs::kStateRunning));
    EXPECT_EQ(stateOf(id), c.after);
    // The client is told that its job started running either way.
    ASSERT_TRUE(wt::pumpUntil([&] { return !got.empty(); }, 3000));
    EXPECT_EQ(got[0].wp, id);
    EXPECT_EQ(got[0].lp, jobs::kStateRunning);
  }
  EXPECT_EQ(queue.RemoveJob(102), 1);  // the one that was waiting to run
  EXPECT_EQ(queue.RemoveJob(103), 0);  // waiting for its client: kept
}

TEST_F(JobStatusTest, AJobNotInTheQueueTellsNobody) {
  EXPECT_FALSE(notifyJobStatus(queue, 4242, jobs::kStateRunning));
  wt::pumpFor(100);
  EXPECT_TRUE(got.empty());
}

}  // namespace
}  // namespace vok::protocol
