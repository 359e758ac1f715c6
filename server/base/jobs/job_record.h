// The job record: one piece of work that a client (or the server itself) started and that has
// not ended yet, with its state as the job list view shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/base/jobs/client_record.h"
#include "server/base/jobs/worker_stop.h"

namespace vok::jobs {

// Job states.
inline constexpr int32_t kStateWaiting = 1;        // entered, not yet running; an empty record
inline constexpr int32_t kStateWaitingClient = 2;  // asked its client a question
inline constexpr int32_t kStateRunning = 3;
inline constexpr int32_t kStateEnded = 4;      // removed at once after
inline constexpr int32_t kStateExclusive = 5;  // the exclusive job standing for a lock

// The file name of the exclusive job.
inline constexpr std::string_view kNoSourceFile = "no source file";

// Copying copies every field (the file name is duplicated, the worker handle shared). A record
// in the queue is read and written only under the queue's lock (JobQueue::GetAt needs it held).
struct JobRecord {
  ClientRecord client;  // a copy of the record of who started the job; zero: nobody is told
  WorkerHandle thread;  // stops the worker; empty for the exclusive job and once closed
  uint32_t id = 0;      // the job id: the worker's thread id, or the lock id for the exclusive job;
                        // unique in the queue (JobQueue::AddUnderFreeId)
  int32_t result = 0;   // the end code the worker delivered (0 success)
  std::optional<std::string> fileName;  // the job text: job file name, command line, direct-I/O
                                        // text or "no source file"; none in an empty record
  int32_t state = kStateWaiting;        // 1..5, the kState* above
};

// The exclusive job that stands for a lock: no worker, state 5, "no source file"; its id is the
// lock id, given when it is entered (JobQueue::AddExclusiveJob).
JobRecord exclusiveJob(const ClientRecord& client);

// Two job records are the same job when their ids are equal.
inline bool sameJob(const JobRecord& a, const JobRecord& b) { return a.id == b.id; }

// The state's text in the job list view; "" for a number that is not a state.
std::string_view stateText(int32_t state);

}  // namespace vok::jobs
