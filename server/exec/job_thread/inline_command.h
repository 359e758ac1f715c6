// The execution of one command line for a job, a command of the locking client, a work
// session or the core's synchronous command: the line goes to the core window (which owns the
// device controls) and comes back as a result; GETINFO 0 to 9 is answered here from the
// register properties; a register found in the wrong state for a fiscal command has its fiscal
// state reopened; codes an operator must remedy are put to the client; retryable codes are
// executed again, at most NumRetryCmd times.
//
// Thread: a worker thread (any of them), or the core thread for its synchronous command. Only
// the holder of the mutex "VOKMutexThread1.0" (or the core thread) executes lines.
#pragma once

#include <cstdint>
#include <string_view>

namespace vok::exec {

inline constexpr int kConfirmNo = 0;   // the client is never asked
inline constexpr int kConfirmYes = 1;  // the client may be asked to confirm

// True when the line goes to the piggy-back control and must be posted to the core window:
// GETPIGSTATUS always; SHOWCLIENT when field 4 is a non-zero number; OPENDRAWER and
// GETDRWSTATUS when field 3 is; GETKEYPOS when the setting UseCTRL9 is "YES".
[[nodiscard]] bool NeedsPostedExecution(std::string_view line);

// Executes the line for the requester jobId (the job thread's thread id or the lock id, which
// names it in a question to the client). outFile: the job's open output file, where the data
// a command returns is written as an information line (503 when it cannot be, although the
// command ran); null for none. confirm: kConfirmYes when the client may be asked. Returns 0 or
// a result code (GETPCSTATUS and GETCARDSTATUS: the whole result word). A stopped worker gets
// 2006 before its next execution.
[[nodiscard]] int32_t ExecuteInLineCommand(uint32_t jobId, const char* line, void** outFile,
                                           int confirm);

// Asks the requester's client whether to go on after code: true only when the client
// confirmed within TimeOutRequestClient.
[[nodiscard]] bool AskClientConfirmation(uint32_t jobId, int32_t code);

// The least time between two questions of one execution to its client.
inline constexpr uint32_t kQuestionSpacingMs = 1000;

// The questions of one execution (a work session's opening, an in-line command) to its client:
// a client that confirms at once while the fault is still there must not have the register and
// itself asked in a tight loop, so they are at least kQuestionSpacingMs apart.
class SpacedQuestions {
 public:
  // Waits out the spacing since the previous question, then asks as AskClientConfirmation
  // does. False when the client did not confirm, or the worker was stopped while waiting.
  [[nodiscard]] bool ask(uint32_t jobId, int32_t code);

 private:
  bool asked_ = false;
  uint32_t askedAt_ = 0;
};

}  // namespace vok::exec
