// What the worker threads share with the core thread: the windows they send their notices and
// device work to, the register's lock state, the register properties (GETINFO), the command
// list, the register's working mode, and the executor's journal-read flag. One instance per
// process, set by the start-up before the first worker runs.
//
// Also the current job of a worker thread: its id and its stop handle, and every wait below
// gives up when the stop is requested. A worker thread serves one job after another
// (worker_threads.h), so what belongs to a job is scoped to it here.
//
// Thread: any. The core thread stores the working mode after each reading of it.
#pragma once

#include <atomic>
#include <cstdint>

#include "lib/catalogue/vokgen.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "server/base/jobs/ecr_user_data.h"
#include "server/base/jobs/worker_stop.h"
#include "server/exec/ecr_properties/ecr_properties.h"
#include "server/exec/executor/executor.h"

namespace vok::exec {

struct WorkerContext {
  std::atomic<win::HWND> coreWindow{0};  // VOK_TH_ messages
  std::atomic<win::HWND> mainWindow{0};  // the job-running notice 1329
  std::atomic<jobs::EcrUserData*> userData{&jobs::ecrUserData()};
  std::atomic<const ecr::EcrProperties*> properties{nullptr};  // none: GETINFO finds no item
  std::atomic<const CommandEntry*> commandList{nullptr};       // the server's 154 records
  std::atomic<const CommandExecutor*> executor{nullptr};       // its journal-read flag
  std::atomic<int32_t> workingMode{0};                         // 0 fiscal, 1 management, 2 mixed
};

// The process's context.
WorkerContext& workerContext();

// --- The current worker of the calling thread.

// Makes the job (its id and stop) the calling thread's current one for the scope (the frame
// of one job on its worker), with no mutex counted as held.
class CurrentWorker {
 public:
  CurrentWorker(uint32_t jobId, jobs::WorkerHandle stop);
  ~CurrentWorker();
  CurrentWorker(const CurrentWorker&) = delete;
  CurrentWorker& operator=(const CurrentWorker&) = delete;

  // How many takes of takeMutexUnlessStopped the job has not given back with
  // releaseWorkerMutex: a worker whose job ends with one left is not given another job.
  int mutexesHeld() const;

 private:
  uint32_t previousId_;
  jobs::WorkerHandle previous_;
  int previousHeld_;
};

// The calling worker's job id (the id the job queue, the notices and the log know it by); 0
// outside a job.
[[nodiscard]] uint32_t currentJobId();

// What names the calling thread in the log ("Thread %lu"): its job id on a worker, else the
// thread's own id.
[[nodiscard]] uint32_t threadLogId();

// True when the calling thread is a worker that was asked to stop.
[[nodiscard]] bool workerStopped();

// Sleeps ms, or less when the worker is asked to stop; false when it was.
[[nodiscard]] bool sleepUnlessStopped(uint32_t ms);

// Waits without limit for the mutex; false (not taken) when the worker is asked to stop first.
// An abandoned mutex is taken. Give it back with releaseWorkerMutex.
[[nodiscard]] bool takeMutexUnlessStopped(const sync::Handle& mutex);
// Releases a mutex taken with takeMutexUnlessStopped.
void releaseWorkerMutex(const sync::Handle& mutex);

// Waits at most timeoutMs for one of the objects: its index, or -1 on time-out or when the
// worker is asked to stop.
[[nodiscard]] int waitUnlessStopped(std::initializer_list<sync::Handle> objects,
                                    uint32_t timeoutMs);

// --- The core window.

// Sends msg to the core window and waits for it to be handled; false when it is gone.
[[nodiscard]] bool sendToCore(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam,
                              win::LRESULT* result = nullptr);
bool postToCore(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
// True when the calling thread is the core window's thread.
bool onCoreThread();

}  // namespace vok::exec
