// How the server scales, local mode, the simulated register answering at once (latency 0):
// receipt jobs of 10, 100 and 1000 lines, sent by 1, 4 and 16 clients at the same time, each
// client starting one job per iteration and waiting for its END notice. Reported as counters:
// jobs/s and commands/s (lines of the ended jobs per second of real time). The register runs
// one job at a time, so more clients show what queueing and the job threads cost, not more
// throughput. No baseline: these are numbers to compare between runs, not ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/local_server.h"
#include "bench/receipt_job.h"
#include "lib/wire/messages.h"
#include "platform/files.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace vok;

constexpr int kMaxClients = 16;
// Commands an iteration of the smaller cases covers at least: a few hundred keep them stable.
constexpr int kCommandsPerIteration = 400;
constexpr uint32_t kJobWaitMs = 600000;  // 16 jobs of 1000 lines queued behind each other

bench::LocalServer& server() {
  static bench::LocalServer s(kMaxClients);
  return s;
}

void scale(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  const int clients = static_cast<int>(state.range(1));
  bench::LocalServer& s = server();
  if (!s.ok) {
    state.SkipWithError("the server did not start");
    return;
  }
  const std::string xml = bench::receiptJob(lines);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::string> jobs;
    for (int c = 0; c < clients; ++c) {
      jobs.push_back(s.inst.putJob(
          "scale-" + std::to_string(lines) + "-" + std::to_string(++n) + ".xml", xml));
    }
    state.ResumeTiming();
    std::atomic<int> ended{0};
    std::vector<std::thread> senders;
    for (int c = 0; c < clients; ++c) {
      senders.emplace_back([&, c] {
        if (bench::runJob(*s.clients[static_cast<size_t>(c)], jobs[static_cast<size_t>(c)],
                          kJobWaitMs))
          ++ended;
      });
    }
    for (std::thread& t : senders) t.join();
    state.PauseTiming();
    for (int c = 0; c < clients; ++c) {
      s.clients[static_cast<size_t>(c)]->clear();
      fs::removeFile(s.inst.resultFile(jobs[static_cast<size_t>(c)]));
    }
    state.ResumeTiming();
    if (ended.load() != clients) {
      state.SkipWithError("a job did not end with 0");
      return;
    }
  }
  const double jobs = static_cast<double>(state.iterations()) * clients;
  state.counters["jobs/s"] = benchmark::Counter(jobs, benchmark::Counter::kIsRate);
  state.counters["commands/s"] = benchmark::Counter(jobs * lines, benchmark::Counter::kIsRate);
}

void registerCases() {
  for (int lines : {10, 100, 1000}) {
    for (int clients : {1, 4, kMaxClients}) {
      const int iterations = std::max(1, kCommandsPerIteration / (lines * clients));
      benchmark::RegisterBenchmark("Scale", scale)
          ->Args({lines, clients})
          ->ArgNames({"lines", "clients"})
          ->UseRealTime()
          ->Iterations(iterations)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  registerCases();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
