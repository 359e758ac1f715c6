// The job status notice: a worker told the main window that its job started running (notice
// VOK_MW_JOBRUNNING with the job id and 3); the main window sets the job's state and tells the
// job's client: SETJOBSTATUS 1151 posted to a local client, "<SETJOBSTATUS>%li-%li" to a
// network one.
//
// Thread: the main thread (the main window's notice), any.
#pragma once

#include <cstdint>

#include "lib/wire/keywords.h"
#include "server/base/jobs/client_notice.h"
#include "server/base/jobs/job_queue.h"

namespace vok::protocol {

inline constexpr jobs::JobNotice kNoticeSetJobStatus{core::VOK_SETJOBSTATUS, token::kSetJobStatus,
                                                     false};

// Sets the state of the job under the queue's lock, unless the job waits for its client's
// answer or is the lock's exclusive job, and tells its client. False when the job is not in
// the queue (nobody is told) or the notice did not leave.
bool notifyJobStatus(jobs::JobQueue& queue, uint32_t jobId, int32_t status);

}  // namespace vok::protocol
