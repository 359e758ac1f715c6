// A network client drives the real server with datagrams over loopback UDP.
#include <gtest/gtest.h>

#include <string>

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "tests/e2e/e2e_test_support.h"

namespace vok::e2e {
namespace {

// Drives the server over UDP: each test sends tagged datagrams and matches replies by their tag. A
// request gets an immediate status, often a job id, while the job's outcome arrives later in a
// datagram of its own that repeats the id. Tests therefore keep the id from the first reply and
// compare it with the later one. The steps within a test build on each other, since locks,
// simulated faults and registrations stay in force until undone.
class NetworkProtocolTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    net = std::make_unique<NetClient>(inst.port());
  }
  using ServerTest::ask;
  // The using-declaration above is needed: this overload would otherwise hide the inherited
  // three-argument ask that it calls.
  std::string ask(const std::string& request, const std::string& replyPrefix) {
    return ask(*net, request, replyPrefix);
  }
  std::unique_ptr<NetClient> net;
};

TEST_F(NetworkProtocolTest, LockSessionCommandsDirectIoAndUnlock) {
  EXPECT_EQ(ask("<REGCLIENT>", "<REGSTS>"), "<REGSTS>1");
  const int32_t lockId = numberOf(ask("<LOCK>", "<LOCKSTS>"));
  ASSERT_GT(lockId, 0);
  // The lock is not re-entrant: even its holder gets 0, which is never a valid id here.
  EXPECT_EQ(ask("<LOCK>", "<LOCKSTS>"), "<LOCKSTS>0");
  EXPECT_EQ(ask("<OPENWORK>", "<OPENSTS>"), "<OPENSTS>0");

  // Synchronous (the network form takes the prefix in any case): extra information, result.
  net->send("<SENDCOMMAND>wait;GETFISSTATUS");
  std::optional<std::string> info = net->waitFor("<EXTRAINFO>");
  ASSERT_TRUE(info);
  // The tag "<EXTRAINFO>" is 11 characters long, so this reads the first two characters of the
  // payload.
  EXPECT_EQ(info->substr(11, 2), "41");
  EXPECT_EQ(net->waitFor("<COMMANDSTS>").value_or(""), "<COMMANDSTS>0");

  const int32_t commandJob = numberOf(ask("<SENDCOMMAND>NOWAIT;GETFISSTATUS", "<COMMANDSTS>"));
  ASSERT_GT(commandJob, 0);
  ASSERT_TRUE(net->waitFor("<EXTRAINFO>41"));
  // A timeout becomes an empty string, so it fails the comparison instead of dereferencing an
  // empty optional.
  EXPECT_EQ(pairOf(net->waitFor("<ENDCOMMAND>").value_or("")), std::make_pair(commandJob, 0));

  // A command without its prefix is refused.
  EXPECT_EQ(ask("<SENDCOMMAND>GETFISSTATUS", "<COMMANDSTS>"), "<COMMANDSTS>2005");

  const int32_t directJob = numberOf(ask("<DIRECTIO>PING", "<DIRECTIOSTS>"));
  ASSERT_GT(directJob, 0);
  EXPECT_EQ(pairOf(net->waitFor("<ENDDIRECT>").value_or("")), std::make_pair(directJob, 0));

  EXPECT_EQ(ask("<CLOSEWORK>", "<CLOSESTS>"), "<CLOSESTS>0");
  // The wrong id must leave the lock in place, or the correct unlock that follows would not return
  // 0.
  EXPECT_EQ(ask("<UNLOCK>" + std::to_string(lockId + 1), "<UNLOCKSTS>"), "<UNLOCKSTS>1");
  EXPECT_EQ(ask("<UNLOCK>" + std::to_string(lockId), "<UNLOCKSTS>"), "<UNLOCKSTS>0");
  net->send("<UNREGCLIENT>");
}

