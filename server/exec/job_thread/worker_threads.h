// The worker threads of the process, kept in a pool. Each job (a job file, a command, a
// direct-I/O text) is given a worker of its own for as long as it runs: made suspended (so the
// creator can enter the job record under its id before it runs), resumed, stopped
// cooperatively. A worker whose job has ended waits for the next one and keeps what its thread
// holds (its registry connection above all): up to a few idle workers, for a while. A worker is
// retired when enough others are idle, when it has been idle too long, or when its job left a
// mutex taken (the thread's end then abandons the mutex, as it did before workers were reused).
//
// Job ids: every job gets a new one, never the id of a job still given a worker, counted in
// kFirstJobId..kLastJobId: above every lock id (so a worker's job and the exclusive job never
// share an id) and positive in the signed 32-bit fields of the notices. The count starts at a
// random point, so a restarted server does not hand out again the ids of its last run that the
// outcome store still remembers.
//
// Thread: any. stop() and the destructor ask every job to stop, end every worker and join them.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/base/jobs/worker_stop.h"

namespace vok::exec {

inline constexpr uint32_t kFirstJobId = 32768;
inline constexpr uint32_t kLastJobId = 0x7fffffff;

struct SuspendedWorker {
  uint32_t jobId = 0;         // the job's id (the job queue's, the notices')
  uint32_t threadId = 0;      // the thread that runs it
  jobs::WorkerHandle handle;  // what the job record keeps ("the thread handle"); this job's only
};

struct PoolLimits {
  size_t idleKept = 4;      // idle workers kept; a worker whose job ends beyond them is retired
  uint32_t idleMs = 30000;  // an idle worker is retired after that long without a job
  uint32_t firstJobId = 0;  // the first id handed out; 0: a random one of the range
};

class WorkerThreads {
 public:
  explicit WorkerThreads(PoolLimits limits = {});
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // A job that runs body on a worker once resumed; nullopt when no thread could be made (or
  // while stop() runs). A job stopped before it is resumed never runs its body.
  [[nodiscard]] std::optional<SuspendedWorker> createSuspended(std::function<void()> body);
  // Lets the job run; false when there is no such suspended job.
  bool resume(uint32_t jobId);
  // Jobs made whose worker has not finished them yet.
  size_t running();
  // Waits at most timeoutMs for every job to end; true when none is left.
  bool waitAll(uint32_t timeoutMs);
  // Asks every job to stop (2006), ends every worker and joins them all; the pool makes new
  // workers for the jobs created afterwards.
  void stop();

  // Worker threads alive, with a job or idle; and the idle ones.
  size_t threads();
  size_t idle();
  // The id of the job the worker thread of that id is running; 0 when none.
  uint32_t jobOfThread(uint32_t threadId);

 private:
  struct Job;
  struct Worker;
  std::unique_ptr<Worker> spawn();
  void serve(Worker& w);
  uint32_t nextJobIdLocked();
  size_t idleLocked(const Worker* besides) const;
  size_t runningLocked() const;
  void reapEnded();

  const PoolLimits limits_;
  std::mutex lock_;
  std::condition_variable jobEnded_;
  std::vector<std::unique_ptr<Worker>> workers_;
  uint32_t lastJobId_ = 0;
  bool stopping_ = false;
};

// The process's workers.
WorkerThreads& workerThreads();

// The three kinds, created suspended.
std::optional<SuspendedWorker> createJobThread(std::string jobName);
std::optional<SuspendedWorker> createCommandThread(uint32_t lockId, std::string_view line);
std::optional<SuspendedWorker> createDirectIoThread(uint32_t lockId, std::string_view text);

}  // namespace vok::exec
