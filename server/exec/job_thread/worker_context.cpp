#include "server/exec/job_thread/worker_context.h"

#include <vector>

#include "platform/clock.h"

namespace vok::exec {

namespace {
thread_local jobs::WorkerHandle tCurrent;
thread_local uint32_t tJobId = 0;
thread_local int tMutexesHeld = 0;
}  // namespace

WorkerContext& workerContext() {
  static WorkerContext context;
  return context;
}

CurrentWorker::CurrentWorker(uint32_t jobId, jobs::WorkerHandle stop)
    : previousId_(tJobId), previous_(std::move(tCurrent)), previousHeld_(tMutexesHeld) {
  tJobId = jobId;
  tCurrent = std::move(stop);
  tMutexesHeld = 0;
}

CurrentWorker::~CurrentWorker() {
  tJobId = previousId_;
  tCurrent = std::move(previous_);
  tMutexesHeld = previousHeld_;
}

int CurrentWorker::mutexesHeld() const { return tMutexesHeld; }

uint32_t currentJobId() { return tJobId; }

uint32_t threadLogId() { return tJobId != 0 ? tJobId : win::currentThreadId(); }

bool workerStopped() { return tCurrent && tCurrent->stopRequested(); }

namespace {
// The wait itself: the index of the object that ended it (an abandoned mutex counts as taken),
// or -1 on time-out, failure or the stop event.
int waitForOne(const std::vector<sync::Handle>& objects, size_t count, uint32_t timeoutMs) {
  const uint32_t r = sync::WaitForMultipleObjects(objects, false, timeoutMs);
  // count leaves out the stop event: with one object, WAIT_OBJECT_0 + 1 is the stop and gives -1.
  if (r >= sync::WAIT_OBJECT_0 && r < sync::WAIT_OBJECT_0 + count) {
    return static_cast<int>(r - sync::WAIT_OBJECT_0);
  }
  if (r >= sync::WAIT_ABANDONED_0 && r < sync::WAIT_ABANDONED_0 + count) {
    return static_cast<int>(r - sync::WAIT_ABANDONED_0);
  }
  return -1;
}

// The stop event goes last so that the callers' indexes keep their meaning.
std::vector<sync::Handle> withStopEvent(std::initializer_list<sync::Handle> objects) {
  std::vector<sync::Handle> all(objects);
  if (tCurrent) all.push_back(tCurrent->event());
  return all;
}
}  // namespace

int waitUnlessStopped(std::initializer_list<sync::Handle> objects, uint32_t timeoutMs) {
  const int index = waitForOne(withStopEvent(objects), objects.size(), timeoutMs);
  // The -1 does not tell whether an object was taken as well, so a mutex goes through
  // takeMutexUnlessStopped, which can give it back.
  return workerStopped() ? -1 : index;
}

bool sleepUnlessStopped(uint32_t ms) {
  // Without a current worker there would be no handle to wait on.
  if (!tCurrent) {
    clock::sleepMs(ms);
    return true;
  }
  (void)waitUnlessStopped({}, ms);
  return !workerStopped();
}

bool takeMutexUnlessStopped(const sync::Handle& mutex) {
  const bool taken = waitForOne(withStopEvent({mutex}), 1, sync::kInfinite) == 0;
  if (!taken) return false;
  if (!workerStopped()) {
    ++tMutexesHeld;
    return true;
  }
  // The stop came together with the mutex: give it back at once.
  sync::ReleaseMutex(mutex);
  return false;
}

void releaseWorkerMutex(const sync::Handle& mutex) {
  if (sync::ReleaseMutex(mutex)) --tMutexesHeld;
}

bool sendToCore(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result) {
  win::LRESULT answer = 0;
  const win::LRESULT sent =
      win::SendMessageTimeout(workerContext().coreWindow.load(), msg, wParam, lParam,
                              win::SMTO_NORMAL, win::kInfinite, &answer);
  // The handler's answer travels apart from the success flag, so an answer of 0 still counts as
  // delivered.
  if (result) *result = answer;
  return sent != 0;
}

bool postToCore(win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  return win::PostMessage(workerContext().coreWindow.load(), msg, wParam, lParam);
}

bool onCoreThread() {
  const win::HWND core = workerContext().coreWindow.load();
  return core != 0 && win::GetWindowThreadProcessId(core) == win::currentThreadId();
}

}  // namespace vok::exec
