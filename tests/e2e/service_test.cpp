// The server as a service: SIGTERM and SIGINT stop it gracefully (the running job finishes
// within its bound, the queued ones end with 2006, the clients hear END-APPSERVER, the log
// block closes, the exit status is 0).
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "tests/e2e/e2e_test_support.h"

namespace vok::e2e {
namespace {

using namespace vok::core;

constexpr int32_t kStopped = 2006;
constexpr const char* kSuccessLine = "File di scambio elaborato correttamente";

// True once the server log holds the text (within timeoutMs).
bool waitForLog(const Installation& inst, const std::string& text, uint32_t timeoutMs) {
  const uint32_t start = clock::tickCount();
  while (readText(inst.logFile()).find(text) == std::string::npos) {
    if (clock::ticksSince(start) > timeoutMs) return false;
    clock::sleepMs(10);
  }
  return true;
}

// Where a notice stands among what a client received; -1 when it is not there.
int positionOf(const std::vector<Notice>& got, const std::function<bool(const Notice&)>& match) {
  for (size_t i = 0; i < got.size(); ++i) {
    if (match(got[i])) return static_cast<int>(i);
  }
  return -1;
}

// A local and a network client, two receipt jobs of the local one (the first runs, the second
// waits for it), and every device call slowed down so that the first is still running when
// the signal comes.
class GracefulStopTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    local.setCore(server->coreWindow());
    net = std::make_unique<NetClient>(inst.port());
    ASSERT_EQ(local.send(VOK_REGCLIENT, local.window(), 2).value_or(0), 1);
    ASSERT_EQ(net->ask("<REGCLIENT>", "<REGSTS>").value_or(""), "<REGSTS>1");
  }

  void startTwoJobs(const char* latencyMs) {
    ASSERT_EQ(inst.simctl({"latency", latencyMs}), 0);
    first = inst.putJob("first.xml", kReceiptJob);
    second = inst.putJob("second.xml", kReceiptJob);
    firstId = local.copyData(VOK_STARTEXECUTE, first + '\0').value_or(0);
    ASSERT_GT(firstId, 0);
    ASSERT_TRUE(local.waitFor(
        [&](const Notice& n) {
          return n.msg == VOK_SETJOBSTATUS && n.wp == static_cast<win::WPARAM>(firstId);
        },
        30000))
        << "the first job never ran";
    // Sent once the first runs, so it waits for the first (workers take the register in no
    // particular order).
    secondId = local.copyData(VOK_STARTEXECUTE, second + '\0').value_or(0);
    ASSERT_GT(secondId, 0);
  }

  void signalAndWaitForTheStop(int signal) {
    ::kill(server->pid(), signal);
    ASSERT_TRUE(waitForLog(inst, "chiusura del server, nessun nuovo lavoro o blocco", 10000));
  }

  // After the first signal: no new job or lock, for either kind of client.
  void expectNewWorkRefused() {
    const std::string third = inst.putJob("third.xml", kReceiptJob);
    EXPECT_EQ(local.copyData(VOK_STARTEXECUTE, third + '\0').value_or(-1), 0);
    EXPECT_EQ(local.copyData(VOK_LOCK, "").value_or(-1), 0);
    EXPECT_EQ(net->ask("<LOCK>", "<LOCKSTS>").value_or(""), "<LOCKSTS>0");
    EXPECT_EQ(net->ask("<FILE>" + third, "<START>").value_or(""), "<START>0");
  }

  // The end of the server: each job's END with its code before END-APPSERVER to both
  // clients, exit status 0, the log block closed.
  void expectOrderlyEnd(int32_t firstCode, uint32_t timeoutMs) {
    EXPECT_EQ(server->wait(static_cast<int>(timeoutMs)), 0);
    const std::vector<Notice> got = local.received();
    const auto endOf = [&](win::LRESULT id) {
      return positionOf(got, [&](const Notice& n) {
        return n.msg == VOK_END && n.wp == static_cast<win::WPARAM>(id);
      });
    };
    const int serverEnd = positionOf(got, [](const Notice& n) {
      return n.msg == win::WM_COPYDATA && n.dwData == VOK_SERVEREVENT && n.text == "END-APPSERVER";
    });
    ASSERT_GE(endOf(firstId), 0);
    ASSERT_GE(endOf(secondId), 0);
    EXPECT_EQ(got[static_cast<size_t>(endOf(firstId))].lp, firstCode);
    EXPECT_EQ(got[static_cast<size_t>(endOf(secondId))].lp, kStopped);
    ASSERT_GE(serverEnd, 0);
    EXPECT_LT(endOf(firstId), serverEnd);
    EXPECT_LT(endOf(secondId), serverEnd);
    EXPECT_TRUE(net->waitFor("<SERVEREVENT>END-APPSERVER", 5000));
    // The queued job never touched the register: its result file says it was stopped.
    const std::string secondOut = readText(inst.resultFile(second));
    EXPECT_NE(secondOut.find("2006"), std::string::npos) << secondOut;
    const std::string log = readText(inst.logFile());
    ASSERT_GE(log.size(), 13u);
    EXPECT_EQ(log.substr(log.size() - 13), "//END-BLOCK\r\n");
  }

  LocalClient local;
  std::unique_ptr<NetClient> net;
  std::string first, second;
  win::LRESULT firstId = 0, secondId = 0;
};

TEST_F(GracefulStopTest, SigtermLetsTheRunningReceiptFinishAndEndsTheQueuedJob) {
  startTwoJobs("300");
  signalAndWaitForTheStop(SIGTERM);
  expectNewWorkRefused();
  expectOrderlyEnd(0, 60000);
  const std::string firstOut = readText(inst.resultFile(first));
  EXPECT_NE(firstOut.find(kSuccessLine), std::string::npos) << firstOut;
  std::string roll;
  inst.simctl({"roll"}, &roll);
  EXPECT_NE(roll.find("ARTICOLO DI PROVA"), std::string::npos) << roll;
}

TEST_F(GracefulStopTest, ASecondSignalStopsTheRunningJobAtOnceInTheSameOrder) {
  startTwoJobs("1000");
  signalAndWaitForTheStop(SIGTERM);
  const uint32_t secondSignal = clock::tickCount();
  ::kill(server->pid(), SIGINT);
  expectOrderlyEnd(kStopped, 30000);
  // Far below the bound the running job would have had (60 s).
  EXPECT_LT(clock::ticksSince(secondSignal), 20000u);
  EXPECT_NE(readText(inst.logFile()).find("Ricevuto SIGINT: chiusura immediata"),
            std::string::npos);
}

class StopBoundTest : public GracefulStopTest {
 protected:
  void configure() override { ASSERT_TRUE(config::setTimeOutStopJob(1500)); }
};

TEST_F(StopBoundTest, ARunningJobPastTheBoundEndsWith2006) {
  startTwoJobs("1000");
  signalAndWaitForTheStop(SIGTERM);
  expectOrderlyEnd(kStopped, 30000);
  EXPECT_NE(readText(inst.logFile()).find("Tempo di attesa scaduto"), std::string::npos);
}

}  // namespace
}  // namespace vok::e2e
