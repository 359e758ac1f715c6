#include "server/base/jobs/job_queue.h"

#include <cstdio>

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
// handle and tells the client with 2006: ENDCOMMAND for the exclusive job, END for the others.
void cancelJob(JobRecord& job, EcrUserData* userData) {
  if (job.thread) job.thread->requestStop(kCancelledCode);
  job.thread.reset();
  const bool exclusive = userData != nullptr && job.id == userData->Hook();
  notifyClient(job.client, exclusive ? kNoticeEndCommand : kNoticeEnd, job.id, kCancelledCode);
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
  std::lock_guard guard(mutex());
  int32_t position = 0;
  for (const auto& job : entries()) {
    ++position;
    if (job->id == id && job->state != kStateExclusive) return position;
  }
  return 0;
}

int32_t JobQueue::FindRunning() const {
  std::lock_guard guard(mutex());
  int32_t position = 0;
  for (const auto& job : entries()) {
    ++position;
    if (job->state == kStateRunning || job->state == kStateWaitingClient) return position;
  }
  return 0;
}

int JobQueue::RemoveJob(uint32_t id) {
  ListLock guard(*this);
  const int32_t position = FindId(id);
  const int32_t state = GetAt(position)->state;
  if (state == kStateExclusive || state == kStateWaitingClient) return 0;
  RemoveAt(position);
  return 1;
}

int JobQueue::AbortAllJobs(const QueueActionTargets& targets) {
  {
    ListLock guard(*this);
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
      std::unique_ptr<JobRecord> job = RemoveAt(1);
      log::WriteLogF(log::kLevelRequest, ">>Cancel work: %d", static_cast<int>(job->id));
      cancelJob(*job, targets.userData);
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
    EntryRef<JobRecord> running = GetAt(position);
    log::WriteLogF(log::kLevelRequest, ">>Erase running job: %d", static_cast<int>(running->id));
    cancelJob(*running, targets.userData);
    job = RemoveAt(position);
  }
  runFolderClearing(targets.startProgram, job->fileName);
  if (targets.mainWindow) {
    win::PostMessage(targets.mainWindow, core::VOK_MW_JOBLIST, core::kListRowRemoved, position);
  }
  return 1;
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
