/*
 * Runs each worker on its own thread, which first reports its id, then waits for its resume event
 * or its stop. A list under one lock holds the workers until they are taken out to be joined.
 * Ended ones are collected when the next worker is created or a wait for all succeeds; the joins
 * are made after the lock is released, so they do not hold up other callers.
 */
#include "server/exec/job_thread/worker_threads.h"

#include <atomic>
#include <future>
#include <system_error>

#include "lib/codes/result_codes.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "server/exec/job_thread/job_thread.h"
#include "server/exec/job_thread/worker_context.h"

namespace vok::exec {

namespace {
constexpr uint32_t kWaitStepMs = 10;
}  // namespace

struct WorkerThreads::Worker {
  std::thread thread;
  uint32_t id = 0;
  jobs::WorkerHandle stop;
  // Manual reset: a resume given before the thread reaches its wait is kept.
  sync::Handle resumed = sync::CreateEvent(true, false);
  std::atomic<bool> ended{false};
};

WorkerThreads::~WorkerThreads() {
  std::vector<std::unique_ptr<Worker>> all;
  {
    std::lock_guard guard(lock_);
    all.swap(workers_);
  }
  // All are asked before the first join, so they wind down side by side; one never resumed wakes
  // by its stop event.
  for (const auto& w : all) w->stop->requestStop(codes::kStopped);
  for (const auto& w : all) {
    if (w->thread.joinable()) w->thread.join();
  }
}

std::optional<SuspendedWorker> WorkerThreads::createSuspended(std::function<void()> body) {
  reapEnded();
  auto worker = std::make_unique<Worker>();
  worker->stop = std::make_shared<jobs::WorkerStop>();
  // The thread keeps this plain pointer; moving the unique_ptr into the list leaves the Worker
  // where it is.
  Worker* w = worker.get();
  std::promise<uint32_t> started;
  std::future<uint32_t> id = started.get_future();
  try {
    worker->thread =
        std::thread([w, body = std::move(body), started = std::move(started)]() mutable {
          started.set_value(win::currentThreadId());
          CurrentWorker current(w->stop);
          // Suspended until resumed; a stop before that ends the thread without running the body.
          if (waitUnlessStopped({w->resumed}, sync::kInfinite) == 0) body();
          // Set after the body, because reapEnded joins whatever carries this flag and would
          // otherwise wait for the body's work.
          w->ended.store(true);
        });
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  // Blocks until the new thread has sent its id, by which resume finds the worker.
  worker->id = id.get();
  SuspendedWorker made{worker->id, worker->stop};
  std::lock_guard guard(lock_);
  workers_.push_back(std::move(worker));
  return made;
}

bool WorkerThreads::resume(uint32_t threadId) {
  std::lock_guard guard(lock_);
  for (const auto& w : workers_) {
    if (w->id == threadId) return sync::SetEvent(w->resumed);
  }
  return false;
}

size_t WorkerThreads::running() {
  std::lock_guard guard(lock_);
  size_t n = 0;
  // A worker still suspended counts too, so waitAll times out while one is neither resumed nor
  // stopped.
  for (const auto& w : workers_) n += w->ended.load() ? 0 : 1;
  return n;
}

bool WorkerThreads::waitAll(uint32_t timeoutMs) {
  const uint32_t start = clock::tickCount();
  while (running() != 0) {
    if (clock::ticksSince(start) >= timeoutMs) return false;
    clock::sleepMs(kWaitStepMs);
  }
  reapEnded();
  return true;
}

void WorkerThreads::reapEnded() {
  std::vector<std::unique_ptr<Worker>> ended;
  {
    std::lock_guard guard(lock_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      if ((*it)->ended.load()) {
        ended.push_back(std::move(*it));
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const auto& w : ended) w->thread.join();
}

WorkerThreads& workerThreads() {
  static WorkerThreads threads;
  return threads;
}

std::optional<SuspendedWorker> createJobThread(std::string jobName) {
  return workerThreads().createSuspended(
      [name = std::move(jobName)]() mutable { JobThread(std::move(name)); });
}

std::optional<SuspendedWorker> createCommandThread(uint32_t lockId, std::string_view line) {
  // std::function needs a copyable callable, so the record is held by a shared_ptr and the routine
  // gets a copy it owns.
  std::shared_ptr<WorkerRecord> record = makeWorkerRecord(lockId, line);
  return workerThreads().createSuspended(
      [record]() mutable { CommandThread(std::make_unique<WorkerRecord>(*record)); });
}

std::optional<SuspendedWorker> createDirectIoThread(uint32_t lockId, std::string_view text) {
  std::shared_ptr<WorkerRecord> record = makeWorkerRecord(lockId, text);
  return workerThreads().createSuspended(
      [record]() mutable { DirectIoThread(std::make_unique<WorkerRecord>(*record)); });
}

}  // namespace vok::exec
