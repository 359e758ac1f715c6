// The server under abuse: floods of malformed datagrams, a client that vanishes mid-job, the
// server killed mid-job and started again, a second instance.
#include <gtest/gtest.h>
#include <signal.h>

#include <random>
#include <regex>
#include <string>

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tests/e2e/e2e_test_support.h"

namespace vok::e2e {
namespace {

using namespace vok::core;

// The command files of the running jobs ("VOKxxxx.tmp" in TEMP).
std::vector<std::string> commandFiles(const Installation& inst) {
  std::vector<std::string> out;
  for (const std::string& name : fs::listDir(inst.ioRoot() + "/TEMP")) {
    if (name.rfind("VOK", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".tmp")
      out.push_back(name);
  }
  return out;
}

bool waitForCommandFile(const Installation& inst, uint32_t timeoutMs) {
  const uint32_t start = clock::tickCount();
  while (commandFiles(inst).empty()) {
    if (clock::ticksSince(start) > timeoutMs) return false;
    clock::sleepMs(10);
  }
  return true;
}

// The block numbers of the log, in order.
std::vector<int> blockNumbers(const Installation& inst) {
  const std::string log = readText(inst.logFile());
  std::vector<int> out;
  const std::regex start(R"(//START-BLOCK \[(\d+)\])");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), start); it != std::sregex_iterator();
       ++it) {
    out.push_back(std::stoi((*it)[1]));
  }
  return out;
}

class FloodTest : public ServerTest {
 protected:
  void configure() override { config::setListenerPauseMs(1); }
};

TEST_F(FloodTest, MalformedDatagramsNeverStopTheListener) {
  NetClient net(inst.port());
  std::mt19937 rng(20260101);
  const std::string heads[] = {"<SENDSRV>",
                               "<UNLOCK>",
                               "<REMOVEJOB>",
                               "<GETIN>",
                               "<CHECKCONN>",
                               "<",
                               ">",
                               "<>",
                               "<<<",
                               "<UNKNOWN>",
                               "<SENDCOMMAND>",
                               "<FILE>../../etc/",
                               "<" + std::string(40, 'K') + ">",
                               "<CHECKSTATUS",
                               ""};
  for (int i = 0; i < 4000; ++i) {
    std::string s = heads[rng() % std::size(heads)];
    const size_t extra = rng() % 5 == 0 ? 300 + rng() % 3000 : rng() % 64;
    for (size_t k = 0; k < extra; ++k) s += static_cast<char>(rng() & 0xFF);
    net.send(s);
    if (i % 200 == 0) clock::sleepMs(5);  // stay within what loopback queues
  }
  const std::string nul("\0\0\0<LOCK>", 9);
  net.sendBytes(nul.data(), nul.size());
  net.sendBytes("", 0);
  // The listener still answers (a request sent while the flood fills its queue may be dropped
  // by the system, so it is sent again, as a client does) and the core still serves.
  bool answered = false;
  for (int i = 0; i < 60 && !answered; ++i)
    answered = net.ask("<CHECKSTATUS>", "<CHECKSTATUS>34", 1000).has_value();
  EXPECT_TRUE(answered);
  net.drain();
  const int32_t lockId = numberOf(net.ask("<LOCK>", "<LOCKSTS>", 30000).value_or(""));
  EXPECT_GT(lockId, 0);
  EXPECT_EQ(net.ask("<UNLOCK>" + std::to_string(lockId), "<UNLOCKSTS>", 30000).value_or(""),
            "<UNLOCKSTS>0");
  EXPECT_TRUE(server->running());
}

class ClientsTest : public ServerTest {};

