// CommandThread and DirectIoThread: the single command and the direct-I/O text of the client
// holding the lock.
#include "server/exec/job_thread/job_thread.h"

#include "lib/codes/result_codes.h"
#include "lib/wire/messages.h"
#include "platform/text.h"
#include "server/base/log/log.h"
#include "server/exec/job_thread/inline_command.h"
#include "server/exec/job_thread/worker_context.h"

namespace vok::exec {

namespace {

using log::kLevelRequest;

constexpr win::LPARAM kJobRunningState = 3;

// The peripherals for one command of the locking client: the mutex (the lock itself is not
// looked at: the command comes from its holder) and InUse. Released by the destructor.
class Peripherals {
 public:
  Peripherals() : mutex_(sync::CreateMutex(false, core::kThreadMutexName)) {
    taken_ = takeMutexUnlessStopped(mutex_);
    if (taken_) workerContext().userData.load()->inUse.store(1);
  }
  ~Peripherals() {
    if (!taken_) return;
    workerContext().userData.load()->inUse.store(0);
    releaseWorkerMutex(mutex_);
  }
  Peripherals(const Peripherals&) = delete;
  Peripherals& operator=(const Peripherals&) = delete;
  bool taken() const { return taken_; }

 private:
  sync::Handle mutex_;
  bool taken_ = false;
};

}  // namespace

std::unique_ptr<WorkerRecord> makeWorkerRecord(uint32_t jobId, std::string_view text) {
  auto record = std::make_unique<WorkerRecord>();
  record->jobId = jobId;
  text::copyCString(record->text, sizeof record->text, text);
  return record;
}

void CommandThread(std::unique_ptr<WorkerRecord> record) {
  const uint32_t job = currentJobId();
  log::WriteLogF(kLevelRequest, "ESECUZIONE Thread: %d per comando: %s", static_cast<int>(job),
                 record->text);
  int32_t result = codes::kStopped;
  {
    Peripherals peripherals;
    if (peripherals.taken()) {
      // ExtraInfo stays filled: the core forwards it with the end notice.
      result = ExecuteInLineCommand(record->jobId, record->text, nullptr, kConfirmYes);
    }
    postToCore(core::VOK_TH_ENDCOMMAND, job, result);
  }
  log::WriteLogF(kLevelRequest, "FINE ESECUZIONE Thread: %d, rtCode: %x", static_cast<int>(job),
                 static_cast<unsigned>(result));
}

void DirectIoThread(std::unique_ptr<WorkerRecord> record) {
  const uint32_t job = currentJobId();
  Peripherals peripherals;
  if (!peripherals.taken()) return;
  // Wait until the box takes one more request.
  for (;;) {
    win::LRESULT mayGo = 0;
    if (!sendToCore(core::VOK_TH_CHECKDIRECTIO, 0, 0, &mayGo) || workerStopped()) {
      postToCore(core::VOK_TH_ENDCOMMAND, job, codes::kStopped);
      return;
    }
    if (mayGo != 0) break;
    if (!sleepUnlessStopped(kDirectIoPollMs)) {
      postToCore(core::VOK_TH_ENDCOMMAND, job, codes::kStopped);
      return;
    }
  }
  if (const win::HWND main = workerContext().mainWindow.load(); main != 0) {
    win::PostMessage(main, core::VOK_MW_JOBRUNNING, job, kJobRunningState);
  }
  int32_t result = 0;
  if (!sendToCore(core::VOK_TH_DIRECTIO, reinterpret_cast<win::WPARAM>(record->text),
                  reinterpret_cast<win::LPARAM>(&result))) {
    result = codes::kCallFailed;
  }
  // Not sent: the job ends here. Otherwise the box's answer ends it.
  if (result == codes::kCallFailed) postToCore(core::VOK_TH_ENDCOMMAND, job, codes::kCallFailed);
}

}  // namespace vok::exec
