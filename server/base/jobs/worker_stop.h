// The handle by which the job queue stops a worker thread. A worker is never killed from
// outside: a stop request is a flag and an event that the worker looks at in each of its waits
// and before each command; it then gives up its work and releases what it holds.
//
// Thread: any. The worker and the operator's actions share the object.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>

#include "platform/sync.h"

namespace vok::jobs {

class WorkerStop {
 public:
  WorkerStop();
  WorkerStop(const WorkerStop&) = delete;
  WorkerStop& operator=(const WorkerStop&) = delete;

  // Asks the worker to stop with that exit code; a second request keeps the first code.
  void requestStop(int32_t exitCode);
  [[nodiscard]] bool stopRequested() const { return exitCode_.load() != kNotStopped; }
  // The requested exit code; meaningful once stopRequested.
  int32_t exitCode() const { return exitCode_.load(); }
  // Manual-reset event, set by the request: put it among the objects of every wait.
  const sync::Handle& event() const { return event_; }

 private:
  static constexpr int32_t kNotStopped = INT32_MIN;
  std::atomic<int32_t> exitCode_{kNotStopped};
  sync::Handle event_;
};

// What a job record keeps of its worker thread ("the thread handle"); empty for the exclusive
// job and once closed.
using WorkerHandle = std::shared_ptr<WorkerStop>;

}  // namespace vok::jobs
