// The server's resident memory over many receipt jobs, in a fresh installation: after 100
// jobs and after N. Usage: server_rss [jobs (10000)] [sales per receipt (1)]. Prints one line
// per thousand jobs and the growth between 100 and N; exit status 1 when a job fails.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/local_server.h"
#include "bench/receipt_job.h"
#include "lib/wire/messages.h"
#include "platform/files.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace vok;

// VmRSS of the process in kB, -1 when it cannot be read.
long rssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int jobs = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int sales = argc > 2 ? std::atoi(argv[2]) : 1;
  if (jobs < 100 || sales < 1) {
    std::fprintf(stderr, "usage: server_rss [jobs >= 100] [sales >= 1]\n");
    return 2;
  }
  bench::LocalServer server(1);
  if (!server.ok) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }
  e2e::LocalClient& client = *server.clients[0];
  const e2e::ServerProcess& process = server.process;
  const std::string xml = bench::receiptJob(sales + 3);
  const long idle = rssKb(process.pid());
  long at100 = -1;
  std::printf("idle: %ld kB\n", idle);
  for (int n = 1; n <= jobs; ++n) {
    const std::string job = server.inst.putJob("rss-" + std::to_string(n) + ".xml", xml);
    if (!bench::runJob(client, job, 60000)) {
      std::fprintf(stderr, "job %d did not end with 0\n", n);
      return 1;
    }
    client.clear();
    fs::removeFile(server.inst.resultFile(job));
    if (n == 100) at100 = rssKb(process.pid());
    if (n == 100 || n % 1000 == 0) {
      std::printf("after %d jobs: %ld kB\n", n, rssKb(process.pid()));
      std::fflush(stdout);
    }
  }
  const long atEnd = rssKb(process.pid());
  std::printf("growth from 100 to %d jobs: %ld kB\n", jobs, atEnd - at100);
  return 0;
}
