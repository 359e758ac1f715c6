// The three utilities on a real X server (Xvfb on a display of its own), as the server and its
// main window start them: each shows its window on the display (seen with xwininfo) and ends as
// it should: the splash and the viewer by the WM_CLOSE of their window-layer windows, the test
// utility after it registered with a real server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <regex>

#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "tests/e2e/e2e_support.h"

namespace vok::e2e {
namespace {

constexpr int kWaitMs = 20000;
constexpr const char* kScreen = "1024x768x24";

// Xvfb on the first free display (it writes the number it took to -displayfd), ended with the
// scope.
class XServer {
 public:
  XServer() {
    if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
    int fds[2];
    if (::pipe(fds) != 0) return;  // the write end is inherited by Xvfb
    pid_ = proc::startProgram("/usr/bin/Xvfb", {"-displayfd", std::to_string(fds[1]), "-screen",
                                                "0", kScreen, "-nolisten", "tcp"});
    ::close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const uint32_t start = clock::tickCount();
    while (pid_ > 0 && clock::ticksSince(start) < static_cast<uint32_t>(kWaitMs) &&
           ::poll(&p, 1, 100) >= 0) {
      char c = 0;
      if ((p.revents & (POLLIN | POLLHUP)) == 0) continue;
      if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~XServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (proc::waitProgram(pid_, 5000) < 0) {
      ::kill(pid_, SIGKILL);
      proc::waitProgram(pid_, 5000);
    }
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The top-level window of the display with that title: "WxH+X+Y", or "" when there is none.
std::string xGeometry(const std::string& title) {
  std::string out;
  if (runProgram("/usr/bin/xwininfo", {"-root", "-tree"}, kWaitMs, &out) != 0) return {};
  const std::regex line("\"" + title + "\":.*\\s(\\d+x\\d+\\+-?\\d+\\+-?\\d+)\\s");
  std::smatch m;
  if (!std::regex_search(out, m, line)) return {};
  return m[1];
}

bool waitForX(const std::string& title, std::string& geometry) {
  const uint32_t start = clock::tickCount();
  while (clock::ticksSince(start) < static_cast<uint32_t>(kWaitMs)) {
    geometry = xGeometry(title);
    if (!geometry.empty()) return true;
    clock::sleepMs(100);
  }
  return false;
}

win::HWND waitForWindow(const char* className) {
  const uint32_t start = clock::tickCount();
  while (clock::ticksSince(start) < static_cast<uint32_t>(kWaitMs)) {
    if (const win::HWND h = win::FindWindow(className, nullptr); h != 0) return h;
    clock::sleepMs(20);
  }
  return 0;
}

// A program of this build on the display, killed at the end of the scope when it still runs.
class OnDisplay {
 public:
  OnDisplay(const std::string& program, const std::vector<std::string>& args)
      : pid_(proc::startProgram(binPath(program), args)) {}
  ~OnDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      proc::waitProgram(pid_, 5000);
    }
  }
  OnDisplay(const OnDisplay&) = delete;
  OnDisplay& operator=(const OnDisplay&) = delete;
  bool started() const { return pid_ > 0; }
  int wait() {
    const int status = proc::waitProgram(pid_, kWaitMs);
    if (status >= 0) pid_ = -1;
    return status;
  }
  int terminate() {
    ::kill(pid_, SIGTERM);
    return wait();
  }

 private:
  pid_t pid_;
};

class OnXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (x_.display().empty()) GTEST_SKIP() << "no Xvfb here";
    ASSERT_TRUE(inst_.ok());
  }
  Installation inst_;  // registry, runtime folder and Root of the programs
  XServer x_;
  vok::testing::ScopedEnv display_{"DISPLAY", x_.display()};
  vok::testing::ScopedEnv platform_{"QT_QPA_PLATFORM", "xcb"};
};

TEST_F(OnXvfb, TheSplashShowsCentredUntilTheServerClosesIt) {
  ServerProcess server(inst_);  // its stand-in main window is "VOKUSERCLASS1.0"
  ASSERT_TRUE(server.start()) << server.errors();
  OnDisplay splash("voksplash", {core::kSplashArgument});
  ASSERT_TRUE(splash.started());
  const win::HWND window = waitForWindow(core::kSplashWindowClass);
  ASSERT_NE(window, 0u);
  std::string geometry;
  ASSERT_TRUE(waitForX("VOK Manager", geometry));
  // 382 x 195, centred on the 1024 x 768 screen.
  EXPECT_EQ(geometry, "382x195+321+287");
  ASSERT_TRUE(win::PostMessage(window, win::WM_CLOSE, 0, 0));
  EXPECT_EQ(splash.wait(), 0);
  EXPECT_EQ(xGeometry("VOK Manager"), "");
}

TEST_F(OnXvfb, TheViewerShowsItsCopyOfTheLogAndDeletesItWhenClosed) {
  const std::string copy = inst_.root() + "/VOKServer.log_";
  ASSERT_TRUE(fs::writeFileAtomic(copy, "//START-BLOCK [1]: 04-03-2024 08:00.02\r\n"));
  OnDisplay viewer("vokview", {copy});
  ASSERT_TRUE(viewer.started());
  const win::HWND window = waitForWindow("LOGVIEWER");
  ASSERT_NE(window, 0u);
  std::string geometry;
  EXPECT_TRUE(waitForX("Log viewer utility", geometry));
  ASSERT_TRUE(win::PostMessage(window, win::WM_CLOSE, 0, 0));
  EXPECT_EQ(viewer.wait(), 0);
  EXPECT_FALSE(fs::exists(copy));
}

TEST_F(OnXvfb, TheTestUtilityRegistersWithTheServer) {
  ServerProcess server(inst_);
  ASSERT_TRUE(server.start()) << server.errors();
  OnDisplay probe("vokprobe", {});
  ASSERT_TRUE(probe.started());
  std::string geometry;
  EXPECT_TRUE(waitForX("Utility di test", geometry));
  // Its control connected: the server logged the registration of a local client.
  const uint32_t start = clock::tickCount();
  bool registered = false;
  while (!registered && clock::ticksSince(start) < static_cast<uint32_t>(kWaitMs)) {
    registered = readText(inst_.logFile()).find("Ricevuto VOK_REGCLIENT") != std::string::npos;
    if (!registered) clock::sleepMs(100);
  }
  EXPECT_TRUE(registered);
  EXPECT_GE(probe.terminate(), 0);
  EXPECT_TRUE(server.running());
}

}  // namespace
}  // namespace vok::e2e
