#include "server/core/protocol/job_status.h"

namespace vok::protocol {

bool notifyJobStatus(jobs::JobQueue& queue, uint32_t jobId, int32_t status) {
  jobs::ClientRecord client;
  {
    jobs::ListLock<jobs::JobQueue> hold(queue);
    jobs::JobRecord* job = queue.GetAt(queue.FindId(jobId));
    if (job == nullptr) return false;
    job->state = status;
    client = job->client;
  }
  return jobs::notifyClient(client, kNoticeSetJobStatus, jobId, status);
}

}  // namespace vok::protocol
