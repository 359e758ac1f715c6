// The worker threads' routines: JobThread executes one XML job file of the input folder,
// CommandThread one command line of the client holding the lock, DirectIoThread forwards one
// direct-I/O text to the connection box. Each takes the peripherals' mutex for its work, has
// every device call made by the core window, and reports its end to the core window
// (VOK_TH_ENDTHREAD, VOK_TH_ENDCOMMAND). Their arguments are owned by the routine.
//
// Thread: each routine is the body of one job on a worker thread of its own while it runs
// (worker_threads.h); the job's id and stop handle are the worker's current ones
// (worker_context.h), and the id is what its notices, questions and log lines carry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "lib/codes/command_list.h"

namespace vok::exec {

// Poll of a job waiting while a client holds the lock, and of a direct-I/O request waiting for
// the box.
inline constexpr uint32_t kLockPollMs = 200;
inline constexpr uint32_t kDirectIoPollMs = 100;

// The argument of CommandThread and DirectIoThread: the lock id, then the text (520 bytes).
struct WorkerRecord {
  static constexpr size_t kTextCapacity = codes::kWorkerTextMax + 1;
  uint32_t jobId = 0;
  char text[kTextCapacity] = {};
};
static_assert(sizeof(WorkerRecord) == 520, "the command record is 520 bytes");
// A record with the text cut to 515 characters.
std::unique_ptr<WorkerRecord> makeWorkerRecord(uint32_t jobId, std::string_view text);

// jobName: the name of the job file inside <IORoot>/IN, without folder.
void JobThread(std::string jobName);
void CommandThread(std::unique_ptr<WorkerRecord> record);
void DirectIoThread(std::unique_ptr<WorkerRecord> record);

// Whether a job may run although its work session did not open: a recovery or journal-abort
// first command, a register in a fiscal report or document (40, 48; 49 for FISPRINTABORT), or
// a report command. A failed status query answers no.
[[nodiscard]] bool CheckJobAdmission(uint32_t jobId, std::string_view firstCommand);

}  // namespace vok::exec
