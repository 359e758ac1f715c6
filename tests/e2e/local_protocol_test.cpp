// A local client drives the real server through window messages and copy-data.
#include <gtest/gtest.h>

#include <string>

#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "tests/e2e/e2e_test_support.h"

namespace vok::e2e {
namespace {

using namespace vok::core;

class LocalProtocolTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    client.setCore(server->coreWindow());
    ASSERT_NE(client.core(), 0u);
    ASSERT_NE(client.window(), 0u);
  }
  int32_t request(win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
    const std::optional<win::LRESULT> r = client.send(msg, wp, lp);
    EXPECT_TRUE(r.has_value()) << msg;
    return r ? static_cast<int32_t>(*r) : -99999;
  }
  int32_t copyData(uintptr_t dwData, const std::string& bytes) {
    const std::optional<win::LRESULT> r = client.copyData(dwData, bytes);
    EXPECT_TRUE(r.has_value()) << dwData;
    return r ? static_cast<int32_t>(*r) : -99999;
  }
  // The lock id padded with NULs to 32 bytes, as the client control sends it.
  static std::string lockText(int32_t id) {
    std::string s = std::to_string(id);
    s.resize(32, '\0');
    return s;
  }

  LocalClient client;
};

TEST_F(LocalProtocolTest, LockSessionCommandsDirectIoAndUnlock) {
  ASSERT_EQ(request(VOK_REGCLIENT, client.window(), 2), 1);
  const int32_t lockId = copyData(VOK_LOCK, "");
  ASSERT_GT(lockId, 0);
  EXPECT_EQ(copyData(VOK_LOCK, ""), 0);  // locked already
  EXPECT_EQ(request(VOK_OPENSESSION, 0, 0), 0);

  // Synchronous: the result, and the extra information before it returns.
  EXPECT_EQ(copyData(VOK_SENDCOMMAND, "WAIT;GETFISSTATUS"), 0);
  std::optional<Notice> info = client.waitForCopyData(VOK_EXTRAINFO, 10000);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->text.substr(0, 2), "41");

  // Asynchronous: a job id, then the extra information and ENDCOMMAND.
  const int32_t commandJob = copyData(VOK_SENDCOMMAND, "NOWAIT;GETFISSTATUS");
  ASSERT_GT(commandJob, 0);
  info = client.waitForCopyData(VOK_EXTRAINFO);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->text.substr(0, 2), "41");
  std::optional<Notice> end = client.waitForMessage(VOK_ENDCOMMAND);
  ASSERT_TRUE(end);
  EXPECT_EQ(static_cast<int32_t>(end->wp), commandJob);
  EXPECT_EQ(end->lp, 0);

  // Direct I/O: the box's answer comes as extra information with ENDDIRECT.
  const int32_t directJob = copyData(VOK_DIRECTIO, "PING");
  ASSERT_GT(directJob, 0);
  end = client.waitForMessage(VOK_ENDDIRECT);
  ASSERT_TRUE(end);
  EXPECT_EQ(static_cast<int32_t>(end->wp), directJob);
  EXPECT_EQ(end->lp, 0);

  EXPECT_EQ(request(VOK_CLOSESESSION, 0, 0), 0);
  EXPECT_EQ(copyData(VOK_UNLOCK, lockText(lockId + 1)), 1);  // another id: refused
  EXPECT_EQ(copyData(VOK_UNLOCK, lockText(lockId)), 0);
  EXPECT_EQ(copyData(VOK_UNLOCK, lockText(lockId)), 1);  // not locked any more
  EXPECT_EQ(request(VOK_UNREGCLIENT, client.window(), 2), 0);
}

