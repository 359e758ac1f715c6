// What the server costs a client, local mode, the simulated register answering at once
// (latency 0):
//  ReceiptJob100: a receipt job of 100 commands end to end, from the copy-data request that
//    starts it to its END notice (ours), against 100 bare cross-process SendMessages to a window
//    doing nothing else (baseline): the ratio is the server's cost per command in bare sends.
//  StatusJob: what a job costs beyond its commands: a job file of one status query end to end,
//    from the copy-data request to its END notice (ours; its worker, its work session's checks
//    and its files), against one bare cross-process copy-data SendMessage and one bare
//    SendMessage (baseline: the request and the notice). Real time: the work is in the server.
//  SyncCommand: one synchronous command ("WAIT;GETFISSTATUS", copy-data) answered with its
//    result (ours), against one bare cross-process copy-data SendMessage of the same bytes
//    (baseline).
//  OutcomeRecord: what the job outcome store adds to each job (ReceiptJob100 includes it): the
//    record of a queued job and of its end, two transactions (ours), against two appends of a
//    record of the same size to a plain file, each made durable with fdatasync (baseline), on
//    the same file system as the server's store.
//  WorkerJob: what starting a job's worker costs: a job made suspended on the server's workers,
//    resumed, and its body (the setting read every job begins with) run until the creator
//    hears it ended (ours), against the same read handed to a thread already running and
//    waiting, its end heard the same way (baseline).
// The first two baselines run in the same process against the platform's peer program.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "bench/local_server.h"
#include "bench/receipt_job.h"
#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/files.h"
#include "platform/window.h"
#include "platform/window_peer.h"
#include "platform/window_testing.h"
#include "server/base/outcomes/outcome_store.h"
#include "server/exec/job_thread/worker_threads.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace vok;
using namespace vok::win;

constexpr int kCommandsPerJob = 100;
constexpr const char* kSyncCommand = "WAIT;GETFISSTATUS";

constexpr const char* kStatusJob = "<ECR>\n  <CMD><GETFISSTATUS/></CMD>\n</ECR>\n";

// One installation, one server and one local client for the whole run.
bench::LocalServer& server() {
  static bench::LocalServer s(1);
  return s;
}

// --- ReceiptJobPerCommand ---------------------------------------------------------------------

// Runs the job xml once per iteration, from the copy-data request to its END notice.
void runJobs(benchmark::State& state, const std::string& xml) {
  bench::LocalServer& s = server();
  if (!s.ok) {
    state.SkipWithError("the server did not start");
    return;
  }
  static int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string job = s.inst.putJob("bench-" + std::to_string(++n) + ".xml", xml);
    state.ResumeTiming();
    if (!bench::runJob(*s.clients[0], job, 60000)) {
      state.SkipWithError("the job did not end with 0");
      return;
    }
    state.PauseTiming();
    s.clients[0]->clear();
    fs::removeFile(s.inst.resultFile(job));
    state.ResumeTiming();
  }
}

void receiptJobOurs(benchmark::State& state) { runJobs(state, bench::receiptJob(kCommandsPerJob)); }

// The peer program's window, for the baselines.
struct PeerWindow {
  win::testing::Peer peer{{"serve", "VOKBENCHSERVERPEER"}};
  HWND hwnd = win::testing::waitForWindow("VOKBENCHSERVERPEER");
};

void bareSendBaseline(benchmark::State& state) {
  server();  // the same environment (runtime folder) as the server's
  PeerWindow peer;
  if (peer.hwnd == 0) {
    state.SkipWithError("no peer window");
    return;
  }
  WPARAM i = 0;
  for (auto _ : state) {
    for (int c = 0; c < kCommandsPerJob; ++c)
      benchmark::DoNotOptimize(SendMessage(peer.hwnd, win::peer::kPeerEcho, ++i, 1));
  }
}

// --- StatusJob --------------------------------------------------------------------------------

void statusJobOurs(benchmark::State& state) { runJobs(state, kStatusJob); }

void requestAndNoticeBaseline(benchmark::State& state) {
  server();
  PeerWindow peer;
  if (peer.hwnd == 0) {
    state.SkipWithError("no peer window");
    return;
  }
  std::string bytes = "VOKBENCH-status-1.xml";
  bytes += '\0';
  WPARAM i = 0;
  for (auto _ : state) {
    COPYDATASTRUCT cds{core::VOK_STARTEXECUTE, static_cast<uint32_t>(bytes.size()), bytes.data()};
    benchmark::DoNotOptimize(SendMessage(peer.hwnd, WM_COPYDATA, 0,
                                         static_cast<LPARAM>(reinterpret_cast<intptr_t>(&cds))));
    benchmark::DoNotOptimize(SendMessage(peer.hwnd, win::peer::kPeerEcho, ++i, 1));
  }
}

// --- SyncCommand ------------------------------------------------------------------------------

void syncCommandOurs(benchmark::State& state) {
  bench::LocalServer& s = server();
  if (!s.ok) {
    state.SkipWithError("the server did not start");
    return;
  }
  const std::optional<LRESULT> lock = s.clients[0]->copyData(core::VOK_LOCK, "");
  if (!lock || *lock == 0) {
    state.SkipWithError("no lock");
    return;
  }
  for (auto _ : state) {
    const std::optional<LRESULT> r = s.clients[0]->copyData(core::VOK_SENDCOMMAND, kSyncCommand);
    if (!r || *r != 0) {
      state.SkipWithError("the command failed");
      break;
    }
  }
  std::string id = std::to_string(*lock);
  id.resize(32, '\0');
  (void)s.clients[0]->copyData(core::VOK_UNLOCK, id);
  s.clients[0]->clear();
}

