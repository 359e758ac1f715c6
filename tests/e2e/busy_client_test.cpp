// A local client that runs no messages for a while gets every event in order once it reads
// again, and one whose process is stopped is removed from the client list past the bound, while
// the other clients keep getting their events at once.
#include <gtest/gtest.h>

#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "server/base/jobs/outbox.h"
#include "tests/e2e/e2e_test_support.h"

namespace vok::e2e {
namespace {

using namespace vok::core;

constexpr uint32_t kBusyMs = 8000;
constexpr uint32_t kPromptMs = 2000;  // far below a copy-data attempt waiting for a busy client
constexpr int kStopWaitMs = 5000;

// A vok_event_listener process; killed at the end of the scope.
class Listener {
 public:
  Listener(const std::string& outFile, uint32_t pauseMs) : out_(outFile) {
    std::vector<std::string> args{outFile};
    if (pauseMs > 0) args.push_back(std::to_string(pauseMs));
    pid_ = proc::startProgram(binPath("vok_event_listener"), args);
  }
  ~Listener() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    proc::waitProgram(pid_, kStopWaitMs);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  pid_t pid() const { return pid_; }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(readText(out_));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // Waits until `count` lines have been written; the lines then.
  std::vector<std::string> waitForLines(size_t count, uint32_t timeoutMs) const {
    const uint32_t start = clock::tickCount();
    std::vector<std::string> got = lines();
    while (got.size() < count && clock::ticksSince(start) < timeoutMs) {
      clock::sleepMs(20);
      got = lines();
    }
    return got;
  }

 private:
  std::string out_;
  pid_t pid_ = -1;
};

std::string barcodeLine(const std::string& code) {
  return std::to_string(VOK_BARCODEEVENT) + " " + code;
}

std::string code(int i) { return "80012345" + std::to_string(10000 + i); }

class BusyClientTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    local.setCore(server->coreWindow());
    ASSERT_EQ(local.send(VOK_REGCLIENT, local.window(), 2).value_or(0), 1);
  }
  // One barcode: the client of this process has it at once.
  void scanAndSeePromptly(const std::string& c) {
    ASSERT_EQ(inst.simctl({"scan", c}), 0);
    const uint32_t start = clock::tickCount();
    const std::optional<Notice> got = local.waitForCopyData(VOK_BARCODEEVENT, kPromptMs * 5);
    ASSERT_TRUE(got) << c;
    EXPECT_EQ(got->text, c);
    EXPECT_LT(clock::ticksSince(start), kPromptMs) << c;
  }
  std::string outFile(const char* name) const { return inst.root() + "/" + name; }
  LocalClient local;
};

TEST_F(BusyClientTest, AClientBusyForEightSecondsGetsEveryEventInOrder) {
  Listener busy(outFile("busy.out"), kBusyMs);
  ASSERT_GT(busy.pid(), 0);
  ASSERT_EQ(busy.waitForLines(1, 10000).size(), 1u);
  constexpr int kEvents = 12;
  std::vector<std::string> expected;
  const uint32_t start = clock::tickCount();
  for (int i = 0; i < kEvents; ++i) {
    scanAndSeePromptly(code(i));
    expected.push_back(barcodeLine(code(i)));
  }
  // Every event after the first was raised while the listener ran no messages.
  ASSERT_LT(clock::ticksSince(start), kBusyMs);
  const std::vector<std::string> got = busy.waitForLines(kEvents + 2, kBusyMs + 20000);
  ASSERT_EQ(got.size(), static_cast<size_t>(kEvents + 2));
  std::vector<std::string> events;
  for (size_t i = 1; i < got.size(); ++i)
    if (got[i] != "RESUMED") events.push_back(got[i]);
  EXPECT_EQ(events, expected);
  EXPECT_EQ(got.back(), expected.back());  // the last ones came once it read again
  EXPECT_EQ(readText(inst.logFile()).find(">>Client removed"), std::string::npos);
}

TEST_F(BusyClientTest, AStoppedClientIsRemovedPastTheBoundWhileOthersGetTheirEvents) {
  Listener stopped(outFile("stopped.out"), 0);
  ASSERT_GT(stopped.pid(), 0);
  const std::vector<std::string> ready = stopped.waitForLines(1, 10000);
  ASSERT_EQ(ready.size(), 1u);
  const std::string removed =
      ">>Client removed, window: " + ready[0].substr(ready[0].find(' ') + 1);
  ASSERT_EQ(::kill(stopped.pid(), SIGSTOP), 0);
  const uint32_t start = clock::tickCount();
  int i = 0;
  while (readText(inst.logFile()).find(removed) == std::string::npos &&
         clock::ticksSince(start) < jobs::kUnreachableDropMs * 2) {
    scanAndSeePromptly(code(i++));
    if (HasFatalFailure()) return;
    clock::sleepMs(500);
  }
  const uint32_t elapsed = clock::ticksSince(start);
  const std::string log = readText(inst.logFile());
  ASSERT_NE(log.find(removed + " (unreachable)"), std::string::npos);
  EXPECT_GE(elapsed, jobs::kUnreachableDropMs);
  // Once removed, the client gets nothing more, and the others are served as before.
  ASSERT_EQ(::kill(stopped.pid(), SIGCONT), 0);
  const std::string after = code(999);
  scanAndSeePromptly(after);
  clock::sleepMs(kPromptMs);
  for (const std::string& l : stopped.lines()) EXPECT_NE(l, barcodeLine(after));
}

}  // namespace
}  // namespace vok::e2e