TEST_F(LocalProtocolTest, JobRunsToItsEndAndLeavesItsResultFile) {
  const std::string job = inst.putJob("receipt.xml", kReceiptJob);
  const int32_t id = copyData(VOK_STARTEXECUTE, job + '\0');
  ASSERT_GT(id, 0);
  const std::optional<Notice> status = client.waitForMessage(VOK_SETJOBSTATUS);
  ASSERT_TRUE(status);
  EXPECT_EQ(static_cast<int32_t>(status->wp), id);
  EXPECT_EQ(status->lp, 3);
  const std::optional<Notice> end = client.waitForMessage(VOK_END);
  ASSERT_TRUE(end);
  EXPECT_EQ(static_cast<int32_t>(end->wp), id);
  EXPECT_EQ(end->lp, 0);
  const std::string out = readText(inst.resultFile(job));
  EXPECT_NE(out.find("1000"), std::string::npos) << out;
  EXPECT_FALSE(waitForFile(inst.ioRoot() + "/IN/" + job, true, 0));  // the job file is gone
  std::string roll;
  inst.simctl({"roll"}, &roll);
  EXPECT_NE(roll.find("ARTICOLO DI PROVA"), std::string::npos) << roll;
}

TEST_F(LocalProtocolTest, ARegisterThatStopsAnsweringAfterTheSaleFailsTheJob) {
  // The subtotal waits long enough for the register to stop answering once the sale is done.
  ASSERT_EQ(inst.simctl({"latency", "2000", "SubTotale"}), 0);
  const std::string job = inst.putJob("no-answer.xml", kReceiptJob);
  const int32_t id = copyData(VOK_STARTEXECUTE, job + '\0');
  ASSERT_GT(id, 0);
  const uint32_t start = clock::tickCount();
  while (readText(inst.logFile()).find(">> Ocx Method     : SubTotale") == std::string::npos) {
    ASSERT_LT(clock::ticksSince(start), 30000u) << "the subtotal never came";
    clock::sleepMs(10);
  }
  ASSERT_EQ(inst.simctl({"fault", "noanswer"}), 0);
  const std::optional<Notice> end = client.waitForMessage(VOK_END, 60000);
  ASSERT_TRUE(end);
  EXPECT_EQ(static_cast<int32_t>(end->wp), id);
  EXPECT_EQ(end->lp, 1001);
  const std::string out = readText(inst.resultFile(job));
  EXPECT_NE(out.find("1001"), std::string::npos) << out;
  EXPECT_EQ(out.find("File di scambio elaborato correttamente"), std::string::npos) << out;
  // The register is asked again, with the same arguments, as often as NumRetryCmd allows.
  const std::string log = readText(inst.logFile());
  size_t noAnswers = 0;
  for (size_t at = log.find(", Return Code: -1"); at != std::string::npos;
       at = log.find(", Return Code: -1", at + 1))
    ++noAnswers;
  EXPECT_GE(noAnswers, 3u) << log;
  inst.simctl({"clear"});
}

TEST_F(LocalProtocolTest, QuestionsAnsweredContinueAndAbort) {
  // Paper end: the job asks whether to go on (1011); the paper is put back and it goes on.
  ASSERT_EQ(inst.simctl({"fault", "paper"}), 0);
  const std::string first = inst.putJob("ask-continue.xml", kReceiptJob);
  const int32_t id = copyData(VOK_STARTEXECUTE, first + '\0');
  ASSERT_GT(id, 0);
  std::optional<Notice> question = client.waitForMessage(VOK_QRYCLIENT);
  ASSERT_TRUE(question);
  EXPECT_EQ(static_cast<int32_t>(question->wp), id);
  EXPECT_EQ(question->lp, 1011);
  ASSERT_EQ(inst.simctl({"clear", "paper"}), 0);
  EXPECT_EQ(request(VOK_SENDTOSERVER, static_cast<win::WPARAM>(id), 1), 0);
  std::optional<Notice> end = client.waitForMessage(VOK_END);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->lp, 0);

  // The same question answered ABORT: the job ends with the code.
  ASSERT_EQ(inst.simctl({"fault", "paper"}), 0);
  const std::string second = inst.putJob("ask-abort.xml", kReceiptJob);
  const int32_t id2 = copyData(VOK_STARTEXECUTE, second + '\0');
  question = client.waitForMessage(VOK_QRYCLIENT);
  ASSERT_TRUE(question);
  EXPECT_EQ(static_cast<int32_t>(question->wp), id2);
  EXPECT_EQ(request(VOK_SENDTOSERVER, static_cast<win::WPARAM>(id2), 0), 0);
  end = client.waitForMessage(VOK_END);
  ASSERT_TRUE(end);
  EXPECT_EQ(static_cast<int32_t>(end->wp), id2);
  EXPECT_EQ(end->lp, 1011);
  inst.simctl({"clear"});
}

