// The client control: the round trip of a synchronous query command (GETFISSTATUS) through
// libvokmi.so to a real vokserver on the simulated register, on this PC and over loopback UDP
// (with the server's listener pause at 0 and at 150 ms), against the bare transport measured in
// the same run: a Unix-domain request/reply with an echoing thread, and a UDP request/reply
// with an echoing thread (pausing after each datagram as the server's listener does).
#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "client/control/vokmi_control.h"
#include "lib/settings/config.h"
#include "platform/clock.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace vok;
using client::VOKMI;

constexpr const char* kQuery = "<GETFISSTATUS></GETFISSTATUS>";

// One server with its installation and the two controls of this process (local, network).
struct Server {
  explicit Server(uint32_t pauseMs) : pause(pauseMs) {
    if (!inst.ok()) return;
    config::setListenerPauseMs(pauseMs);
    process = std::make_unique<e2e::ServerProcess>(inst);
    ready = process->start();
  }
  ~Server() {
    if (network) network->Release(1);
    if (local) local->Release(1);
  }
  // The control of a mode, initialised.
  VOKMI* control(int32_t mode) {
    std::unique_ptr<VOKMI>& c = mode == client::LocalActivation ? local : network;
    if (c) return c.get();
    if (!ready) return nullptr;
    c = std::make_unique<VOKMI>();
    c->SetCurrentServerName("127.0.0.1");
    c->SetCurrentServerPort(inst.port());
    if (const int32_t rc = c->Initialize(mode); rc != 0) {
      std::fprintf(stderr, "bench_client: Initialize(%d): %d\n", mode, rc);
      c.reset();
      return nullptr;
    }
    return c.get();
  }

  uint32_t pause;
  e2e::Installation inst;
  std::unique_ptr<e2e::ServerProcess> process;
  bool ready = false;
  std::unique_ptr<VOKMI> local;
  std::unique_ptr<VOKMI> network;
};

std::unique_ptr<Server> gServer;

// The server with the listener pause; the one running is replaced when it has another pause.
Server* serverWithPause(uint32_t pauseMs) {
  if (!gServer || gServer->pause != pauseMs) {
    gServer.reset();
    // Both modes share one module: it is started afresh for the new server.
    gServer = std::make_unique<Server>(pauseMs);
  }
  return gServer->ready ? gServer.get() : nullptr;
}

void queryRoundTrip(benchmark::State& state, int32_t mode, uint32_t pauseMs) {
  Server* server = serverWithPause(pauseMs);
  VOKMI* c = server ? server->control(mode) : nullptr;
  if (c == nullptr) {
    state.SkipWithError("the server or the control did not start");
    return;
  }
  // The lock is held for one benchmark run: the server has one lock for all its clients.
  if (c->LockPeriphericals() != 0) {
    state.SkipWithError("the lock was refused");
    return;
  }
  std::string extra;
  for (auto _ : state) {
    const int32_t rc = c->SendCommand(kQuery, extra);
    if (rc != 0) {
      state.SkipWithError("the query failed");
      break;
    }
    benchmark::DoNotOptimize(extra);
  }
  (void)c->UnlockPeriphericals();
}

// --- The bare transports ---------------------------------------------------------------------

// A request/reply over a Unix-domain packet socket pair with an echoing thread.
void unixRoundTrip(benchmark::State& state) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) {
    state.SkipWithError("socketpair");
    return;
  }
  std::thread echo([fd = fds[1]] {
    char buf[600];
    for (;;) {
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return;
      if (send(fd, buf, static_cast<size_t>(n), 0) != n) return;
    }
  });
  const std::string request(64, 'R');
  char reply[600];
  for (auto _ : state) {
    send(fds[0], request.data(), request.size(), 0);
    benchmark::DoNotOptimize(recv(fds[0], reply, sizeof reply, 0));
  }
  shutdown(fds[0], SHUT_RDWR);
  echo.join();
  close(fds[0]);
  close(fds[1]);
}

// A request/reply over loopback UDP with an echoing thread that pauses pauseMs after each
// datagram, as the server's listener does.
void udpRoundTrip(benchmark::State& state, uint32_t pauseMs) {
  const int server = socket(AF_INET, SOCK_DGRAM, 0);
  const int client = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(server, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(server, reinterpret_cast<sockaddr*>(&a), &len);
  std::atomic<bool> stop{false};
  std::thread echo([&] {
    char buf[600];
    while (!stop) {
      pollfd p{server, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      sockaddr_in from{};
      socklen_t flen = sizeof from;
      const ssize_t n =
          recvfrom(server, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &flen);
      if (n <= 0) continue;
      sendto(server, buf, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), flen);
      if (pauseMs > 0) clock::sleepMs(pauseMs);
    }
  });
  const std::string request = "<SENDCOMMAND>WAIT;GETFISSTATUS";
  char reply[600];
  for (auto _ : state) {
    sendto(client, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    benchmark::DoNotOptimize(recv(client, reply, sizeof reply, 0));
  }
  stop = true;
  echo.join();
  close(server);
  close(client);
}

void BM_LocalQueryOurs(benchmark::State& s) { queryRoundTrip(s, client::LocalActivation, 0); }
void BM_LocalQueryBaseline(benchmark::State& s) { unixRoundTrip(s); }
void BM_NetworkQueryOurs(benchmark::State& s) { queryRoundTrip(s, client::NetworkActivation, 0); }
void BM_NetworkQueryBaseline(benchmark::State& s) { udpRoundTrip(s, 0); }
void BM_NetworkQueryPause150Ours(benchmark::State& s) {
  queryRoundTrip(s, client::NetworkActivation, 150);
}
void BM_NetworkQueryPause150Baseline(benchmark::State& s) { udpRoundTrip(s, 150); }

BENCHMARK(BM_LocalQueryOurs)->Name("LocalQuery/ours")->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocalQueryBaseline)
    ->Name("LocalQuery/baseline")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetworkQueryOurs)
    ->Name("NetworkQuery/ours")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetworkQueryBaseline)
    ->Name("NetworkQuery/baseline")
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NetworkQueryPause150Ours)
    ->Name("NetworkQueryPause150/ours")
    ->UseRealTime()
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetworkQueryPause150Baseline)
    ->Name("NetworkQueryPause150/baseline")
    ->UseRealTime()
    ->Iterations(12)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  gServer.reset();  // the controls are released and the server stopped before the process ends
  return 0;
}
