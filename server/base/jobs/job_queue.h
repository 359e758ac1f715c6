// The job queue: one record for every job that has not ended, in arrival order, and the two
// operator actions on it (cancel all jobs, end the running job).
//
// Thread: any (see lockable_list.h). AddUnderFreeId, AddExclusiveJob, RemoveJob, AbortAllJobs,
// EndRunningJob, StopWorkers and WorkerCount take the queue's lock themselves. The queue's lock is
// never held while the client list's is taken.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/window.h"
#include "server/base/jobs/ecr_user_data.h"
#include "server/base/jobs/folder_clearing.h"
#include "server/base/jobs/job_record.h"
#include "server/base/jobs/lockable_list.h"

namespace vok::jobs {

// One candidate for a new job's id, with the worker that would run it (none for a lock id).
struct IdCandidate {
  uint32_t id = 0;      // the id offered; 0: no candidate could be made
  WorkerHandle thread;  // the worker that carries it; stopped before it ever runs when not taken
};
// Gives the next candidate each time it is called.
using IdSource = std::function<IdCandidate()>;
// How many candidates a new job may try before it is refused.
inline constexpr int kMaxIdDraws = 16;

// One row of the job list view.
struct JobRow {
  std::string id;     // "%05d"
  std::string state;  // the state's text
  std::string file;   // the file name after its last '/'
};
JobRow jobRow(const JobRecord& job);

// Called for each job an operator action ends, before its client is told (job id, 2006); it
// runs under the queue's lock and must not take it again.
using CancelRecorder = std::function<void(uint32_t jobId, int32_t code)>;

// What the operator actions act on besides the queue.
struct QueueActionTargets {
  EcrUserData* userData = nullptr;  // the register's lock state, reset by AbortAllJobs
  win::HWND coreWindow = 0;         // its session timer is stopped by AbortAllJobs
  win::HWND mainWindow = 0;         // told of the queue's change
  ProgramStarter startProgram;      // runs the folder-clearing program
  CancelRecorder recordCancel;      // keeps the outcome of every cancelled job but the exclusive
};

class JobQueue : public LockableList<JobRecord, sameJob> {
 public:
  // Position of the job of that id; 0 when none.
  int32_t FindId(uint32_t id) const;
  // Position of the worker's job of that id, never a lock's exclusive job (ids of other
  // kinds may equal a lock id); 0 when none. O(N), the queue is short.
  int32_t FindWorker(uint32_t id) const;
  // Position of the first job in state 3 or 2; 0 when none.
  int32_t FindRunning() const;
  // Enters the job under the first id from draw that is neither 0 nor the id of a job in the
  // queue, with that candidate's worker as its thread (at most kMaxIdDraws draws; a candidate of
  // 0 ends the draw). So no two jobs of the queue ever share an id, and a lock id never names a
  // worker's job or the reverse. The workers of the candidates not taken are stopped before
  // they ever run, once the draw is over (until then they keep their ids out of reach).
  // Under the queue's lock, so the id stays free until the job is in. The id the job got, 0 when
  // no candidate was free (nothing entered). O(draws x N): the queue is short.
  uint32_t AddUnderFreeId(JobRecord job, const IdSource& draw);
  // Enters the exclusive job of a new lock (exclusiveJob(client)) under a lock id no job of the
  // queue has: the register's current lock id when it is free, else new ones it draws. The lock
  // id, 0 when none was free (the lock id is then released).
  uint32_t AddExclusiveJob(const ClientRecord& client, EcrUserData& userData);
  // Under the lock: removes and frees the job unless it is in state 5 or 2. 1 when removed,
  // and for an id not in the queue (nothing removed); 0 when kept.
  int RemoveJob(uint32_t id);

  // Cancels every job: each is removed, its worker stopped with 2006 and its client told
  // (ENDCOMMAND for the exclusive job, the one in state 5, END for the others, with 2006). Then the
  // register's lock state is reset, the session timer stopped, the exchange folders cleared and the
  // main window told that all rows went. Returns 1.
  int AbortAllJobs(const QueueActionTargets& targets);
  // Ends the first job in state 3 or 2 as AbortAllJobs ends each, clears its file from the
  // exchange folders and tells the main window. 1 when there was one, else 0 (nothing done).
  int EndRunningJob(const QueueActionTargets& targets);

  // The stop of the server: asks every job's worker to stop with exitCode and keeps the
  // records, so each worker's own end notice removes its job and tells its client (with that
  // code unless the worker had already ended). The exclusive job has no worker and stays.
  // Returns the number of workers asked. O(N).
  int32_t StopWorkers(int32_t exitCode);
  // The number of jobs that have a worker (all but the exclusive one). O(N).
  int32_t WorkerCount();

  // Every row, read under the lock.
  std::vector<JobRow> DisplayRows();
};

// The server's one job queue.
JobQueue& jobQueue();

}  // namespace vok::jobs
