#include "server/core/protocol/job_status.h"

namespace vok::protocol {

namespace {

// The worker posts its running notice to the main window before it puts its first question to
// the core, so the question may be there first: a job waiting for its client's answer stays in
// that state (REMOVEJOB keeps it), and the lock's exclusive job never changes.
bool keepsItsState(int32_t state) {
  return state == jobs::kStateWaitingClient || state == jobs::kStateExclusive;
}

}  // namespace

bool notifyJobStatus(jobs::JobQueue& queue, uint32_t jobId, int32_t status) {
  jobs::ClientRecord client;
  {
    jobs::ListLock<jobs::JobQueue> hold(queue);
    jobs::JobRecord* job = queue.GetAt(queue.FindId(jobId));
    if (job == nullptr) return false;
    if (!keepsItsState(job->state)) job->state = status;
    client = job->client;
  }
  return jobs::notifyClient(client, kNoticeSetJobStatus, jobId, status);
}

}  // namespace vok::protocol
