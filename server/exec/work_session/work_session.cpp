#include "server/exec/work_session/work_session.h"

#include <string>

#include "lib/codes/command_list.h"
#include "lib/codes/register_states.h"
#include "lib/codes/result_codes.h"
#include "lib/wire/messages.h"
#include "platform/text.h"
#include "server/base/log/log.h"
#include "server/exec/device_manager/control_table.h"
#include "server/exec/device_manager/device_manager.h"
#include "server/exec/executor/extra_info.h"
#include "server/exec/job_thread/inline_command.h"
#include "server/exec/job_thread/worker_context.h"

namespace vok::exec {

namespace {

using log::kLevelRequest;

using codes::RegisterStatus;
using codes::statusNumber;

// What the core answered to one of the two session messages (its result cell); 2006 when the
// core window is gone.
int32_t askCore(win::UINT msg) {
  int32_t result = 0;
  // The core gets the address of a local variable, so it must write its answer before sendToCore
  // returns. The cell starts at 0, which callers take as success, so a failure has to be written
  // explicitly.
  if (!sendToCore(msg, reinterpret_cast<win::WPARAM>(&result), 0)) return codes::kStopped;
  return result;
}

// The allowance of repetitions: NumRetryCmd, or a fixed bound when it is 0.
uint32_t sessionRepetitions() {
  const uint32_t retries = devices::DeviceManager::retryLimit();
  return retries > 0 ? retries : kSessionRepeatsWithoutRetries;
}

}  // namespace

const char* statusQueryFor(int32_t workingMode) {
  return codes::commandText(workingMode == devices::kModeManagement ? codes::Cmd::E_GETSTATUS
                                                                    : codes::Cmd::GETFISSTATUS);
}

int32_t statusNumberOfExtraInfo() {
  // The local copy keeps the characters alive for the view. A text shorter than two characters is
  // taken whole.
  const std::string status = extraInfo().text();
  return text::atoi32(std::string_view(status).substr(0, 2));
}

int32_t OpenWorkSession(int32_t workingMode, uint32_t jobId, int confirm) {
  (void)workingMode;  // the core knows the mode it checks in
  log::WriteLog("-->OpenWorkSession() ...", kLevelRequest);
  const uint32_t allowed = sessionRepetitions();
  uint32_t repetitions = 0;
  SpacedQuestions questions;
  for (;;) {
    if (workerStopped()) return codes::kStopped;
    const int32_t answer = askCore(core::VOK_TH_CHECKFISSTATUS);
    if (answer == 0) return 0;
    const int32_t code = codes::map1000(answer);
    if (codes::isConfirmation(code)) {
      if (confirm != kConfirmYes) return code;
      if (!questions.ask(jobId, code)) {
        return workerStopped() ? codes::kStopped : codes::kFiscalStateNotRestored;
      }
      // Confirmed: asked again, and counted as any repetition.
      if (++repetitions > allowed) return codes::kFiscalStateNotRestored;
      continue;
    }
    if (!codes::isRetryable(code)) return code;
    if (++repetitions > allowed) return codes::kFiscalStateNotRestored;
  }
}

int32_t CloseWorkSession(int32_t workingMode, uint32_t jobId, int confirm) {
  log::WriteLog("-->CloseWorkSession() ...", kLevelRequest);
  // A job that ended with a journal read leaves the register as it is.
  const CommandExecutor* executor = workerContext().executor.load();
  if (executor != nullptr && executor->journalReadLast()) return 0;
  // Cleared so that the number read below comes from this query and not from an earlier command.
  extraInfo().clear();
  if (const int32_t code =
          ExecuteInLineCommand(jobId, statusQueryFor(workingMode), nullptr, confirm);
      code != 0) {
    return code;
  }
  const int32_t status = statusNumberOfExtraInfo();
  if (status == statusNumber(RegisterStatus::Ready)) return 0;
  // Only 43 and 45 can be closed here. A receipt at 42, which the check before a job would cancel,
  // gives 2007.
  const bool nonFiscalOpen = status == statusNumber(RegisterStatus::NonFiscalOpen);
  if (!nonFiscalOpen && status != statusNumber(RegisterStatus::AwaitingClose))
    return codes::kFiscalStateNotRestored;
  // Management mode accepts these two states without sending a closing command.
  if (workingMode == devices::kModeManagement) return 0;
  return ExecuteInLineCommand(
      jobId,
      codes::commandText(nonFiscalOpen ? codes::Cmd::NOFISCALCLOSE : codes::Cmd::FISCALCLOSE),
      nullptr, kConfirmNo);
}

int32_t OpenFiscalCtrl(uint32_t jobId, int confirm) {
  log::WriteLog("-->OpenFiscalCtrl() ...", kLevelRequest);
  // Used without the fixed bound of OpenWorkSession: a limit of 0 returns the first retryable
  // code.
  const uint32_t allowed = devices::DeviceManager::retryLimit();
  uint32_t count = 0;
  for (;;) {
    if (workerStopped()) return codes::kStopped;
    const int32_t code = askCore(core::VOK_TH_OPENFISCONTROL);
    if (code == 0) return 0;
    if (codes::isConfirmation(code)) {
      if (confirm != kConfirmYes) return code;
      if (AskClientConfirmation(jobId, code)) return 0;
      // A refusal returns the core's own code, where OpenWorkSession would return 2007.
      return workerStopped() ? codes::kStopped : code;
    }
    if (!codes::isRetryable(code)) return code;
    if (++count > allowed) return code;
  }
}

}  // namespace vok::exec
