// The job queue: one record for every job that has not ended, in arrival order, and the two
// operator actions on it (cancel all jobs, end the running job).
//
// Thread: any (see lockable_list.h). RemoveJob, AbortAllJobs and EndRunningJob take the
// queue's lock themselves. The queue's lock is never held while the client list's is taken.
#pragma once

#include <string>
#include <vector>

#include "platform/window.h"
#include "server/base/jobs/ecr_user_data.h"
#include "server/base/jobs/folder_clearing.h"
#include "server/base/jobs/job_record.h"
#include "server/base/jobs/lockable_list.h"

namespace vok::jobs {

// The exit code a stopped worker and its client are given.
inline constexpr int32_t kCancelledCode = 2006;

// One row of the job list view.
struct JobRow {
  std::string id;     // "%05d"
  std::string state;  // the state's text
  std::string file;   // the file name after its last '/'
};
JobRow jobRow(const JobRecord& job);

// What the operator actions act on besides the queue.
struct QueueActionTargets {
  EcrUserData* userData = nullptr;  // reset by AbortAllJobs; its lock id tells the exclusive job
  win::HWND coreWindow = 0;         // its session timer is stopped by AbortAllJobs
  win::HWND mainWindow = 0;         // told of the queue's change
  ProgramStarter startProgram;      // runs the folder-clearing program
};

class JobQueue : public LockableList<JobRecord, sameJob> {
 public:
  // Position of the job of that id; 0 when none.
  int32_t FindId(uint32_t id) const;
  // Position of the worker's job of that id, never a lock's exclusive job (a thread id may
  // equal a lock id); 0 when none. O(N), the queue is short.
  int32_t FindWorker(uint32_t id) const;
  // Position of the first job in state 3 or 2; 0 when none.
  int32_t FindRunning() const;
  // Under the lock: removes and frees the job unless it is in state 5 or 2. 1 when removed,
  // and for an id not in the queue (nothing removed); 0 when kept.
  int RemoveJob(uint32_t id);

  // Cancels every job: each is removed, its worker stopped with 2006 and its client told
  // (ENDCOMMAND for the exclusive job, END for the others, with 2006). Then the register's lock
  // state is reset, the session timer stopped, the exchange folders cleared and the main window
  // told that all rows went. Returns 1.
  int AbortAllJobs(const QueueActionTargets& targets);
  // Ends the first job in state 3 or 2 as AbortAllJobs ends each, clears its file from the
  // exchange folders and tells the main window. 1 when there was one, else 0 (nothing done).
  int EndRunningJob(const QueueActionTargets& targets);

  // Every row, read under the lock.
  std::vector<JobRow> DisplayRows();
};

// The server's one job queue.
JobQueue& jobQueue();

}  // namespace vok::jobs
