// vok_e2e_peer: a local client in a process of its own, for the end-to-end tests whose requests
// must come from a process other than the test's (the server checks who sends).
//
//   vok_e2e_peer copydata DWDATA WINDOW TEXT   a copy-data request to the core window whose
//                                              wParam is WINDOW (any window, also another
//                                              process's); prints the answer
//   vok_e2e_peer send MSG WPARAM LPARAM         a plain message to the core window; prints the
//                                              answer
//   vok_e2e_peer shutdown [--register]         VOK_SHUTDOWN (after registering a window of its
//                                              own); prints the answer
//   vok_e2e_peer linger READYFILE              registers a window of its own, asks for the IN
//                                              folder (answered to that window), writes
//                                              READYFILE, then waits to be killed
//
// Exit status 0 when the requests were answered, 1 when not, 2 on a usage error. It ends by
// itself after kLifetimeSeconds and when its parent dies.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "lib/wire/messages.h"
#include "platform/files.h"
#include "server/base/jobs/client_record.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace vok;

constexpr unsigned kLifetimeSeconds = 120;
constexpr int kExitOk = 0;
constexpr int kExitUnanswered = 1;
constexpr int kExitUsage = 2;
constexpr uint32_t kAnswerMs = 10000;

int usage() {
  std::fprintf(stderr,
               "usage: vok_e2e_peer copydata DWDATA WINDOW TEXT | send MSG WPARAM LPARAM | "
               "shutdown [--register] | "
               "linger READYFILE\n");
  return kExitUsage;
}

int printed(const std::optional<win::LRESULT>& answer) {
  if (!answer) return kExitUnanswered;
  std::printf("%lld\n", static_cast<long long>(*answer));
  return kExitOk;
}

bool registerWith(e2e::LocalClient& client) {
  return client.send(core::VOK_REGCLIENT, client.window(), jobs::kModeLocal).value_or(0) == 1;
}

}  // namespace

int main(int argc, char** argv) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  alarm(kLifetimeSeconds);
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  e2e::LocalClient client;
  client.setCore(win::FindWindow(core::kCoreWindowClass, nullptr));
  if (client.core() == 0 || client.window() == 0) return kExitUnanswered;

  if (mode == "copydata" && argc == 5) {
    const std::string text = argv[4];
    win::COPYDATASTRUCT cds{std::strtoul(argv[2], nullptr, 10), static_cast<uint32_t>(text.size()),
                            text.data()};
    return printed(client.send(win::WM_COPYDATA, std::strtoul(argv[3], nullptr, 10),
                               static_cast<win::LPARAM>(reinterpret_cast<intptr_t>(&cds)),
                               kAnswerMs));
  }
  if (mode == "send" && argc == 5) {
    return printed(client.send(static_cast<win::UINT>(std::strtoul(argv[2], nullptr, 10)),
                               std::strtoul(argv[3], nullptr, 10),
                               static_cast<win::LPARAM>(std::strtol(argv[4], nullptr, 10)),
                               kAnswerMs));
  }
  if (mode == "shutdown" && (argc == 2 || (argc == 3 && std::string(argv[2]) == "--register"))) {
    if (argc == 3 && !registerWith(client)) return kExitUnanswered;
    return printed(client.send(core::VOK_SHUTDOWN, 0, 0, kAnswerMs));
  }
  if (mode == "linger" && argc == 3) {
    if (!registerWith(client)) return kExitUnanswered;
    (void)client.send(core::VOK_GETFOLDERIN, client.window(), 0, kAnswerMs);
    if (!client.waitForCopyData(core::VOK_GETFOLDERIN, kAnswerMs)) return kExitUnanswered;
    if (!fs::writeFileAtomic(argv[2], "ready")) return kExitUnanswered;
    for (;;) pause();  // until killed
  }
  return usage();
}
