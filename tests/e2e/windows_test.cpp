// vokserver with and without its windows: a headless server has no Qt in its process; with a
// display it loads libvokserver-ui.so, publishes its main window and closes on SIGTERM. The
// WindowsOnDisplay cases run on a real X server (ctest runs them under xvfb-run).
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "tests/e2e/e2e_support.h"
#include "tests/e2e/tray_host.h"

namespace vok::e2e {
namespace {

constexpr uint32_t kReadyMs = 30000;
constexpr int kEndMs = 20000;
constexpr uint32_t kPollMs = 50;
constexpr uint32_t kSecondLookMs = 1500;
constexpr uint32_t kLateTrayMs = 3000;
constexpr const char* kQtLibrary = "libQt6";
constexpr const char* kUiLibrary = "libvokserver-ui.so";

// A display variable set, or removed, for the scope.
class DisplayEnv {
 public:
  DisplayEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~DisplayEnv() {
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

std::string mapsOf(pid_t pid) {
  std::string maps;
  (void)fs::readFile("/proc/" + std::to_string(pid) + "/maps", maps);
  return maps;
}

// The server's process, killed at the end of the scope when it still runs; its standard output
// and error go to outFile (inherited when empty).
struct Server {
  pid_t pid = -1;
  explicit Server(const std::vector<std::string>& args, const std::string& outFile = "")
      : pid(spawnProgram(binPath("vokserver"), args, outFile)) {}
  ~Server() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      (void)proc::waitProgram(pid, kEndMs);
    }
  }
  // Answers 34 or 35 and its main window is there.
  bool ready() const {
    const uint32_t start = clock::tickCount();
    while (clock::ticksSince(start) < kReadyMs) {
      const win::HWND check = win::FindWindow(core::kCheckWindowClass, nullptr);
      win::LRESULT state = 0;
      if (check != 0 && win::FindWindow(core::kMainWindowClass, nullptr) != 0 &&
          win::SendMessageTimeout(check, core::VOK_GETSTATE, 0, 0, win::SMTO_NORMAL, 2000,
                                  &state) != 0 &&
          (state == 34 || state == 35)) {
        return true;
      }
      clock::sleepMs(kPollMs);
    }
    return false;
  }
  int terminate() {
    ::kill(pid, SIGTERM);
    const int status = proc::waitProgram(pid, kEndMs);
    if (status >= 0) pid = -1;
    return status;
  }
};

TEST(Windows, AHeadlessServerLoadsNoQtEvenWithADisplay) {
  Installation inst;
  ASSERT_TRUE(inst.ok());
  DisplayEnv display("QT_QPA_PLATFORM", "offscreen");
  Server s({"--headless"});
  ASSERT_TRUE(s.ready());
  const std::string maps = mapsOf(s.pid);
  EXPECT_EQ(maps.find(kQtLibrary), std::string::npos);
  EXPECT_EQ(maps.find(kUiLibrary), std::string::npos);
  EXPECT_EQ(s.terminate(), 0);
}

TEST(Windows, WithoutADisplayTheServerRunsHeadless) {
  Installation inst;
  ASSERT_TRUE(inst.ok());
  DisplayEnv noX("DISPLAY", nullptr);
  DisplayEnv noWayland("WAYLAND_DISPLAY", nullptr);
  DisplayEnv noPlatform("QT_QPA_PLATFORM", nullptr);
  Server s({});
  ASSERT_TRUE(s.ready());
  EXPECT_EQ(mapsOf(s.pid).find(kQtLibrary), std::string::npos);
  EXPECT_EQ(s.terminate(), 0);
}

// True when the file holds text within kReadyMs.
bool fileShows(const std::string& path, const std::string& text) {
  const uint32_t start = clock::tickCount();
  while (clock::ticksSince(start) < kReadyMs) {
    if (readText(path).find(text) != std::string::npos) return true;
    clock::sleepMs(kPollMs);
  }
  return false;
}

TEST(Windows, WithADisplayTheServerShowsItsWindowsAndClosesOnSignal) {
  Installation inst;
  ASSERT_TRUE(inst.ok());
  DisplayEnv display("QT_QPA_PLATFORM", "offscreen");
  testing::ScopedEnv english("LC_ALL", "C");
  testing::TempDir out;
  Server s({}, out.file("server.txt"));
  ASSERT_TRUE(s.ready());
  const std::string maps = mapsOf(s.pid);
  EXPECT_NE(maps.find(kUiLibrary), std::string::npos);
  EXPECT_NE(maps.find("libQt6Widgets"), std::string::npos);
  // The windowed server tells where everything is once it is up, as a headless one does.
  EXPECT_TRUE(fileShows(out.file("server.txt"), "vokserver: started: registry "))
      << readText(out.file("server.txt"));
  // A second server shows string 115 in the message dialog (it waits there for the operator)
  // and starts nothing; the first goes on.
  const win::HWND first = win::FindWindow(core::kMainWindowClass, nullptr);
  {
    Server second({});
    clock::sleepMs(kSecondLookMs);
    ASSERT_GT(second.pid, 0);
    EXPECT_NE(mapsOf(second.pid).find(kUiLibrary), std::string::npos);
    uint32_t owner = 0;
    (void)win::GetWindowThreadProcessId(win::FindWindow(core::kMainWindowClass, nullptr), &owner);
    EXPECT_EQ(owner, static_cast<uint32_t>(s.pid));
  }
  EXPECT_EQ(win::FindWindow(core::kMainWindowClass, nullptr), first);
  EXPECT_TRUE(s.ready());
  EXPECT_EQ(s.terminate(), 0);
}

// The window list of the X server (xwininfo), "" when it cannot be read.
std::string xWindows() {
  std::string out;
  (void)runProgram("/usr/bin/xwininfo", {"-root", "-tree"}, kEndMs, &out);
  return out;
}

TEST(WindowsOnDisplay, TheWindowShowsOnRequestOfAnotherProcess) {
  const char* x = std::getenv("DISPLAY");
  if (x == nullptr || *x == '\0' || !fs::exists("/usr/bin/xwininfo"))
    GTEST_SKIP() << "no X display";
  Installation inst;
  ASSERT_TRUE(inst.ok());
  // The splash would be a window of the same title while the server starts.
  ASSERT_TRUE(config::setShowSplash(false));
  DisplayEnv platform("QT_QPA_PLATFORM", nullptr);
  Server s({});
  ASSERT_TRUE(s.ready());
  EXPECT_NE(mapsOf(s.pid).find("libqxcb"), std::string::npos);       // a real X connection
  EXPECT_EQ(xWindows().find("\"VOK Manager\""), std::string::npos);  // hidden at start
  const win::HWND main = win::FindWindow(core::kMainWindowClass, nullptr);
  ASSERT_NE(main, 0u);
  // "Attiva finestra di VOK-Manager" (32807), as the applet's page sends it.
  ASSERT_TRUE(win::PostMessage(main, win::WM_COMMAND, 32807, 0));
  const uint32_t start = clock::tickCount();
  bool shown = false;
  while (!shown && clock::ticksSince(start) < kReadyMs) {
    shown = xWindows().find("\"VOK Manager\"") != std::string::npos;
    if (!shown) clock::sleepMs(kPollMs * 4);
  }
  EXPECT_TRUE(shown);
  EXPECT_EQ(s.terminate(), 0);
}

TEST(WindowsOnDisplay, TheTrayIconDocksOnceANotificationAreaAppears) {
  const char* x = std::getenv("DISPLAY");
  if (x == nullptr || *x == '\0') GTEST_SKIP() << "no X display";
  Installation inst;
  ASSERT_TRUE(inst.ok());
  DisplayEnv platform("QT_QPA_PLATFORM", nullptr);
  // No session bus: the icon goes to the X notification area.
  DisplayEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
  Server s({});
  ASSERT_TRUE(s.ready());
  // The area comes a few seconds after the server: its icon is tried again every second.
  clock::sleepMs(kLateTrayMs);
  TrayHost tray;
  ASSERT_TRUE(tray.ok());
  const unsigned long icon = tray.waitForDock(kReadyMs);
  ASSERT_NE(icon, 0u);
  EXPECT_EQ(tray.pidOf(icon), static_cast<long>(s.pid));
  EXPECT_EQ(s.terminate(), 0);
}

}  // namespace
}  // namespace vok::e2e
