// vok_demo_client: a small local client of the server, for ./vok demo and the end-to-end
// tests, until the client control's own command-line client exists.
//
//   vok_demo_client [--wait-cleared FILE] [--timeout MS] JOBFILE
//
// Waits for the server to be ready (and, with --wait-cleared, for FILE to be gone: the server
// clears its exchange folders once it has started), copies JOBFILE into the server's IN folder
// as "<computer name>-<name>", asks the server to execute it, waits for its end and prints the
// result file. Exit status: 0 when the job ended with 0, 1 when it ended with an error code,
// 2 on a usage error or when the server could not be reached.
#include <cstdio>
#include <string>
#include <vector>

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text.h"
#include "tests/e2e/e2e_support.h"

namespace {

using namespace vok;

constexpr int kExitOk = 0;
constexpr int kExitJobFailed = 1;
constexpr int kExitUsage = 2;

int usage() {
  std::fprintf(stderr, "usage: vok_demo_client [--wait-cleared FILE] [--timeout MS] JOBFILE\n");
  return kExitUsage;
}

// The server's state from its check window: 34 or 35 once started.
bool waitForServer(uint32_t timeoutMs) {
  const uint32_t start = clock::tickCount();
  while (clock::ticksSince(start) < timeoutMs) {
    const win::HWND check = win::FindWindow(core::kCheckWindowClass, nullptr);
    win::LRESULT state = 0;
    if (check != 0 && win::FindWindow(core::kCoreWindowClass, nullptr) != 0 &&
        win::SendMessageTimeout(check, core::VOK_GETSTATE, 0, 0, win::SMTO_NORMAL, 2000, &state) !=
            0 &&
        (state == 34 || state == 35)) {
      return true;
    }
    clock::sleepMs(50);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string waitCleared;
  uint32_t timeoutMs = 60000;
  std::string jobFile;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--wait-cleared" && i + 1 < argc) {
      waitCleared = argv[++i];
    } else if (a == "--timeout" && i + 1 < argc) {
      timeoutMs = static_cast<uint32_t>(std::max(1, text::atoi32(argv[++i])));
    } else if (jobFile.empty() && !a.empty() && a[0] != '-') {
      jobFile = a;
    } else {
      return usage();
    }
  }
  if (jobFile.empty()) return usage();
  std::string xml;
  if (!fs::readFile(jobFile, xml)) {
    std::fprintf(stderr, "vok_demo_client: cannot read %s\n", jobFile.c_str());
    return kExitUsage;
  }
  if (!waitForServer(timeoutMs) ||
      (!waitCleared.empty() && !e2e::waitForFile(waitCleared, false, timeoutMs))) {
    std::fprintf(stderr, "vok_demo_client: the server is not running\n");
    return kExitUsage;
  }
  const std::string name = config::computerName() + "-" + std::string(fs::baseName(jobFile));
  const std::string inFolder = fs::join(config::ioRoot(), "IN");
  if (!fs::writeFileAtomic(fs::join(inFolder, name), xml)) {
    std::fprintf(stderr, "vok_demo_client: cannot write the job into %s\n", inFolder.c_str());
    return kExitUsage;
  }
  e2e::LocalClient client;
  client.setCore(win::FindWindow(core::kCoreWindowClass, nullptr));
  const std::optional<win::LRESULT> id = client.copyData(core::VOK_STARTEXECUTE, name + '\0');
  if (!id || *id == 0) {
    std::fprintf(stderr, "vok_demo_client: the server refused the job\n");
    return kExitUsage;
  }
  std::printf("Lavoro %ld avviato: %s\n", static_cast<long>(*id), name.c_str());
  std::fflush(stdout);
  const std::optional<e2e::Notice> end = client.waitFor(
      [&](const e2e::Notice& n) {
        return n.msg == core::VOK_END && static_cast<win::LRESULT>(n.wp) == *id;
      },
      timeoutMs);
  if (!end) {
    std::fprintf(stderr, "vok_demo_client: no end of the job within %u ms\n", timeoutMs);
    return kExitUsage;
  }
  const auto code = static_cast<int32_t>(end->lp);
  std::printf("Lavoro %ld terminato con codice %d\n", static_cast<long>(*id), code);
  const size_t dot = name.rfind('.');
  const std::string result =
      fs::join(fs::join(config::ioRoot(), "OUT"), name.substr(0, dot) + ".out");
  std::printf("--- %s\n%s", result.c_str(), e2e::readText(result).c_str());
  return code == 0 ? kExitOk : kExitJobFailed;
}