TEST_F(LocalProtocolTest, FolderAnswersTimeoutAndTheCheckWindow) {
  ASSERT_TRUE(request(VOK_GETFOLDERIN, client.window(), 0) == 0);
  request(VOK_GETFOLDEROUT, client.window(), 0);
  request(VOK_GETDTDFILE, client.window(), 0);
  std::optional<Notice> in = client.waitForCopyData(VOK_GETFOLDERIN);
  std::optional<Notice> out = client.waitForCopyData(VOK_GETFOLDEROUT);
  std::optional<Notice> dtd = client.waitForCopyData(VOK_GETDTDFILE);
  ASSERT_TRUE(in && out && dtd);
  EXPECT_EQ(in->text, inst.ioRoot() + "/IN");
  EXPECT_EQ(out->text, inst.ioRoot() + "/OUT");
  EXPECT_EQ(dtd->text, inst.root() + "/VOKJob.dtd");
  // NumRetryCmd 2 of the installation, FiscalTimeout 6000.
  EXPECT_EQ(request(VOK_GETTIMEOUT, 0, 0), (2 << 16) | 6000);
  const win::HWND check = server->checkWindow();
  EXPECT_EQ(client.sendTo(check, VOK_GETSTATE, 0, 0).value_or(0), 34);
  EXPECT_EQ(client.sendTo(check, VOK_SERVERINFO, 0, 0).value_or(0), VOK_PRIVATE_BUILD);
  EXPECT_EQ(client.sendTo(check, VOK_ALIVE, 0, 0).value_or(0), 1);
}

TEST_F(LocalProtocolTest, PointerFormsAreRefusedFromAnotherProcess) {
  // The plain forms carry addresses, which mean nothing in another process.
  EXPECT_EQ(request(VOK_LOCK, 12345, 0), 0);
  EXPECT_EQ(request(VOK_STARTEXECUTE, 12345, 678), 0);
  EXPECT_EQ(request(VOK_SENDCOMMAND, 1, 678), 0);
  EXPECT_EQ(request(VOK_REGCLIENT, 12345, 1), 0);  // the network form
  EXPECT_EQ(request(VOK_TH_ENDTHREAD, 1, 0), 0);
  // The server still serves.
  EXPECT_GT(copyData(VOK_LOCK, ""), 0);
}

TEST_F(LocalProtocolTest, ShutdownRefusedWithAJobQueuedAcceptedWithout) {
  ASSERT_EQ(request(VOK_REGCLIENT, client.window(), 2), 1);
  const int32_t lockId = copyData(VOK_LOCK, "");
  ASSERT_GT(lockId, 0);
  EXPECT_EQ(request(VOK_SHUTDOWN, 0, 0), 0);  // the exclusive job is queued
  ASSERT_EQ(copyData(VOK_UNLOCK, lockText(lockId)), 0);
  EXPECT_EQ(request(VOK_SHUTDOWN, 0, 0), 1);
  const std::optional<Notice> end = client.waitForCopyData(VOK_SERVEREVENT);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->text, "END-APPSERVER");
  EXPECT_EQ(server->wait(20000), 0);
  const std::string log = readText(inst.logFile());
  EXPECT_NE(log.find(">>Client request to shutdown: FALSE"), std::string::npos);
  EXPECT_NE(log.find(">>Client request to shutdown: TRUE"), std::string::npos);
  EXPECT_NE(log.find("Close ThreadMaster Exit Code: 0"), std::string::npos);
  EXPECT_NE(log.find("//END-BLOCK"), std::string::npos);
}

}  // namespace
}  // namespace vok::e2e
