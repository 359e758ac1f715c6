// The server the server benchmarks run against: one installation, one vokserver on the
// simulated register and its local clients (windows of the calling thread), for a whole run.
// Header-only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/wire/messages.h"
#include "tests/e2e/e2e_support.h"

namespace vok::bench {

struct LocalServer {
  e2e::Installation inst;
  e2e::ServerProcess process{inst};
  std::vector<std::unique_ptr<e2e::LocalClient>> clients;
  bool ok = false;

  explicit LocalServer(int clientCount) {
    ok = inst.ok() && process.start();
    if (!ok) return;
    for (int i = 0; i < clientCount; ++i) {
      clients.push_back(std::make_unique<e2e::LocalClient>());
      clients.back()->setCore(process.coreWindow());
    }
  }
  ~LocalServer() {
    clients.clear();
    if (process.running()) (void)process.terminate();
  }
};

// Starts the job file (already in IN) and waits up to waitMs for its END; true when it ended
// with 0.
inline bool runJob(e2e::LocalClient& client, const std::string& job, uint32_t waitMs) {
  const std::optional<win::LRESULT> id = client.copyData(core::VOK_STARTEXECUTE, job + '\0');
  if (!id || *id == 0) return false;
  const std::optional<e2e::Notice> end = client.waitFor(
      [&](const e2e::Notice& x) {
        return x.msg == core::VOK_END && static_cast<win::LRESULT>(x.wp) == *id;
      },
      waitMs);
  return end && end->lp == 0;
}

}  // namespace vok::bench
