// The server checks who sends a request: only the lock's client ends the lock or sends direct
// I/O under it, only a registered client shuts the server down, a process speaks only for its
// own windows, a client registers once and the client list has a cap. And the descriptors the
// server kept for clients that went are closed.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "server/base/jobs/client_record.h"
#include "tests/e2e/e2e_test_support.h"

namespace vok::e2e {
namespace {

using namespace vok::core;

constexpr uint32_t kQuietMs = 1000;  // how long a client is watched for what it must not get

// vok_e2e_peer with the words: its answer ("" when it gave none).
std::string peer(const std::vector<std::string>& words) {
  std::string out;
  if (runProgram(binPath("vok_e2e_peer"), words, 20000, &out) != 0) return "";
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class PeersTest : public ServerTest {
 protected:
  bool logHas(const std::string& text) const {
    return readText(inst.logFile()).find(text) != std::string::npos;
  }
  void expectStillServing() {
    EXPECT_EQ(ask(a, "<CHECKSTATUS>", "<CHECKSTATUS>"), "<CHECKSTATUS>34");
    EXPECT_TRUE(server->running());
  }

  NetClient a{inst.port()};
  NetClient b{inst.port()};
};

TEST_F(PeersTest, OnlyTheLocksClientEndsItsLock) {
  const int32_t lockId = numberOf(ask(a, "<LOCK>", "<LOCKSTS>"));
  ASSERT_GT(lockId, 0);
  // B knows (or guesses) the id: refused, and the lock stays A's.
  EXPECT_EQ(ask(b, "<UNLOCK>" + std::to_string(lockId), "<UNLOCKSTS>"), "<UNLOCKSTS>1");
  EXPECT_EQ(ask(b, "<LOCK>", "<LOCKSTS>"), "<LOCKSTS>0");
  EXPECT_TRUE(logHas("VOK_UNLOCK rifiutato: non detiene il blocco"));
  EXPECT_EQ(ask(a, "<UNLOCK>" + std::to_string(lockId), "<UNLOCKSTS>"), "<UNLOCKSTS>0");
  EXPECT_GT(numberOf(ask(b, "<LOCK>", "<LOCKSTS>")), 0);  // free again
}

TEST_F(PeersTest, UnderALockOnlyItsClientSendsDirectIo) {
  const int32_t lockId = numberOf(ask(a, "<LOCK>", "<LOCKSTS>"));
  ASSERT_GT(lockId, 0);
  EXPECT_EQ(ask(b, "<DIRECTIO>PING", "<DIRECTIOSTS>"), "<DIRECTIOSTS>0");
  EXPECT_TRUE(logHas("VOK_DIRECTIO rifiutato: non detiene il blocco"));
  const int32_t direct = numberOf(ask(a, "<DIRECTIO>PING", "<DIRECTIOSTS>"));
  ASSERT_GT(direct, 0);
  EXPECT_EQ(pairOf(a.waitFor("<ENDDIRECT>").value_or("")), std::make_pair(direct, 0));
  EXPECT_FALSE(b.waitFor("<ENDDIRECT>", kQuietMs));
  EXPECT_EQ(ask(a, "<UNLOCK>" + std::to_string(lockId), "<UNLOCKSTS>"), "<UNLOCKSTS>0");
}

TEST_F(PeersTest, OnlyARegisteredClientShutsTheServerDown) {
  EXPECT_EQ(ask(b, "<SHUTDOWN>", "<SHUTDOWN>"), "<SHUTDOWN>0");
  EXPECT_TRUE(logHas("VOK_SHUTDOWN rifiutato: client non registrato"));
  expectStillServing();
  ASSERT_EQ(ask(a, "<REGCLIENT>", "<REGSTS>"), "<REGSTS>1");
  EXPECT_EQ(ask(b, "<SHUTDOWN>", "<SHUTDOWN>"), "<SHUTDOWN>0");  // A's registration is A's
  EXPECT_EQ(ask(a, "<SHUTDOWN>", "<SHUTDOWN>"), "<SHUTDOWN>1");
  EXPECT_EQ(server->wait(20000), 0);
}

TEST_F(PeersTest, AClientRegisteredManyTimesGetsEachEventOnce) {
  constexpr int kRegistrations = 20;
  for (int i = 0; i < kRegistrations; ++i) {
    ASSERT_EQ(ask(a, "<REGCLIENT>", "<REGSTS>"), "<REGSTS>1");
  }
  LocalClient local;
  local.setCore(server->coreWindow());
  for (int i = 0; i < kRegistrations; ++i) {
    ASSERT_EQ(local.send(VOK_REGCLIENT, local.window(), jobs::kModeLocal).value_or(0), 1);
  }
  ASSERT_EQ(inst.simctl({"key", "2"}), 0);
  EXPECT_EQ(a.waitFor("<KEYEVENT>").value_or(""), "<KEYEVENT>2");
  ASSERT_TRUE(local.waitForCopyData(VOK_KEYEVENT, 10000));
  EXPECT_FALSE(a.waitFor("<KEYEVENT>", kQuietMs));
  EXPECT_FALSE(local.waitForCopyData(VOK_KEYEVENT, 0));
  // One unregistration takes the client off the list.
  a.send("<UNREGCLIENT>");
  EXPECT_EQ(ask(a, "<CHECKSTATUS>", "<CHECKSTATUS>"), "<CHECKSTATUS>34");  // handled in order
  ASSERT_EQ(inst.simctl({"key", "3"}), 0);
  ASSERT_TRUE(local.waitForCopyData(VOK_KEYEVENT, 10000));
  EXPECT_FALSE(a.waitFor("<KEYEVENT>", kQuietMs));
}

class CappedPeersTest : public PeersTest {
 protected:
  void configure() override { config::setMaxClients(2); }
};

TEST_F(CappedPeersTest, PastTheCapRegistrationIsRefused) {
  NetClient c{inst.port()};
  ASSERT_EQ(ask(a, "<REGCLIENT>", "<REGSTS>"), "<REGSTS>1");
  ASSERT_EQ(ask(b, "<REGCLIENT>", "<REGSTS>"), "<REGSTS>1");
  EXPECT_EQ(ask(c, "<REGCLIENT>", "<REGSTS>"), "<REGSTS>0");
  EXPECT_TRUE(logHas("VOK_REGCLIENT rifiutato: elenco dei client pieno"));
  EXPECT_EQ(ask(a, "<REGCLIENT>", "<REGSTS>"), "<REGSTS>1");  // listed already
  b.send("<UNREGCLIENT>");
  EXPECT_EQ(ask(c, "<REGCLIENT>", "<REGSTS>"), "<REGSTS>1");
}

TEST_F(PeersTest, AnotherProcessCannotSpeakForTheLocksWindow) {
  LocalClient holder;
  holder.setCore(server->coreWindow());
  const win::LRESULT lockId = holder.copyData(VOK_LOCK, "").value_or(0);
  ASSERT_GT(lockId, 0);
  const std::string window = std::to_string(holder.window());
  // Another process names the holder's window and the right id: refused.
  EXPECT_EQ(peer({"copydata", std::to_string(VOK_UNLOCK), window, std::to_string(lockId)}), "1");
  EXPECT_EQ(peer({"copydata", std::to_string(VOK_DIRECTIO), window, "PING"}), "0");
  EXPECT_TRUE(logHas("VOK_UNLOCK rifiutato: la finestra non appartiene al processo mittente"));
  EXPECT_TRUE(logHas("VOK_DIRECTIO rifiutato: la finestra non appartiene al processo mittente"));
  EXPECT_FALSE(holder.waitForMessage(VOK_ENDDIRECT, kQuietMs));
  EXPECT_EQ(holder.copyData(VOK_UNLOCK, std::to_string(lockId)).value_or(-1), 0);
}

TEST_F(PeersTest, AnotherProcessShutsDownOnlyWithARegistrationOfItsOwn) {
  LocalClient registered;
  registered.setCore(server->coreWindow());
  ASSERT_EQ(registered.send(VOK_REGCLIENT, registered.window(), jobs::kModeLocal).value_or(0), 1);
  EXPECT_EQ(peer({"shutdown"}), "0");  // this process is registered, the other one is not
  EXPECT_TRUE(logHas("VOK_SHUTDOWN rifiutato: client non registrato"));
  expectStillServing();
  EXPECT_EQ(peer({"shutdown", "--register"}), "1");
  EXPECT_EQ(server->wait(20000), 0);
}

// The server's open descriptors.
size_t descriptorsOf(pid_t pid) {
  size_t n = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end;
       !ec && it != end; it.increment(ec)) {
    ++n;
  }
  return n;
}

// Waits until the count settles at want (true) or timeoutMs passes.
bool descriptorsReturnTo(pid_t pid, size_t want, uint32_t timeoutMs) {
  const uint32_t start = clock::tickCount();
  while (descriptorsOf(pid) != want) {
    if (clock::ticksSince(start) >= timeoutMs) return false;
    clock::sleepMs(50);
  }
  return true;
}

TEST_F(PeersTest, DescriptorsOfLocalClientsThatWentAreClosed) {
  constexpr int kClients = 30;
  constexpr int kRounds = 2;
  const size_t base = descriptorsOf(server->pid());
  ASSERT_GT(base, 0u);
  const std::string dir = inst.root() + "/peers";
  ASSERT_TRUE(fs::makeDirs(dir));
  for (int round = 0; round < kRounds; ++round) {
    std::vector<pid_t> clients;
    std::vector<std::string> ready;
    for (int i = 0; i < kClients; ++i) {
      ready.push_back(dir + "/ready-" + std::to_string(round) + "-" + std::to_string(i));
      clients.push_back(proc::startProgram(binPath("vok_e2e_peer"), {"linger", ready.back()}));
      ASSERT_GT(clients.back(), 0);
    }
    for (const std::string& r : ready) ASSERT_TRUE(waitForFile(r, true, 30000)) << r;
    // Every client registered and was answered: the server holds a connection to each.
    const size_t busy = descriptorsOf(server->pid());
    EXPECT_GE(busy, base + kClients);
    // They die without unregistering.
    for (const pid_t pid : clients) ::kill(pid, SIGKILL);
    for (const pid_t pid : clients) proc::waitProgram(pid, 5000);
    EXPECT_TRUE(descriptorsReturnTo(server->pid(), base, 10000))
        << "round " << round << ": base " << base << ", with the clients " << busy << ", now "
        << descriptorsOf(server->pid());
  }
  expectStillServing();
}

}  // namespace
}  // namespace vok::e2e
