#include "server/core/protocol/job_status.h"

namespace vok::protocol {

bool notifyJobStatus(jobs::JobQueue& queue, uint32_t jobId, int32_t status) {
  jobs::ClientRecord client;
  {
    jobs::ListLock<jobs::JobQueue> hold(queue);
    jobs::JobRecord* job = queue.GetAt(queue.FindId(jobId));
    if (job == nullptr) return false;
    // The notice is posted when the worker starts and read on the main thread; a job that has
    // asked its client a question meanwhile (state 2, set on the core thread) keeps that state,
    // or VOK_REMOVEJOB could take a job that waits for its answer and its END would be lost.
    if (job->state != jobs::kStateWaitingClient) job->state = status;
    client = job->client;
  }
  return jobs::notifyClient(client, kNoticeSetJobStatus, jobId, status);
}

}  // namespace vok::protocol
