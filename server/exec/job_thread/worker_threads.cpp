#include "server/exec/job_thread/worker_threads.h"

#include <chrono>
#include <future>
#include <random>
#include <system_error>

#include "lib/codes/result_codes.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "server/exec/job_thread/job_thread.h"
#include "server/exec/job_thread/worker_context.h"

namespace vok::exec {

namespace {

uint32_t randomJobId() {
  std::random_device device;
  return std::uniform_int_distribution<uint32_t>(kFirstJobId, kLastJobId)(device);
}

}  // namespace

struct WorkerThreads::Job {
  uint32_t id = 0;
  jobs::WorkerHandle stop;
  sync::Handle resumed;
  std::function<void()> body;
};

struct WorkerThreads::Worker {
  std::thread thread;
  uint32_t threadId = 0;
  std::condition_variable wake;  // a job was given, or the worker is retired
  // Under lock_.
  std::optional<Job> job;  // the job given to it, until it has finished it
  bool retiring = false;   // takes no more jobs; its thread ends once its job is done
  bool ended = false;      // its thread is past its last use of the pool: joinable at once
};

WorkerThreads::WorkerThreads(PoolLimits limits) : limits_(limits) {
  const uint32_t first = limits.firstJobId != 0 ? limits.firstJobId : randomJobId();
  lastJobId_ = first - 1;  // first is at least kFirstJobId: no wrap below it
}

WorkerThreads::~WorkerThreads() { stop(); }

std::unique_ptr<WorkerThreads::Worker> WorkerThreads::spawn() {
  auto worker = std::make_unique<Worker>();
  std::promise<uint32_t> started;
  std::future<uint32_t> id = started.get_future();
  try {
    worker->thread = std::thread([this, w = worker.get(), started = std::move(started)]() mutable {
      started.set_value(win::currentThreadId());
      serve(*w);
    });
  } catch (const std::system_error&) {
    return nullptr;
  }
  worker->threadId = id.get();
  return worker;
}

// The worker's life: a job, then the next, until it is retired. A fresh worker's first job is
// on its way (the creator gives it one or retires it), so only later waits count as idle.
void WorkerThreads::serve(Worker& w) {
  std::unique_lock lock(lock_);
  bool fresh = true;
  for (;;) {
    if (fresh) {
      w.wake.wait(lock, [&] { return w.job || w.retiring; });
    } else if (!w.wake.wait_for(lock, std::chrono::milliseconds(limits_.idleMs),
                                [&] { return w.job || w.retiring; })) {
      w.retiring = true;
    }
    fresh = false;
    // A job given before the retirement is still run: its stop, if any, ends it at once.
    if (!w.job) break;
    Job& job = *w.job;  // only this thread resets it
    lock.unlock();
    bool clean = false;
    {
      CurrentWorker current(job.id, job.stop);
      // Suspended until resumed; a stop before that ends the job without running the body.
      if (waitUnlessStopped({job.resumed}, sync::kInfinite) == 0) job.body();
      clean = current.mutexesHeld() == 0;
    }
    job.body = nullptr;  // what the job owned goes with it
    lock.lock();
    w.job.reset();
    if (!clean || stopping_ || idleLocked(&w) >= limits_.idleKept) w.retiring = true;
    jobEnded_.notify_all();
    if (w.retiring) break;
  }
  w.retiring = true;
  w.ended = true;
}

std::optional<SuspendedWorker> WorkerThreads::createSuspended(std::function<void()> body) {
  reapEnded();
  Job job;
  job.stop = std::make_shared<jobs::WorkerStop>();
  job.resumed = sync::CreateEvent(true, false);
  job.body = std::move(body);
  std::unique_lock lock(lock_);
  if (stopping_) return std::nullopt;
  Worker* w = nullptr;
  for (const auto& candidate : workers_) {
    if (!candidate->job && !candidate->retiring) {
      w = candidate.get();
      break;
    }
  }
  if (w == nullptr) {
    lock.unlock();
    std::unique_ptr<Worker> fresh = spawn();
    if (!fresh) return std::nullopt;
    lock.lock();
    w = fresh.get();
    workers_.push_back(std::move(fresh));
    if (stopping_) {
      w->retiring = true;  // stop() joins it with the others
      w->wake.notify_one();
      return std::nullopt;
    }
  }
  job.id = nextJobIdLocked();
  SuspendedWorker made{job.id, w->threadId, job.stop};
  w->job = std::move(job);
  w->wake.notify_one();
  return made;
}

uint32_t WorkerThreads::nextJobIdLocked() {
  for (;;) {
    lastJobId_ = lastJobId_ >= kLastJobId ? kFirstJobId : lastJobId_ + 1;
    bool live = false;
    for (const auto& w : workers_) live = live || (w->job && w->job->id == lastJobId_);
    if (!live) return lastJobId_;
  }
}

bool WorkerThreads::resume(uint32_t jobId) {
  std::lock_guard guard(lock_);
  for (const auto& w : workers_) {
    if (w->job && w->job->id == jobId) return sync::SetEvent(w->job->resumed);
  }
  return false;
}

size_t WorkerThreads::runningLocked() const {
  size_t n = 0;
  for (const auto& w : workers_) n += w->job ? 1 : 0;
  return n;
}

size_t WorkerThreads::idleLocked(const Worker* besides) const {
  size_t n = 0;
  for (const auto& w : workers_) n += (w.get() != besides && !w->job && !w->retiring) ? 1 : 0;
  return n;
}

size_t WorkerThreads::running() {
  std::lock_guard guard(lock_);
  return runningLocked();
}

bool WorkerThreads::waitAll(uint32_t timeoutMs) {
  bool none = false;
  {
    std::unique_lock lock(lock_);
    none = jobEnded_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return runningLocked() == 0; });
  }
  reapEnded();
  return none;
}

void WorkerThreads::stop() {
  {
    std::lock_guard guard(lock_);
    stopping_ = true;
    for (const auto& w : workers_) {
      if (w->job) w->job->stop->requestStop(codes::kStopped);
      w->retiring = true;
      w->wake.notify_one();
    }
  }
  // A creator that made a thread meanwhile adds it retired: joined by the next round.
  for (;;) {
    std::vector<std::unique_ptr<Worker>> all;
    {
      std::lock_guard guard(lock_);
      if (workers_.empty()) {
        stopping_ = false;
        return;
      }
      all.swap(workers_);
    }
    for (const auto& w : all) {
      if (w->thread.joinable()) w->thread.join();
    }
  }
}

size_t WorkerThreads::threads() {
  std::lock_guard guard(lock_);
  size_t n = 0;
  for (const auto& w : workers_) n += w->ended ? 0 : 1;
  return n;
}

size_t WorkerThreads::idle() {
  std::lock_guard guard(lock_);
  return idleLocked(nullptr);
}

uint32_t WorkerThreads::jobOfThread(uint32_t threadId) {
  std::lock_guard guard(lock_);
  for (const auto& w : workers_) {
    if (w->threadId == threadId && w->job) return w->job->id;
  }
  return 0;
}

void WorkerThreads::reapEnded() {
  std::vector<std::unique_ptr<Worker>> ended;
  {
    std::lock_guard guard(lock_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      if ((*it)->ended) {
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
