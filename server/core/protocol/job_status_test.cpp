#include "server/core/protocol/job_status.h"

#include <gtest/gtest.h>

namespace vok::protocol {
namespace {

jobs::JobRecord job(uint32_t id, int32_t state) {
  jobs::JobRecord r;
  r.id = id;
  r.state = state;
  r.fileName = "PC1-job.xml";
  return r;
}

// The running notice arrives from the main thread, possibly after the job already asked its
// client a question on the core thread: the question's state stays.
TEST(JobStatus, ALateRunningNoticeLeavesAJobThatWaitsForItsClient) {
  jobs::JobQueue queue;
  queue.Add(job(1, jobs::kStateWaiting));
  queue.Add(job(2, jobs::kStateWaitingClient));
  (void)notifyJobStatus(queue, 1, jobs::kStateRunning);
  (void)notifyJobStatus(queue, 2, jobs::kStateRunning);
  jobs::ListLock<jobs::JobQueue> hold(queue);
  EXPECT_EQ(queue.GetAt(queue.FindId(1))->state, jobs::kStateRunning);
  EXPECT_EQ(queue.GetAt(queue.FindId(2))->state, jobs::kStateWaitingClient);
  EXPECT_FALSE(notifyJobStatus(queue, 3, jobs::kStateRunning));  // not in the queue
}

}  // namespace
}  // namespace vok::protocol
