/*
 * Keeps the jobs and carries out the actions that change them. A job enters through
 * AddUnderFreeId, which settles its id and appends it under one hold of the lock; RemoveJob and
 * the two operator actions take it out. Those two share cancelJob and tell the clients inside the
 * lock, then start the folder clearing and post to the main window after letting it go.
 * StopWorkers only asks the workers to stop and leaves their records in place.
 */
#include "server/base/jobs/job_queue.h"

#include <cstdio>
#include <utility>

#include "lib/codes/result_codes.h"
#include "lib/wire/messages.h"
#include "platform/files.h"
#include "server/base/jobs/client_notice.h"
#include "server/base/log/log.h"

namespace vok::jobs {

namespace {

JobRecord withId(uint32_t id) {
  JobRecord key;
  key.id = id;
  return key;
}

// Stops the job's worker (cooperatively: it gives up at its next wait or command), closes the
// handle and tells the client with 2006: ENDCOMMAND for the exclusive job, END for the others,
// whose outcome is recorded first. The exclusive job is told by its state: asking for the lock
// id with no lock held would draw a new one, which could be the id of this very job.
void cancelJob(JobRecord& job, const CancelRecorder& record) {
  if (job.thread) job.thread->requestStop(codes::kStopped);
  job.thread.reset();
  const bool exclusive = job.state == kStateExclusive;
  if (!exclusive && record) record(job.id, codes::kStopped);
  notifyClient(job.client, exclusive ? kNoticeEndCommand : kNoticeEnd, job.id, codes::kStopped);
}

}  // namespace

JobRow jobRow(const JobRecord& job) {
  char id[16];
  std::snprintf(id, sizeof id, "%05d", static_cast<int>(job.id));
  return {id, std::string(stateText(job.state)),
          std::string(fs::baseName(job.fileName.value_or("")))};
}

int32_t JobQueue::FindId(uint32_t id) const { return Find(withId(id)); }

int32_t JobQueue::FindWorker(uint32_t id) const {
  ScopedLock guard(mutex());
  int32_t position = 0;
  for (const auto& job : entries()) {
    ++position;
    if (job->id == id && job->state != kStateExclusive) return position;
  }
  return 0;
}

int32_t JobQueue::FindRunning() const {
  // EndRunningJob calls this with the lock already held, so the mutex must allow the same thread
  // to take it again.
  ScopedLock guard(mutex());
  int32_t position = 0;
  for (const auto& job : entries()) {
    ++position;
    if (job->state == kStateRunning || job->state == kStateWaitingClient) return position;
  }
  return 0;
}

uint32_t JobQueue::AddUnderFreeId(JobRecord job, const IdSource& draw) {
  ListLock guard(*this);
  std::vector<WorkerHandle> notTaken;
  IdCandidate chosen;
  // With ids 5 and 9 queued and draws of 5, 9 and 12, the first two workers are parked in notTaken
  // and 12 is entered. Were a parked handle dropped at once, its thread id could come up again in
  // the next draw.
  for (int i = 0; i < kMaxIdDraws; ++i) {
    IdCandidate candidate = draw();
    if (candidate.id != 0 && FindId(candidate.id) == 0) {
      chosen = std::move(candidate);
      break;
    }
    notTaken.push_back(std::move(candidate.thread));
    if (candidate.id == 0) break;
  }
  for (const WorkerHandle& worker : notTaken) {
    if (worker) worker->requestStop(codes::kStopped);
  }
  // Checked only after the stops above, so a refused job leaves no parked worker without its stop
  // request.
  if (chosen.id == 0) return 0;
  job.id = chosen.id;
  job.thread = std::move(chosen.thread);
  Add(job);
  return job.id;
}

uint32_t JobQueue::AddExclusiveJob(const ClientRecord& client, EcrUserData& userData) {
  bool first = true;
  const uint32_t lockId = AddUnderFreeId(exclusiveJob(client), [&] {
    // The first draw takes the register's current id if it has one. Hook would return that same id
    // every time, so each later draw goes through Redraw to get past a taken one.
    return IdCandidate{std::exchange(first, false) ? userData.Hook() : userData.Redraw(), {}};
  });
  if (lockId == 0) userData.ReleaseHook();
  return lockId;
}

int JobQueue::RemoveJob(uint32_t id) {
  ListLock guard(*this);
  const int32_t position = FindId(id);
  // An id that is not found gives position 0, and the null record that follows from it is the "not
  // in the queue" case below.
  const JobRecord* job = GetAt(position);
  if (job == nullptr) return 1;  // not in the queue: nothing to remove, answered as removed
  if (job->state == kStateExclusive || job->state == kStateWaitingClient) return 0;
  RemoveAt(position);
  return 1;
}

int JobQueue::AbortAllJobs(const QueueActionTargets& targets) {
  {
    ListLock guard(*this);
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
      // Positions start at 1 and the rest move up after a removal, so the head is taken n times:
      // three jobs go as 1, 1, 1.
      std::unique_ptr<JobRecord> job = RemoveAt(1);
      log::WriteLogF(log::kLevelRequest, ">>Cancel work: %d", static_cast<int>(job->id));
      cancelJob(*job, targets.recordCancel);
    }
  }
  if (targets.userData) targets.userData->Reset();
  if (targets.coreWindow) win::KillTimer(targets.coreWindow, core::kSessionTimerId);
  runFolderClearing(targets.startProgram, std::nullopt);
  if (targets.mainWindow) {
    win::PostMessage(targets.mainWindow, core::VOK_MW_JOBLIST, core::kListRowRemoved,
                     core::kListAllRows);
  }
  return 1;
}

int JobQueue::EndRunningJob(const QueueActionTargets& targets) {
  std::unique_ptr<JobRecord> job;
  int32_t position = 0;
  {
    ListLock guard(*this);
    position = FindRunning();
    if (position == 0) return 0;
    JobRecord* running = GetAt(position);
    if (running == nullptr) return 0;
    log::WriteLogF(log::kLevelRequest, ">>Erase running job: %d", static_cast<int>(running->id));
    cancelJob(*running, targets.recordCancel);
    // The record leaves the list but stays owned here, so its file name can still be read once the
    // lock is released. The position found before the removal is the row the main window is told
    // of.
    job = RemoveAt(position);
  }
  runFolderClearing(targets.startProgram, job->fileName);
  if (targets.mainWindow) {
    win::PostMessage(targets.mainWindow, core::VOK_MW_JOBLIST, core::kListRowRemoved, position);
  }
  return 1;
}

int32_t JobQueue::StopWorkers(int32_t exitCode) {
  ListLock guard(*this);
  int32_t asked = 0;
  for (const auto& job : entries()) {
    if (!job->thread) continue;
    job->thread->requestStop(exitCode);
    ++asked;
  }
  return asked;
}

int32_t JobQueue::WorkerCount() {
  ListLock guard(*this);
  int32_t n = 0;
  for (const auto& job : entries()) {
    if (job->thread) ++n;
  }
  return n;
}

std::vector<JobRow> JobQueue::DisplayRows() {
  ListLock guard(*this);
  std::vector<JobRow> rows;
  for (const auto& job : entries()) rows.push_back(jobRow(*job));
  return rows;
}

JobQueue& jobQueue() {
  static JobQueue queue;
  return queue;
}

}  // namespace vok::jobs
