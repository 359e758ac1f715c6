#include "server/core/protocol/job_status.h"

#include <gtest/gtest.h>

namespace vok::protocol {
namespace {

// The worker posts its "running" notice to the main window before its first command; the main
// window may handle it only after that command has made the job ask its client.
TEST(JobStatus, ALateRunningNoticeLeavesAJobThatAsksItsClientWaiting) {
  struct Case {
    int32_t state;      // the job's state when the notice is handled
    int32_t afterward;  // its state after it
  };
  const Case cases[] = {{jobs::kStateWaiting, jobs::kStateRunning},
                        {jobs::kStateWaitingClient, jobs::kStateWaitingClient},
                        {jobs::kStateRunning, jobs::kStateRunning}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    jobs::JobQueue queue;
    jobs::JobRecord job;
    job.id = 77;
    job.fileName = "PC1-job.xml";
    job.state = c.state;
    queue.Add(job);
    (void)notifyJobStatus(queue, 77, jobs::kStateRunning);  // nobody to tell: a zero client
    EXPECT_EQ(queue.GetAt(queue.FindId(77))->state, c.afterward);
  }
}

}  // namespace
}  // namespace vok::protocol