TEST_F(NetworkProtocolTest, JobWithQuestionsAnsweredContinueAndAbort) {
  const std::string job = inst.putJob("net-receipt.xml", kReceiptJob);
  const int32_t id = numberOf(ask("<FILE>" + job, "<START>"));
  ASSERT_GT(id, 0);
  EXPECT_EQ(pairOf(net->waitFor("<SETJOBSTATUS>").value_or("")), std::make_pair(id, 3));
  EXPECT_EQ(pairOf(net->waitFor("<END>").value_or("")), std::make_pair(id, 0));
  EXPECT_NE(readText(inst.resultFile(job)).find("1000"), std::string::npos);

  // The fault is set before the job is submitted, so that the job runs into it and has to ask.
  ASSERT_EQ(inst.simctl({"fault", "paper"}), 0);
  const int32_t asking =
      numberOf(ask("<FILE>" + inst.putJob("net-continue.xml", kReceiptJob), "<START>"));
  EXPECT_EQ(pairOf(net->waitFor("<QRYCLIENT>").value_or("")), std::make_pair(asking, 1011));
  // While it waits for its client the job cannot be removed.
  EXPECT_EQ(ask("<REMOVEJOB>" + std::to_string(asking), "<REMOVESTS>"), "<REMOVESTS>0");
  ASSERT_EQ(inst.simctl({"clear", "paper"}), 0);
  // The dash separates id and answer and is no minus sign: job 7 gives "<SENDSRV>7-1", where 1
  // continues and 0 aborts. The paper is restored first so the resumed job can finish.
  net->send("<SENDSRV>" + std::to_string(asking) + "-1");
  EXPECT_EQ(pairOf(net->waitFor("<END>").value_or("")), std::make_pair(asking, 0));

  ASSERT_EQ(inst.simctl({"fault", "paper"}), 0);
  const int32_t aborted =
      numberOf(ask("<FILE>" + inst.putJob("net-abort.xml", kReceiptJob), "<START>"));
  EXPECT_EQ(pairOf(net->waitFor("<QRYCLIENT>").value_or("")), std::make_pair(aborted, 1011));
  net->send("<SENDSRV>" + std::to_string(aborted) + "-0");
  // An aborted job ends with the code of its question, not with 0.
  EXPECT_EQ(pairOf(net->waitFor("<END>").value_or("")), std::make_pair(aborted, 1011));
  inst.simctl({"clear"});
}

TEST_F(NetworkProtocolTest, FoldersDtdTimeoutStatusAndServerInfo) {
  const std::string host = config::serverName();
  // Unescaped, this is \\host\VOKIN: a network client is given share names, where a local one gets
  // file system paths.
  EXPECT_EQ(ask("<GETIN>", "<FOLDERIN>"), "<FOLDERIN>\\\\" + host + "\\VOKIN");
  EXPECT_EQ(ask("<GETOUT>", "<FOLDEROUT>"), "<FOLDEROUT>\\\\" + host + "\\VOKOUT");
  EXPECT_EQ(ask("<GETDTD>", "<GETDTD>"), "<GETDTD>" + inst.root() + "/VOKJob.dtd");
  // Retries sit in the upper 16 bits and the timeout in the lower: 2 * 65536 + 6000 = 137072.
  EXPECT_EQ(ask("<GETTIMEOUT>", "<GETTIMEOUT>"), "<GETTIMEOUT>" + std::to_string((2 << 16) | 6000));
  EXPECT_EQ(ask("<CHECKSTATUS>", "<CHECKSTATUS>"), "<CHECKSTATUS>34");
  EXPECT_EQ(ask("<GETSERVERINFO>", "<GETSERVERINFO>"),
            "<GETSERVERINFO>" + std::to_string(VOK_PRIVATE_BUILD));
  EXPECT_EQ(ask("<CHECKFROMCLIENT>", "<CHECKFROMCLIENT>"), "<CHECKFROMCLIENT>1");
  EXPECT_EQ(ask("<REMOVEJOB>424242", "<REMOVESTS>"), "<REMOVESTS>1");  // not in the queue
}

TEST_F(NetworkProtocolTest, ShutdownRefusedWithAJobQueuedAcceptedWithout) {
  // Shutdown is refused to unregistered clients, so without this step the first refusal would not
  // prove anything about the queued lock.
  ask("<REGCLIENT>", "<REGSTS>");
  const int32_t lockId = numberOf(ask("<LOCK>", "<LOCKSTS>"));
  EXPECT_EQ(ask("<SHUTDOWN>", "<SHUTDOWN>"), "<SHUTDOWN>0");
  ASSERT_EQ(ask("<UNLOCK>" + std::to_string(lockId), "<UNLOCKSTS>"), "<UNLOCKSTS>0");
  EXPECT_EQ(ask("<SHUTDOWN>", "<SHUTDOWN>"), "<SHUTDOWN>1");
  EXPECT_TRUE(net->waitFor("<SERVEREVENT>END-APPSERVER"));
  EXPECT_EQ(server->wait(20000), 0);
}

TEST_F(NetworkProtocolTest, AClientsExitIsRefusedAndTheListenerGoesOn) {
  EXPECT_EQ(ask("<CHECKSTATUS>", "<CHECKSTATUS>"), "<CHECKSTATUS>34");
  net->send("<EXIT>");
  EXPECT_EQ(ask("<CHECKSTATUS>", "<CHECKSTATUS>"), "<CHECKSTATUS>34");
  NetClient other(inst.port());
  other.send("<EXIT>");
  // The reply also shows that the preceding <EXIT> has been dealt with, so the log can be read
  // now.
  EXPECT_EQ(other.ask("<CHECKSTATUS>", "<CHECKSTATUS>").value_or(""), "<CHECKSTATUS>34");
  const std::string log = readText(inst.logFile());
  // The port is compared as stored, in network byte order: on a little-endian machine port 5000
  // (0x1388) appears as 34835 (0x8813).
  EXPECT_NE(log.find("<EXIT> rifiutato: [IP],[Port] 127.0.0.1 , " +
                     std::to_string(other.address().sin_port)),
            std::string::npos);
}

}  // namespace
}  // namespace vok::e2e
