// Work sessions, worker side: before a job (or a client's explicit session) uses the register,
// the register must answer and no receipt may be left open; after the job, whatever receipt it
// left open is closed; a fiscal command that met the wrong state has the fiscal state reopened.
// The device work itself is done by the core thread (fiscal_state.h) on the messages
// VOK_TH_CHECKFISSTATUS and VOK_TH_OPENFISCONTROL.
//
// Thread: a worker thread holding the mutex "VOKMutexThread1.0", or the core thread for a
// client's VOK_OPENSESSION / VOK_CLOSESESSION (confirm 0).
#pragma once

#include <cstdint>

#include "server/exec/job_thread/inline_command.h"  // kQuestionSpacingMs

namespace vok::exec {

// Repetitions of OpenWorkSession when NumRetryCmd is 0 (which otherwise sets no bound).
inline constexpr uint32_t kSessionRepeatsWithoutRetries = 5;

// The line that asks the register's status in the working mode: E_GETSTATUS in management
// mode, GETFISSTATUS otherwise.
[[nodiscard]] const char* statusQueryFor(int32_t workingMode);
// The register status number that starts ExtraInfo (its first two characters).
[[nodiscard]] int32_t statusNumberOfExtraInfo();

// Asks the core for the register's status until it is ready: 0; a code the client must see;
// 2007 when the repetitions are used up or the client refuses a confirmation. A confirmed
// question counts as a repetition, and questions are at least kQuestionSpacingMs apart.
[[nodiscard]] int32_t OpenWorkSession(int32_t workingMode, uint32_t jobId, int confirm);

// Closes the receipt a job left open (none after an EJREAD): 0, a result code, or 2007 when the
// register is in a state that cannot be closed.
[[nodiscard]] int32_t CloseWorkSession(int32_t workingMode, uint32_t jobId, int confirm);

// Has the core reopen the fiscal state: 0, or the code the reopening ended with.
[[nodiscard]] int32_t OpenFiscalCtrl(uint32_t jobId, int confirm);

}  // namespace vok::exec
