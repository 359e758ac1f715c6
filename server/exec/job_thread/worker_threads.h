// The worker threads of the process: created suspended (so the creator can enter the job
// record under the thread's id before it runs), resumed, stopped cooperatively, and joined.
// Each worker runs its body with its stop handle as the thread's current worker.
//
// Thread: any. The owner's destructor asks every worker still there to stop and joins them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/base/jobs/worker_stop.h"

namespace vok::exec {

struct SuspendedWorker {
  uint32_t threadId = 0;      // the job id of a thread job
  jobs::WorkerHandle handle;  // what the job record keeps ("the thread handle")
};

class WorkerThreads {
 public:
  WorkerThreads() = default;
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // A new thread that runs body once resumed; nullopt when no thread could be made. A worker
  // stopped before it is resumed never runs its body.
  [[nodiscard]] std::optional<SuspendedWorker> createSuspended(std::function<void()> body);
  // Lets the worker run; false when there is no such suspended worker.
  bool resume(uint32_t threadId);
  // Workers whose body has not returned yet.
  size_t running();
  // Waits at most timeoutMs for every worker to end; true when none is left.
  bool waitAll(uint32_t timeoutMs);

 private:
  struct Worker;
  void reapEnded();

  std::mutex lock_;
  std::vector<std::unique_ptr<Worker>> workers_;
};

// The process's workers.
WorkerThreads& workerThreads();

// The three kinds, created suspended.
std::optional<SuspendedWorker> createJobThread(std::string jobName);
std::optional<SuspendedWorker> createCommandThread(uint32_t lockId, std::string_view line);
std::optional<SuspendedWorker> createDirectIoThread(uint32_t lockId, std::string_view text);

}  // namespace vok::exec
