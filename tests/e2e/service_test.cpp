// The server as a service: SIGTERM and SIGINT stop it gracefully (the running job finishes
// within its bound, the queued ones end with 2006, the clients hear END-APPSERVER, the log
// block closes, the exit status is 0); the service manager hears READY, STATUS, STOPPING and
// the watchdog's pings on its notify socket (here one of the test's own), and the journal gets
// the log's lines on standard error.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "platform/testing.h"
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
class GracefulStopTest : public TwoClientsTest {
 protected:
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
  // Only the first receipt reached the register: the queued job never began.
  std::string roll;
  inst.simctl({"roll"}, &roll);
  const size_t sale = roll.find("ARTICOLO DI PROVA");
  EXPECT_NE(sale, std::string::npos) << roll;
  EXPECT_EQ(roll.find("ARTICOLO DI PROVA", sale + 1), std::string::npos) << roll;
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

// The service manager's side of NOTIFY_SOCKET: a datagram socket of the test, read on a thread
// of its own that notes when each message came.
class NotifySocket {
 public:
  struct Message {
    std::string text;
    uint32_t at = 0;  // tick count
  };

  NotifySocket() {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string path = dir_.file("notify");
    EXPECT_LT(path.size(), sizeof a.sun_path);
    path.copy(a.sun_path, sizeof a.sun_path - 1);
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    env_.emplace("NOTIFY_SOCKET", path);
    reader_ = std::thread([this] { read(); });
  }
  ~NotifySocket() {
    done_ = true;
    reader_.join();
    ::close(fd_);
  }
  NotifySocket(const NotifySocket&) = delete;
  NotifySocket& operator=(const NotifySocket&) = delete;

  std::vector<Message> messages() {
    std::lock_guard g(lock_);
    return messages_;
  }
  // The first message holding text, waiting at most timeoutMs.
  std::optional<Message> waitFor(const std::string& text, uint32_t timeoutMs) {
    const uint32_t start = clock::tickCount();
    for (;;) {
      for (const Message& m : messages()) {
        if (m.text.find(text) != std::string::npos) return m;
      }
      if (clock::ticksSince(start) > timeoutMs) return std::nullopt;
      clock::sleepMs(20);
    }
  }

 private:
  void read() {
    while (!done_.load()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) continue;
      std::lock_guard g(lock_);
      messages_.push_back({std::string(buf, static_cast<size_t>(n)), clock::tickCount()});
    }
  }

  vok::testing::TempDir dir_;
  std::optional<vok::testing::ScopedEnv> env_;
  int fd_ = -1;
  std::atomic<bool> done_{false};
  std::mutex lock_;
  std::vector<Message> messages_;
  std::thread reader_;
};

// The server started as systemd starts a Type=notify unit with WatchdogSec=1.
class ServiceManagerTest : public ServerTest {
 protected:
  static constexpr uint32_t kWatchdogMs = 1000;
  NotifySocket manager;
  vok::testing::ScopedEnv watchdog{"WATCHDOG_USEC", std::to_string(kWatchdogMs * 1000)};
};

TEST_F(ServiceManagerTest, ReadyStatusPingsAndStoppingReachTheManager) {
  const std::optional<NotifySocket::Message> ready = manager.waitFor("READY=1", 10000);
  ASSERT_TRUE(ready);
  EXPECT_NE(ready->text.find("STATUS=Stato 34 (in funzione), lavori in coda: 0"), std::string::npos)
      << ready->text;
  clock::sleepMs(2 * kWatchdogMs);
  int pings = 0;
  for (const NotifySocket::Message& m : manager.messages())
    pings += m.text.find("WATCHDOG=1") != std::string::npos ? 1 : 0;
  EXPECT_GE(pings, 3);  // twice in each watchdog period
  ::kill(server->pid(), SIGTERM);
  const std::optional<NotifySocket::Message> stopping = manager.waitFor("STOPPING=1", 10000);
  ASSERT_TRUE(stopping);
  EXPECT_NE(stopping->text.find("in chiusura"), std::string::npos) << stopping->text;
  EXPECT_EQ(server->wait(20000), 0);
  // Standard error is not a terminal here: the journal's copy of the log is on it.
  const std::string errors = server->errors();
  EXPECT_NE(errors.find("<6>Start load component application\n"), std::string::npos) << errors;
  EXPECT_NE(errors.find("<6>Ricevuto SIGTERM: chiusura del server"), std::string::npos) << errors;
}

TEST_F(ServiceManagerTest, ACoreHeldBusyPastTheWatchdogStopsThePings) {
  ASSERT_TRUE(manager.waitFor("READY=1", 10000));
  LocalClient client;
  client.setCore(server->coreWindow());
  const int32_t lockId = static_cast<int32_t>(client.copyData(VOK_LOCK, "").value_or(0));
  ASSERT_GT(lockId, 0);
  // The pings flow while the core is free.
  ASSERT_TRUE(manager.waitFor("WATCHDOG=1", 5000));
  clock::sleepMs(kWatchdogMs);
  // Each device call now takes 2.5 s on the core thread, which makes them.
  ASSERT_EQ(inst.simctl({"latency", "2500"}), 0);
  const uint32_t busyFrom = clock::tickCount();
  EXPECT_TRUE(client.copyData(VOK_SENDCOMMAND, std::string("WAIT;GETFISSTATUS") + '\0'));
  const uint32_t busyTo = clock::tickCount();
  ASSERT_GE(busyTo - busyFrom, 2500u);
  ASSERT_EQ(inst.simctl({"clear", "latency"}), 0);
  clock::sleepMs(2 * kWatchdogMs);

  // The longest silence of the pings falls in the busy time and is longer than the watchdog.
  uint32_t last = 0, longest = 0, longestEnd = 0, after = 0;
  bool widened = false, setBack = false;
  for (const NotifySocket::Message& m : manager.messages()) {
    if (m.text.find("WATCHDOG_USEC=") != std::string::npos) {
      // The command's bound is longer than the watchdog: widened for it, then set back.
      const bool back = m.text.find("WATCHDOG_USEC=" + std::to_string(kWatchdogMs * 1000) + "\n") !=
                        std::string::npos;
      setBack |= back;
      widened |= !back;
    }
    if (m.text.find("WATCHDOG=1") == std::string::npos) continue;
    if (last != 0 && m.at - last > longest) {
      longest = m.at - last;
      longestEnd = m.at;
    }
    if (m.at > busyTo) ++after;
    last = m.at;
  }
  EXPECT_GT(longest, kWatchdogMs);
  EXPECT_GE(longest, 2000u);
  EXPECT_GE(longestEnd, busyFrom + 2000u);
  EXPECT_LE(longestEnd, busyTo + 200u);
  EXPECT_GE(after, 3u);  // the pings come again once the core is free
  EXPECT_TRUE(widened);
  EXPECT_TRUE(setBack);
  std::string unlock = std::to_string(lockId);
  unlock.resize(32, '\0');
  EXPECT_EQ(client.copyData(VOK_UNLOCK, unlock).value_or(-1), 0);
  EXPECT_EQ(server->terminate(), 0);
}

}  // namespace
}  // namespace vok::e2e