TEST_F(ClientsTest, AClientThatVanishesMidJobDoesNotBlockTheNextOne) {
  ASSERT_EQ(inst.simctl({"latency", "400"}), 0);
  const std::string jobFile = inst.root() + "/vanishing.xml";
  ASSERT_TRUE(fs::writeFileAtomic(jobFile, kReceiptJob));
  const pid_t vanishing = proc::startProgram(binPath("vok_demo_client"), {jobFile});
  ASSERT_GT(vanishing, 0);
  ASSERT_TRUE(waitForCommandFile(inst, 20000));
  ::kill(vanishing, SIGKILL);
  proc::waitProgram(vanishing, 5000);

  LocalClient next;
  next.setCore(server->coreWindow());
  const std::string job = inst.putJob("after.xml", kReceiptJob);
  const std::optional<win::LRESULT> id = next.copyData(VOK_STARTEXECUTE, job + '\0');
  ASSERT_TRUE(id && *id > 0);
  const std::optional<Notice> end = next.waitForMessage(VOK_END, 60000);
  ASSERT_TRUE(end);
  EXPECT_EQ(static_cast<win::LRESULT>(end->wp), *id);
  EXPECT_EQ(end->lp, 0);
  inst.simctl({"clear", "latency"});
}

TEST_F(ClientsTest, KilledMidJobTheServerStartsAgainCleanAndServes) {
  ASSERT_EQ(inst.simctl({"latency", "500"}), 0);
  LocalClient client;
  client.setCore(server->coreWindow());
  const std::string job = inst.putJob("killed.xml", kReceiptJob);
  ASSERT_TRUE(client.copyData(VOK_STARTEXECUTE, job + '\0').value_or(0) > 0);
  ASSERT_TRUE(waitForCommandFile(inst, 20000));
  server->kill();
  EXPECT_FALSE(commandFiles(inst).empty());  // what the killed job left
  ASSERT_EQ(inst.simctl({"clear", "latency"}), 0);

  ServerProcess again(inst);
  ASSERT_TRUE(again.start()) << again.errors();
  EXPECT_TRUE(commandFiles(inst).empty());
  // The killed run never closed its block: the new one has the same number.
  const std::vector<int> blocks = blockNumbers(inst);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0], blocks[1]);

  LocalClient next;
  next.setCore(again.coreWindow());
  const std::string second = inst.putJob("again.xml", kReceiptJob);
  const std::optional<win::LRESULT> id = next.copyData(VOK_STARTEXECUTE, second + '\0');
  ASSERT_TRUE(id && *id > 0);
  const std::optional<Notice> end = next.waitForMessage(VOK_END, 60000);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->lp, 0);
  EXPECT_EQ(again.terminate(), 0);
}

TEST_F(ClientsTest, ASecondInstanceSaysSoAndExitsWithZero) {
  std::string out;
  EXPECT_EQ(runProgram(binPath("vokserver"), {"--headless"}, 20000, &out), 0);
  EXPECT_NE(out.find("Non è possibile avviare più istanze di VOK-Manager Server."),
            std::string::npos)
      << out;
  LocalClient client;
  EXPECT_EQ(client.sendTo(server->checkWindow(), VOK_ALIVE, 0, 0).value_or(0), 1);
}

// A client's lock does not hold a stop signal up (the lock's exclusive job has no work to
// finish): the first SIGTERM ends the server, and the locking client hears END-APPSERVER.
TEST_F(ClientsTest, ASignalStopsTheServerWhileAClientHoldsTheLock) {
  LocalClient client;
  client.setCore(server->coreWindow());
  ASSERT_EQ(client.send(VOK_REGCLIENT, client.window(), 2).value_or(0), 1);
  const int32_t lockId = static_cast<int32_t>(client.copyData(VOK_LOCK, "").value_or(0));
  ASSERT_GT(lockId, 0);
  ::kill(server->pid(), SIGTERM);
  const std::optional<Notice> end = client.waitForCopyData(VOK_SERVEREVENT, 20000);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->text, "END-APPSERVER");
  EXPECT_EQ(server->wait(20000), 0);
  EXPECT_NE(readText(inst.logFile()).find("//END-BLOCK"), std::string::npos);
}

}  // namespace
}  // namespace vok::e2e
