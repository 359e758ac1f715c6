// The server checks who sends a request: only the lock's client ends the lock, sends direct I/O
// or commands and opens or closes the work session under it, only a job's client answers its
// question or removes it, only a registered client shuts the server down, a process speaks only for
// its own windows, a client registers once and the client list has a cap. And the descriptors the
// server kept for clients that went are closed.
#include <signal.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/codes/result_codes.h"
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

TEST_F(PeersTest, UnderALockOnlyItsClientHasCommandsAndTheWorkSession) {
  const int32_t lockId = numberOf(ask(a, "<LOCK>", "<LOCKSTS>"));
  ASSERT_GT(lockId, 0);
  // B: the register is busy for it, and no command of its runs.
  EXPECT_EQ(ask(b, "<OPENWORK>", "<OPENSTS>"), "<OPENSTS>2009");
  EXPECT_EQ(ask(b, "<SENDCOMMAND>WAIT;GETFISSTATUS", "<COMMANDSTS>"), "<COMMANDSTS>2009");
  EXPECT_EQ(ask(b, "<SENDCOMMAND>NOWAIT;OPENDRAWER;1", "<COMMANDSTS>"), "<COMMANDSTS>0");
  EXPECT_EQ(ask(b, "<CLOSEWORK>", "<CLOSESTS>"), "<CLOSESTS>2009");
  EXPECT_TRUE(logHas("VOK_OPENSESSION rifiutato: non detiene il blocco"));
  EXPECT_TRUE(logHas("VOK_SENDCOMMAND rifiutato: non detiene il blocco"));
  EXPECT_TRUE(logHas("VOK_CLOSESESSION rifiutato: non detiene il blocco"));
  EXPECT_FALSE(a.waitFor("<ENDCOMMAND>", kQuietMs));
  // A: its session and commands run.
  EXPECT_EQ(ask(a, "<OPENWORK>", "<OPENSTS>"), "<OPENSTS>0");
  EXPECT_EQ(ask(a, "<SENDCOMMAND>WAIT;GETFISSTATUS", "<COMMANDSTS>"), "<COMMANDSTS>0");
  const int32_t command = numberOf(ask(a, "<SENDCOMMAND>NOWAIT;OPENDRAWER;1", "<COMMANDSTS>"));
  EXPECT_GT(command, 0);
  EXPECT_EQ(pairOf(a.waitFor("<ENDCOMMAND>").value_or("")).first, command);
  EXPECT_EQ(ask(a, "<CLOSEWORK>", "<CLOSESTS>"), "<CLOSESTS>0");
  EXPECT_EQ(ask(a, "<UNLOCK>" + std::to_string(lockId), "<UNLOCKSTS>"), "<UNLOCKSTS>0");
  // Without a lock nobody holds the register: B's command runs.
  EXPECT_EQ(ask(b, "<SENDCOMMAND>WAIT;GETFISSTATUS", "<COMMANDSTS>"), "<COMMANDSTS>0");
}

TEST_F(PeersTest, OnlyAJobsClientAnswersItsQuestionOrRemovesIt) {
  ASSERT_EQ(inst.simctl({"fault", "paper"}), 0);
  const int32_t asking =
      numberOf(ask(a, "<FILE>" + inst.putJob("peer-ask.xml", kReceiptJob), "<START>"));
  ASSERT_GT(asking, 0);
  EXPECT_EQ(pairOf(a.waitFor("<QRYCLIENT>").value_or("")), std::make_pair(asking, 1011));
  // B answers ABORT: ignored, the job still waits for A.
  b.send("<SENDSRV>" + std::to_string(asking) + "-0");
  EXPECT_EQ(ask(b, "<CHECKSTATUS>", "<CHECKSTATUS>"), "<CHECKSTATUS>34");  // B's SENDSRV handled
  EXPECT_TRUE(logHas("VOK_SENDTOSERVER rifiutato: il lavoro appartiene a un altro client"));
  EXPECT_FALSE(a.waitFor("<END>", kQuietMs));
  ASSERT_EQ(inst.simctl({"clear", "paper"}), 0);
  a.send("<SENDSRV>" + std::to_string(asking) + "-1");
  EXPECT_EQ(pairOf(a.waitFor("<END>").value_or("")), std::make_pair(asking, 0));

  // A slow job of A's: B cannot remove it, it runs to its end; A can remove its own.
  ASSERT_EQ(inst.simctl({"latency", "400"}), 0);
  const int32_t slow =
      numberOf(ask(a, "<FILE>" + inst.putJob("peer-slow.xml", kReceiptJob), "<START>"));
  ASSERT_GT(slow, 0);
  EXPECT_EQ(ask(b, "<REMOVEJOB>" + std::to_string(slow), "<REMOVESTS>"), "<REMOVESTS>0");
  EXPECT_TRUE(logHas("VOK_REMOVEJOB rifiutato: il lavoro appartiene a un altro client"));
  EXPECT_EQ(pairOf(a.waitFor("<END>", 60000).value_or("")), std::make_pair(slow, 0));
  const int32_t own =
      numberOf(ask(a, "<FILE>" + inst.putJob("peer-own.xml", kReceiptJob), "<START>"));
  ASSERT_GT(own, 0);
  EXPECT_EQ(ask(a, "<REMOVEJOB>" + std::to_string(own), "<REMOVESTS>"), "<REMOVESTS>1");
  inst.simctl({"clear"});
}

