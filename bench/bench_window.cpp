// What a window message costs the sender.
//  CrossThreadSend: SendMessage to a window of another thread and back (ours) against a bare
//    mutex/condition-variable ping-pong between two threads (baseline).
//  CrossProcessCopyData600: SendMessage with 600 bytes of WM_COPYDATA to a window of another
//    process (ours) against a bare SOCK_SEQPACKET request of 600 bytes and its reply, to a peer
//    process doing nothing else (baseline). Both peers are the same program.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/window.h"
#include "platform/window_peer.h"
#include "platform/window_testing.h"

namespace {

using namespace vok::win;
using namespace vok::win::peer;
using vok::win::testing::Peer;

// A private runtime folder for the run, removed at exit.
vok::win::testing::RuntimeDir& runtimeDir() {
  static vok::win::testing::RuntimeDir dir;
  return dir;
}

LRESULT echoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kPeerEcho) return static_cast<LRESULT>(wParam) * 1000 + lParam;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// --- CrossThreadSend.

void crossThreadOurs(benchmark::State& state) {
  runtimeDir();
  vok::win::testing::ScopedClass cls(echoProc, "VOKBENCHCLASS");
  vok::win::testing::WindowThread other(cls.name());
  if (other.hwnd() == 0) {
    state.SkipWithError("no window");
    return;
  }
  WPARAM i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SendMessage(other.hwnd(), kPeerEcho, ++i, 1));
}

// Two threads handing one request and one reply back and forth.
class PingPong {
 public:
  PingPong() : server_([this] { serve(); }) {}
  ~PingPong() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    requestReady_.notify_one();
    server_.join();
  }
  int64_t call(int64_t request) {
    std::unique_lock lock(mutex_);
    request_ = request;
    hasRequest_ = true;
    requestReady_.notify_one();
    replyReady_.wait(lock, [this] { return hasReply_; });
    hasReply_ = false;
    return reply_;
  }

 private:
  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      requestReady_.wait(lock, [this] { return hasRequest_ || stop_; });
      if (stop_) return;
      hasRequest_ = false;
      reply_ = request_ * 1000 + 1;
      hasReply_ = true;
      replyReady_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable requestReady_;
  std::condition_variable replyReady_;
  int64_t request_ = 0;
  int64_t reply_ = 0;
  bool hasRequest_ = false;
  bool hasReply_ = false;
  bool stop_ = false;
  std::thread server_;
};

void crossThreadBaseline(benchmark::State& state) {
  PingPong pingPong;
  int64_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(pingPong.call(++i));
}

// --- CrossProcessCopyData600.

constexpr uint32_t kCopyDataBytes = 600;

void crossProcessOurs(benchmark::State& state) {
  runtimeDir();
  const std::string cls = "VOKBENCHPEER" + std::to_string(getpid());
  Peer peer({"serve", cls});
  const HWND hwnd = vok::win::testing::waitForWindow(cls.c_str());
  if (hwnd == 0) {
    state.SkipWithError("the peer's window did not show up");
    return;
  }
  const std::string bytes = vok::win::testing::payload(kCopyDataBytes);
  COPYDATASTRUCT cds{1141, kCopyDataBytes, bytes.data()};
  const LRESULT expected = copyDataDigest(cds.dwData, bytes.data(), kCopyDataBytes);
  if (SendMessage(hwnd, WM_COPYDATA, 0, vok::win::testing::asLParam(&cds)) != expected) {
    state.SkipWithError("copy-data did not arrive whole");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(SendMessage(hwnd, WM_COPYDATA, 0, vok::win::testing::asLParam(&cds)));
  }
}

void crossProcessBaseline(benchmark::State& state) {
  const std::string path = runtimeDir().path() + "/baseline.sock";
  Peer peer({"echo-socket", path});
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  path.copy(addr.sun_path, sizeof addr.sun_path - 1);
  const uint32_t start = vok::clock::tickCount();
  while (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (vok::clock::ticksSince(start) > 5000) {
      close(fd);
      state.SkipWithError("the echo peer did not listen");
      return;
    }
    vok::clock::sleepMs(5);
  }
  const std::string bytes = vok::win::testing::payload(kCopyDataBytes);
  uint64_t reply = 0;
  for (auto _ : state) {
    if (send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()) ||
        recv(fd, &reply, sizeof reply, 0) != sizeof reply) {
      state.SkipWithError("the echo peer failed");
      break;
    }
    benchmark::DoNotOptimize(reply);
  }
  close(fd);
}

BENCHMARK(crossThreadOurs)->Name("CrossThreadSend/ours");
BENCHMARK(crossThreadBaseline)->Name("CrossThreadSend/baseline");
BENCHMARK(crossProcessOurs)->Name("CrossProcessCopyData600/ours");
BENCHMARK(crossProcessBaseline)->Name("CrossProcessCopyData600/baseline");

}  // namespace

// Ours and baseline run interleaved by default, so a change in the machine's load during the run
// touches both sides of a ratio alike.
int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
