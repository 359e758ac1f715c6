#include "server/core/protocol/job_status.h"

namespace vok::protocol {

bool notifyJobStatus(jobs::JobQueue& queue, uint32_t jobId, int32_t status) {
  jobs::ClientRecord client;
  {
    jobs::ListLock<jobs::JobQueue> hold(queue);
    jobs::JobRecord* job = queue.GetAt(queue.FindId(jobId));
    if (job == nullptr) return false;
    // The worker's "running" notice travels through the main window and may come after the
    // job has asked its client: a job that waits for its answer stays waiting (and so cannot
    // be removed meanwhile).
    if (!(status == jobs::kStateRunning && job->state == jobs::kStateWaitingClient)) {
      job->state = status;
    }
    client = job->client;
  }
  return jobs::notifyClient(client, kNoticeSetJobStatus, jobId, status);
}

}  // namespace vok::protocol
