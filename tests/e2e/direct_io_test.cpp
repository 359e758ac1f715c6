// Direct input/output with the connection box, over the network, with two clients: each box
// answer ends the request it answers and reaches that request's client only.
#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "tests/e2e/e2e_test_support.h"

namespace vok::e2e {
namespace {

constexpr uint32_t kQuietMs = 1000;  // how long a client is watched for what it must not get
constexpr int kLockAttempts = 20;    // a lock is refused while a worker uses the register
constexpr uint32_t kLockRetryMs = 100;

class DirectIoTest : public ServerTest {
 protected:
  // The lock, asked again while the register is in use by a worker: its id, 0 when refused.
  int32_t lock(NetClient& client) {
    for (int i = 0; i < kLockAttempts; ++i) {
      if (const int32_t id = numberOf(ask(client, "<LOCK>", "<LOCKSTS>")); id != 0) return id;
      clock::sleepMs(kLockRetryMs);
    }
    return 0;
  }
  // The shutdown is accepted only from a registered client and with an empty job queue, which
  // ends the server.
  void expectShutdownAccepted(NetClient& client) {
    ASSERT_EQ(ask(client, "<REGCLIENT>", "<REGSTS>"), "<REGSTS>1");
    EXPECT_EQ(ask(client, "<SHUTDOWN>", "<SHUTDOWN>"), "<SHUTDOWN>1");
    EXPECT_EQ(server->wait(20000), 0);
  }

  NetClient a{inst.port()};
  NetClient b{inst.port()};
};

TEST_F(DirectIoTest, TheEndOfADirectIoReachesItsClientAndNotAJobWaitingBehindTheLock) {
  const int32_t lockId = numberOf(ask(a, "<LOCK>", "<LOCKSTS>"));
  ASSERT_GT(lockId, 0);
  const std::string job = inst.putJob("behind-lock.xml", kReceiptJob);
  const int32_t waiting = numberOf(ask(b, "<FILE>" + job, "<START>"));
  ASSERT_GT(waiting, 0);
  const int32_t direct = numberOf(ask(a, "<DIRECTIO>PING", "<DIRECTIOSTS>"));
  ASSERT_GT(direct, 0);

  // The box's answer comes to A, as extra information and then the end of A's request.
  EXPECT_EQ(a.waitFor("<EXTRAINFO>").value_or(""), "<EXTRAINFO>ACK PING");
  EXPECT_EQ(pairOf(a.waitFor("<ENDDIRECT>").value_or("")), std::make_pair(direct, 0));
  // B's job still waits behind the lock and is told nothing of A's request.
  EXPECT_FALSE(b.waitFor("<ENDDIRECT>", kQuietMs));
  EXPECT_FALSE(b.waitFor("<EXTRAINFO>", 0));
  EXPECT_FALSE(b.waitFor("<END>", 0));

  // After the unlock B's job runs, and its end reaches B.
  ASSERT_EQ(ask(a, "<UNLOCK>" + std::to_string(lockId), "<UNLOCKSTS>"), "<UNLOCKSTS>0");
  EXPECT_EQ(pairOf(b.waitFor("<END>").value_or("")), std::make_pair(waiting, 0));
  // Nothing is left in the queue.
  expectShutdownAccepted(a);
}

TEST_F(DirectIoTest, DirectIoWithoutALockLeavesNothingAndALocksOwnDirectIoKeepsTheLock) {
  // Three requests without a lock: nobody to tell; each answer removes its own record.
  for (int i = 0; i < 3; ++i) {
    ASSERT_GT(numberOf(ask(b, "<DIRECTIO>SENZA" + std::to_string(i), "<DIRECTIOSTS>")), 0);
  }
  const int32_t lockId = lock(a);
  ASSERT_GT(lockId, 0);
  const int32_t direct = numberOf(ask(a, "<DIRECTIO>PING", "<DIRECTIOSTS>"));
  ASSERT_GT(direct, 0);
  ASSERT_NE(direct, lockId);

  // The lock holder's request ends as itself, once; the lock stays.
  EXPECT_EQ(pairOf(a.waitFor("<ENDDIRECT>").value_or("")), std::make_pair(direct, 0));
  EXPECT_FALSE(a.waitFor("<ENDDIRECT>", kQuietMs));
  EXPECT_FALSE(b.waitFor("<ENDDIRECT>", 0));
  EXPECT_EQ(ask(b, "<LOCK>", "<LOCKSTS>"), "<LOCKSTS>0");
  ASSERT_EQ(ask(b, "<REGCLIENT>", "<REGSTS>"), "<REGSTS>1");
  EXPECT_EQ(ask(b, "<SHUTDOWN>", "<SHUTDOWN>"), "<SHUTDOWN>0");  // the lock's record

  ASSERT_EQ(ask(a, "<UNLOCK>" + std::to_string(lockId), "<UNLOCKSTS>"), "<UNLOCKSTS>0");
  expectShutdownAccepted(a);
}

}  // namespace
}  // namespace vok::e2e
