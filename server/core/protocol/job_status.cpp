#include "server/core/protocol/job_status.h"

namespace vok::protocol {

bool notifyJobStatus(jobs::JobQueue& queue, uint32_t jobId, int32_t status) {
  jobs::ClientRecord client;
  {
    jobs::ListLock<jobs::JobQueue> hold(queue);
    const int32_t position = queue.FindId(jobId);
    if (position == 0) return false;
    jobs::EntryRef<jobs::JobRecord> job = queue.GetAt(position);
    job->state = status;
    client = job->client;
  }
  return jobs::notifyClient(client, kNoticeSetJobStatus, jobId, status);
}

}  // namespace vok::protocol