void copyDataBaseline(benchmark::State& state) {
  server();
  PeerWindow peer;
  if (peer.hwnd == 0) {
    state.SkipWithError("no peer window");
    return;
  }
  const std::string bytes = kSyncCommand;
  for (auto _ : state) {
    COPYDATASTRUCT cds{core::VOK_SENDCOMMAND, static_cast<uint32_t>(bytes.size()), bytes.data()};
    benchmark::DoNotOptimize(SendMessage(peer.hwnd, WM_COPYDATA, 0,
                                         static_cast<LPARAM>(reinterpret_cast<intptr_t>(&cds))));
  }
}

// --- WorkerJob --------------------------------------------------------------------------------

// The body of the job: the first setting a job reads.
void readIoRoot() { benchmark::DoNotOptimize(config::ioRoot()); }

void workerJobOurs(benchmark::State& state) {
  server();  // the installation's registry
  exec::WorkerThreads& workers = exec::workerThreads();
  for (auto _ : state) {
    std::promise<void> done;
    std::optional<exec::SuspendedWorker> worker = workers.createSuspended([&done] {
      readIoRoot();
      done.set_value();
    });
    if (!worker || !workers.resume(worker->jobId)) {
      state.SkipWithError("no worker");
      return;
    }
    done.get_future().wait();
  }
  (void)workers.waitAll(10000);
}

// A thread that runs what it is handed, one at a time, until it is told to end.
class WaitingThread {
 public:
  WaitingThread() : thread_([this] { serve(); }) {}
  ~WaitingThread() {
    {
      std::lock_guard g(lock_);
      end_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  void run(std::function<void()> work) {
    {
      std::lock_guard g(lock_);
      work_ = std::move(work);
    }
    wake_.notify_one();
  }

 private:
  void serve() {
    std::unique_lock lock(lock_);
    for (;;) {
      wake_.wait(lock, [&] { return end_ || work_; });
      if (!work_) return;
      std::function<void()> work = std::exchange(work_, nullptr);
      lock.unlock();
      work();
      lock.lock();
    }
  }

  std::mutex lock_;
  std::condition_variable wake_;
  std::function<void()> work_;
  bool end_ = false;
  std::thread thread_;
};

void waitingThreadBaseline(benchmark::State& state) {
  server();
  WaitingThread thread;
  for (auto _ : state) {
    std::promise<void> done;
    thread.run([&done] {
      readIoRoot();
      done.set_value();
    });
    done.get_future().wait();
  }
}

// --- OutcomeRecord ----------------------------------------------------------------------------

outcomes::QueuedJob benchJob(uint32_t id) {
  return outcomes::QueuedJob{id, "Handle Window: 12345678",
                             "VOKBENCH-receipt-" + std::to_string(id) + ".xml",
                             "VOKBENCH-receipt-" + std::to_string(id) + ".out"};
}

void outcomeRecordOurs(benchmark::State& state) {
  bench::LocalServer& s = server();
  if (!s.ok) {
    state.SkipWithError("the server did not start");
    return;
  }
  outcomes::OutcomeStore store;
  if (!store.open(s.inst.root() + "/bench-outcomes/VOKOutcomes.db", 30)) {
    state.SkipWithError("the store did not open");
    return;
  }
  uint32_t id = 0;
  for (auto _ : state) {
    ++id;
    if (!store.recordQueued(benchJob(id)) ||
        store.recordEnded(id, 0) != outcomes::Recorded::Stored) {
      state.SkipWithError("a record failed");
      return;
    }
  }
}

void durableAppendBaseline(benchmark::State& state) {
  bench::LocalServer& s = server();
  const std::string path = s.inst.root() + "/bench-appends.bin";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
  if (fd < 0) {
    state.SkipWithError("no file");
    return;
  }
  const outcomes::QueuedJob job = benchJob(1);
  const std::string record = job.client + job.jobFile + job.resultFile + std::string(24, '\0');
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i) {
      if (::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size()) ||
          ::fdatasync(fd) != 0) {
        state.SkipWithError("a write failed");
        break;
      }
    }
  }
  ::close(fd);
}

// Real time: the benchmark's thread mostly waits for the server, so an iteration count set by
// its CPU time would run for minutes.
BENCHMARK(receiptJobOurs)
    ->Name("ReceiptJob100/ours")
    ->UseRealTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(bareSendBaseline)
    ->Name("ReceiptJob100/baseline")
    ->UseRealTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(statusJobOurs)->Name("StatusJob/ours")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(requestAndNoticeBaseline)
    ->Name("StatusJob/baseline")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(syncCommandOurs)->Name("SyncCommand/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(copyDataBaseline)->Name("SyncCommand/baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK(workerJobOurs)->Name("WorkerJob/ours")->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(waitingThreadBaseline)
    ->Name("WorkerJob/baseline")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(outcomeRecordOurs)->Name("OutcomeRecord/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(durableAppendBaseline)->Name("OutcomeRecord/baseline")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