TEST_F(PeersTest, AnotherLocalProcessHasNoneOfTheLocksOrTheJobsRequests) {
  LocalClient holder;
  holder.setCore(server->coreWindow());
  const win::LRESULT lockId = holder.copyData(VOK_LOCK, "").value_or(0);
  ASSERT_GT(lockId, 0);
  const std::string window = std::to_string(holder.window());
  const std::string busy = std::to_string(codes::kRegisterBusy);
  EXPECT_EQ(peer({"send", std::to_string(VOK_OPENSESSION), "0", "0"}), busy);
  EXPECT_EQ(peer({"send", std::to_string(VOK_CLOSESESSION), "0", "0"}), busy);
  // Its own window under another's lock, and the holder's window named by another process.
  EXPECT_EQ(peer({"copydata", std::to_string(VOK_SENDCOMMAND), "0", "WAIT;GETFISSTATUS"}), busy);
  EXPECT_EQ(peer({"copydata", std::to_string(VOK_SENDCOMMAND), window, "WAIT;GETFISSTATUS"}), busy);
  EXPECT_EQ(peer({"copydata", std::to_string(VOK_SENDCOMMAND), window, "NOWAIT;BEEP"}), "0");
  EXPECT_TRUE(logHas("VOK_OPENSESSION rifiutato: non detiene il blocco"));
  EXPECT_TRUE(logHas("VOK_SENDCOMMAND rifiutato: la finestra non appartiene al processo mittente"));
  EXPECT_EQ(holder.send(VOK_OPENSESSION, 0, 0).value_or(-1), 0);
  EXPECT_EQ(holder.copyData(VOK_SENDCOMMAND, "WAIT;GETFISSTATUS").value_or(-1), 0);
  EXPECT_EQ(holder.send(VOK_CLOSESESSION, 0, 0).value_or(-1), 0);
  EXPECT_EQ(holder.copyData(VOK_UNLOCK, std::to_string(lockId)).value_or(-1), 0);

  // The holder's job asks; another process's answer and removal are refused.
  ASSERT_EQ(inst.simctl({"fault", "paper"}), 0);
  const win::LRESULT asking =
      holder.copyData(VOK_STARTEXECUTE, inst.putJob("local-ask.xml", kReceiptJob) + '\0')
          .value_or(0);
  ASSERT_GT(asking, 0);
  ASSERT_TRUE(holder.waitForMessage(VOK_QRYCLIENT));
  EXPECT_EQ(peer({"send", std::to_string(VOK_SENDTOSERVER), std::to_string(asking), "0"}), "0");
  EXPECT_EQ(peer({"send", std::to_string(VOK_REMOVEJOB), std::to_string(asking), "0"}), "0");
  EXPECT_TRUE(logHas("VOK_SENDTOSERVER rifiutato: il lavoro appartiene a un altro client"));
  EXPECT_FALSE(holder.waitForMessage(VOK_END, kQuietMs));
  ASSERT_EQ(inst.simctl({"clear", "paper"}), 0);
  EXPECT_EQ(holder.send(VOK_SENDTOSERVER, static_cast<win::WPARAM>(asking), 1).value_or(-1), 0);
  const std::optional<Notice> end = holder.waitForMessage(VOK_END);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->wp, static_cast<win::WPARAM>(asking));
  EXPECT_EQ(end->lp, 0);
  inst.simctl({"clear"});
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
