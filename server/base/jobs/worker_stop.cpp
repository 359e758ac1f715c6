/*
 * Records the first stop code in an atomic, then sets an event that wakes waiting workers.
 */
#include "server/base/jobs/worker_stop.h"

namespace vok::jobs {

WorkerStop::WorkerStop() : event_(sync::CreateEvent(true, false)) {}

void WorkerStop::requestStop(int32_t exitCode) {
  int32_t expected = kNotStopped;
  // Stored before the event is set, so a woken worker already finds stopRequested() true.
  exitCode_.compare_exchange_strong(expected, exitCode);
  sync::SetEvent(event_);
}

}  // namespace vok::jobs
