// vok_window_peer: the other process of the window tests and benchmarks (see window_peer.h).
#include "platform/window_peer.h"

#include <grp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/sync.h"
#include "platform/window.h"

namespace {

using namespace vok::win;
using namespace vok::win::peer;

// Values of kPeerRecord in order of arrival, shared by every window of this process and never
// cleared, so kPeerReport judges the whole run.
std::vector<WPARAM> g_records;
std::string g_className;
HWND g_mainWindow = 0;  // the first window: the program ends with it

LRESULT peerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kPeerEcho:
      // For example, wParam 1 and lParam 2 give 1002.
      return static_cast<LRESULT>(wParam) * 1000 + lParam;
    case kPeerBusy:
      vok::clock::sleepMs(static_cast<uint32_t>(lParam));
      return 1;
    case kPeerCallBack:
      // The nested send finishes before this message is answered; an answer of 41 comes back as
      // 42.
      return SendMessage(static_cast<HWND>(wParam), kPeerAsked, 0, lParam) + 1;
    case kPeerPostBack:
      return PostMessage(static_cast<HWND>(wParam), kPeerAsked, 0, lParam) ? 1 : 0;
    case kPeerRecord:
      g_records.push_back(wParam);
      return 0;
    case kPeerReport:
      for (size_t i = 0; i < g_records.size(); ++i) {
        // Entry i must hold i + 1: 1, 2, 3 answers 3, while 1, 3 answers -1 at i = 1. With no
        // records the answer is 0.
        if (g_records[i] != i + 1) return -1;
      }
      return static_cast<LRESULT>(g_records.size());
    case WM_COPYDATA: {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(static_cast<intptr_t>(lParam));
      const LRESULT digest = copyDataDigest(cds->dwData, cds->lpData, cds->cbData);
      if ((cds->dwData & kPeerEchoBack) != 0 && wParam != 0) {
        // Borrows the bytes that just arrived; both they and this local struct must stay valid
        // until SendMessage returns.
        COPYDATASTRUCT back{cds->dwData, cds->cbData, cds->lpData};
        const LRESULT answer = SendMessage(static_cast<HWND>(wParam), WM_COPYDATA, hwnd,
                                           static_cast<LPARAM>(reinterpret_cast<intptr_t>(&back)));
        if (answer != digest) return answer;
      }
      return digest;
    }
    case kPeerNewWindow:
      return CreateWindow(g_className.c_str(), "peer");
    case WM_DESTROY:
      // Windows made by kPeerNewWindow can go without ending the message loop.
      if (hwnd == g_mainWindow) PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

int serve(const char* className) {
  WNDCLASS wc;
  wc.lpfnWndProc = peerProc;
  wc.lpszClassName = className;
  if (RegisterClass(wc) == 0) return 2;
  // Kept for kPeerNewWindow, so it is set before any window exists to receive that message.
  g_className = className;
  g_mainWindow = CreateWindow(className, "peer");
  if (g_mainWindow == 0) return 2;
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
  return 0;
}

int holdLock(const char* name) {
  auto mutex = vok::sync::ProcessMutex::open(name);
  // The loop below never returns, so the mutex stays in scope and held until a signal ends the
  // process.
  if (!mutex.valid() || !mutex.lock(10000)) return 2;
  for (;;) pause();  // until killed
}

int sendAsUser(const char* uidText, const char* hwndText) {
  const auto uid = static_cast<uid_t>(std::strtoul(uidText, nullptr, 10));
  // The order matters: once setuid has given up root, the groups could no longer be changed. The
  // uid's number also serves as the group id.
  if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(uid)) != 0 || setuid(uid) != 0) {
    return 3;
  }
  const auto hwnd = static_cast<HWND>(std::strtoul(hwndText, nullptr, 10));
  LRESULT result = 0;
  // The exit code is inverted: a send that returns nonzero was answered and gives 1.
  return SendMessageTimeout(hwnd, kPeerEcho, 1, 2, SMTO_NORMAL, 3000, &result) != 0 ? 1 : 0;
}

// The baseline of the benchmarks: one SOCK_SEQPACKET request answered by 8 bytes, nothing more.
int echoSocket(const char* path) {
  const int listener = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // A length equal to the array's size is refused too, as strcpy also writes the terminating null.
  if (listener < 0 || std::strlen(path) >= sizeof addr.sun_path) return 2;
  std::strcpy(addr.sun_path, path);
  // A socket file left at this path would make bind fail.
  unlink(path);
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener, 4) != 0) {
    return 2;
  }
  std::vector<char> buffer(70000);
  for (;;) {
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return 2;
    }
    // Clients are served one at a time; the next waits in the backlog until this one disconnects.
    for (;;) {
      const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
      if (n <= 0) break;
      const uint64_t answer = static_cast<uint64_t>(n);
      // Without MSG_NOSIGNAL, a client that has gone would end the process by SIGPIPE instead of
      // just this loop.
      if (send(fd, &answer, sizeof answer, MSG_NOSIGNAL) != sizeof answer) break;
    }
    close(fd);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Never outlive the test that started us.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // SIGALRM's default action ends the process, even inside the endless loops of lock and
  // echo-socket.
  alarm(kPeerLifetimeSeconds);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "serve" && argc == 3) return serve(argv[2]);
  if (mode == "lock" && argc == 3) return holdLock(argv[2]);
  if (mode == "send-as-user" && argc == 4) return sendAsUser(argv[2], argv[3]);
  if (mode == "echo-socket" && argc == 3) return echoSocket(argv[2]);
  // An unknown mode or a wrong argument count ends here, with a code no mode returns.
  return 64;
}
