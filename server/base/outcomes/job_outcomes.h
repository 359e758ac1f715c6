// The job queue and the outcome store together: what the server records of a job file when it
// is queued and when it ends, and the outcome it answers to JOBOUTCOME.
//
// Thread: any (the queue and the store each take their own lock, never both at once).
#pragma once

#include <cstdint>
#include <string_view>

#include "lib/wire/job_outcome.h"
#include "server/base/jobs/client_record.h"
#include "server/base/jobs/job_queue.h"
#include "server/base/outcomes/outcome_store.h"

namespace vok::outcomes {

// A job file entered the queue under jobId: its row (client, job file, result file), before
// its id is answered. A failure is logged; the job runs all the same.
void recordJobQueued(OutcomeStore& store, uint32_t jobId, const jobs::ClientRecord& client,
                     std::string_view jobText);
// The job ended with code: its row, before its end notice is sent. A failure is logged; the
// notice is sent all the same.
void recordJobEnded(OutcomeStore& store, uint32_t jobId, int32_t code);

// The outcome of a job: the queue's state while the queue holds it (1 to 3; its end code is not
// known yet), else the store's row, else unknown (0). store may be null (no store: the queue
// alone answers). The exclusive job of a lock is no job file: unknown.
protocol::JobOutcome currentOutcome(OutcomeStore* store, jobs::JobQueue& queue, uint32_t jobId);

}  // namespace vok::outcomes
