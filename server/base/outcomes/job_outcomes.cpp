/*
 * Ties job events to the stored outcomes and answers what became of a job. recordJobQueued and
 * recordJobEnded write to the store and report a failure just in the log, not to the caller.
 * currentOutcome asks the queue first, because its live state is finer than the stored row, which
 * says queued until the job ends.
 */
#include "server/base/outcomes/job_outcomes.h"

#include <string>

#include "lib/wire/result_file.h"
#include "server/base/log/log.h"

namespace vok::outcomes {

namespace {

constexpr int kL = log::kLevelRequest;

// The queue's job states are the outcome's live states.
static_assert(jobs::kStateWaiting == protocol::kOutcomeQueued);
// currentOutcome returns the queue's number unchanged, so the build has to stop if the two sets
// drift apart.
static_assert(jobs::kStateWaitingClient == protocol::kOutcomeWaitingClient);
static_assert(jobs::kStateRunning == protocol::kOutcomeRunning);
static_assert(jobs::kStateEnded == protocol::kOutcomeEnded);

bool isLiveJobState(int32_t state) {
  return state == jobs::kStateWaiting || state == jobs::kStateWaitingClient ||
         state == jobs::kStateRunning;
}

}  // namespace

void recordJobQueued(OutcomeStore& store, uint32_t jobId, const jobs::ClientRecord& client,
                     std::string_view jobText) {
  const QueuedJob job{jobId, jobs::clientText(client), std::string(jobText),
                      protocol::resultFileName(jobText)};
  if (!store.recordQueued(job)) {
    log::WriteLogF(kL, ">>Esito del lavoro %u non registrato", static_cast<unsigned>(jobId));
  }
}

void recordJobEnded(OutcomeStore& store, uint32_t jobId, int32_t code) {
  // NoQueuedJob is not logged: a command job, for one, has no row to end.
  if (store.recordEnded(jobId, code) == Recorded::Failed) {
    log::WriteLogF(kL, ">>Esito del lavoro %u non registrato (codice %d)",
                   static_cast<unsigned>(jobId), static_cast<int>(code));
  }
}

protocol::JobOutcome currentOutcome(OutcomeStore* store, jobs::JobQueue& queue, uint32_t jobId) {
  if (jobId == 0) return {};
  {
    // The record belongs to the queue, so its state is copied out before the lock is released.
    jobs::ListLock<jobs::JobQueue> hold(queue);
    const jobs::JobRecord* job = queue.GetAt(queue.FindId(jobId));
    if (job != nullptr && isLiveJobState(job->state)) return {job->state, 0};
    if (job != nullptr) return {};  // the exclusive job of a lock
  }
  if (store == nullptr) return {};
  const std::optional<OutcomeRecord> r = store->find(jobId);
  if (!r) return {};
  return {r->state, r->code};
}

}  // namespace vok::outcomes
