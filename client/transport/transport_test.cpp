// The transport's parts alone: the receive thread's keyword table, the share paths, the
// pending list, the client log and the socket exchange against a loopback peer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "client/testing/fake_server.h"
#include "client/transport/client_log.h"
#include "client/transport/datagram_socket.h"
#include "client/transport/incoming_datagram.h"
#include "client/transport/pending_list.h"
#include "client/transport/requests.h"
#include "client/transport/share_mount.h"
#include "lib/settings/config.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace vok::client {
namespace {

// Splits raw datagrams into keyword and argument, checking whether each parses before looking at
// its parts.
TEST(IncomingDatagram, KeywordsAndArguments) {
  struct Case {
    std::string bytes;
    bool parsed;
    std::string keyword;
    std::string argument;
  };
  // The odd rows fix the edges: without '>' nothing is parsed, an empty keyword is still a
  // datagram, and the argument stops at a NUL byte (13 bytes in, "5" out). The first byte is
  // skipped whatever it is, so "xFOLDERIN>" reads as FOLDERIN.
  const Case cases[] = {
      {"<END>12-0", true, "END", "12-0"},
      {"<EXTRAINFO>", true, "EXTRAINFO", ""},
      {"<KEYEVENT>3", true, "KEYEVENT", "3"},
      {"no bracket", false, "", ""},
      {"<>x", true, "", "x"},
      {std::string("<START>5\0junk", 13), true, "START", "5"},
      {"xFOLDERIN>\\\\SRV\\VOKIN", true, "FOLDERIN", "\\\\SRV\\VOKIN"},
  };
  for (const Case& c : cases) {
    const std::optional<Datagram> d = splitDatagram(c.bytes.data(), c.bytes.size());
    ASSERT_EQ(d.has_value(), c.parsed) << c.bytes;
    if (!d) continue;
    EXPECT_EQ(d->keyword, c.keyword);
    EXPECT_EQ(d->argument, c.argument);
  }
}

// Checks what kind each keyword has and which window message goes with it; the kinds that carry no
// message are expected to hold 0.
TEST(IncomingDatagram, TableRows) {
  struct Case {
    std::string keyword;
    std::optional<Incoming> kind;
    win::UINT message;
  };
  // An ignored keyword still has a table row, while an unknown one has none. "end" beside "END"
  // shows that letter case counts, and the 32 letters stand for an overlong word.
  const Case cases[] = {
      {"EXIT", Incoming::Exit, 0},
      {"END", Incoming::Notice, core::VOK_END},
      {"QRYCLIENT", Incoming::Notice, core::VOK_QRYCLIENT},
      {"ENDCOMMAND", Incoming::Notice, core::VOK_ENDCOMMAND},
      {"ENDDIRECT", Incoming::Notice, core::VOK_ENDDIRECT},
      {"KEYEVENT", Incoming::Event, core::VOK_KEYEVENT},
      {"BADGEEVENT", Incoming::Event, core::VOK_BADGEEVENT},
      {"BARCODEEVENT", Incoming::Event, core::VOK_BARCODEEVENT},
      {"KBDEVENT", Incoming::Event, core::VOK_KBDEVENT},
      {"EXTRAINFO", Incoming::ExtraInfo, 0},
      {"LOCKSTS", Incoming::Reply, 0},
      {"SHUTDOWN", Incoming::Reply, 0},
      {"SETJOBSTATUS", Incoming::Ignored, 0},
      {"END_RT_COMMAND", Incoming::Ignored, 0},
      {"end", std::nullopt, 0},
      {"NOSUCHWORD", std::nullopt, 0},
      {std::string(32, 'A'), std::nullopt, 0},
  };
  for (const Case& c : cases) {
    const IncomingEntry* e = lookupIncoming(c.keyword);
    // Stops the test on a mismatch, so the entry and the expected kind below are read only when
    // both are there.
    ASSERT_EQ(e != nullptr, c.kind.has_value()) << c.keyword;
    if (!e) continue;
    EXPECT_EQ(e->kind, *c.kind) << c.keyword;
    EXPECT_EQ(e->message, c.message) << c.keyword;
  }
}

// The first '-' separates the two numbers and a second one is a sign: "12--5" gives 12 and -5. A
// missing number reads as 0.
TEST(IncomingDatagram, NumberPairs) {
  EXPECT_EQ(splitPair("12-1004").a, 12);
  EXPECT_EQ(splitPair("12-1004").b, 1004);
  EXPECT_EQ(splitPair("7").a, 7);
  EXPECT_EQ(splitPair("7").b, 0);
  EXPECT_EQ(splitPair("12--5").b, -5);
  EXPECT_EQ(splitPair("").a, 0);
}

// The mount folder replaces the host, whichever separator the path uses, and a '/' at the end of
// the setting is not doubled. A path without two leading separators comes back unchanged, as does
// an empty one.
TEST(ShareMount, NetworkPathsMapBelowTheMount) {
  EXPECT_EQ(localPathOfShare("\\\\SRV\\VOKIN", ""), "/mnt/SRV/VOKIN");
  EXPECT_EQ(localPathOfShare("\\\\SRV\\VOKOUT\\sub", "/media/vok/"), "/media/vok/VOKOUT/sub");
  EXPECT_EQ(localPathOfShare("//SRV/VOKIN", "/m"), "/m/VOKIN");
  EXPECT_EQ(localPathOfShare("/srv/io/IN", "/m"), "/srv/io/IN");
  EXPECT_EQ(localPathOfShare("", "/m"), "");
}

TEST(PendingList, FirstEntryWinsAndQuestionsKeepTheirCode) {
  PendingList list;
  // The two owners are made-up addresses used only to tell entries apart; the test never reads
  // through them.
  auto* a = reinterpret_cast<ModuleClient*>(0x10);
  auto* b = reinterpret_cast<ModuleClient*>(0x20);
  list.add(12, a);
  list.add(13, b);
  list.add(14, a);
  EXPECT_EQ(list.status(12), kPendingWaiting);
  // Number 99 was never added, and it reads as waiting just like a known number.
  EXPECT_EQ(list.status(99), kPendingWaiting);
  // Marking a question returns the entry but leaves it in the list, which is why its status can
  // still be read below.
  const std::optional<PendingEntry> q = list.markQuestion(13, 1004);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->owner, b);
  EXPECT_EQ(list.status(13), kPendingQuestion);
  EXPECT_EQ(list.take(12)->owner, a);
  EXPECT_FALSE(list.take(12));
  // Of the two entries of a, 12 is already taken, so only 14 is left to hand over. The entry 13 of
  // b then remains as the single one.
  EXPECT_EQ(list.takeAllOf(a), std::vector<int32_t>{14});
  EXPECT_EQ(list.size(), 1u);
}

TEST(ClientLog, LinesAndTheSizeLimit) {
  testing::ClientEnvironment env;
  {
    // The inner block destroys the log before the file is read back.
    ClientLog log;
    ASSERT_TRUE(log.open());
    log.writef("--> ExecuteLocalCommand() --> return %d", -5019);
  }
  const std::string text = env.readLog();
  // The positions checked next need a line at least this long.
  ASSERT_GE(text.size(), 12u);
  EXPECT_EQ(text.substr(2, 1), ":");
  EXPECT_EQ(text.substr(5, 1), ".");
  EXPECT_NE(text.find(" , --> ExecuteLocalCommand() --> return -5019\r\n"), std::string::npos);

  // With a limit of 0 KB the line written above is already too much, so opening must fail.
  config::setClientLogSizeKb(0);  // the file is now larger than the limit
  ClientLog refused;
  EXPECT_FALSE(refused.open());
  config::setClientLogFile("");
  EXPECT_FALSE(refused.open());
}

// Held lines reach the file together at writeHeld, in their order; another thread's lines and
// the lines after writeHeld are written at once; what a hold still has is written at its end.
TEST(ClientLog, HeldLinesAreWrittenTogetherBeforeTheRequestLeaves) {
  testing::ClientEnvironment env;
  ClientLog log;
  ASSERT_TRUE(log.open());
  {
    ClientLog::Hold hold(log);
    log.write("first");
    {
      ClientLog::Hold inner(log);  // gathers nothing of its own
      log.writef("second %d", 2);
    }
    EXPECT_EQ(env.readLog().find("first"), std::string::npos);
    std::thread([&log] { log.write("other thread"); }).join();
    EXPECT_NE(env.readLog().find("other thread"), std::string::npos);
    EXPECT_EQ(env.readLog().find("second"), std::string::npos);
    log.writeHeld();
    log.write("after");
    const std::string text = env.readLog();
    const size_t first = text.find(" , first\r\n"), second = text.find(" , second 2\r\n");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(text.find("other thread"), first);
    EXPECT_LT(first, second);
    EXPECT_GT(text.find(" , after\r\n"), second);
  }
  {
    ClientLog::Hold hold(log);
    log.write("at the end");
    EXPECT_EQ(env.readLog().find("at the end"), std::string::npos);
  }
  EXPECT_NE(env.readLog().find(" , at the end\r\n"), std::string::npos);
}

// Runs a real socket against a loopback server. The server is declared first, so its port is known
// in SetUp and it outlives the socket at the end.
class SocketExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(socket_.create());
    socket_.setServer("127.0.0.1", server_.port());
    // Returning false ends the receiving. Other datagrams are offered as replies by keyword, and
    // those that do not parse are dropped.
    ASSERT_TRUE(socket_.startReceiving([this](const char* b, size_t n) {
      const std::optional<Datagram> d = splitDatagram(b, n);
      if (d && d->keyword == "EXIT") return false;
      if (d) socket_.deliverReply(d->keyword, d->argument);
      return true;
    }));
  }
  testing::FakeNetworkServer server_;
  DatagramSocket socket_;
};

// The wait may last 5000 ms; finishing below 2000 shows that the reply itself ended it.
TEST_F(SocketExchange, ReplyEndsTheWaitAtOnce) {
  std::string reply;
  const uint32_t start = clock::tickCount();
  EXPECT_EQ(socket_.exchange("<LOCK>", "LOCKSTS", 5000, &reply), 0);
  EXPECT_EQ(reply, "77");
  EXPECT_LT(clock::ticksSince(start), 2000u);
}

TEST_F(SocketExchange, LateReplyDoesNotAnswerTheNextRequest) {
  // The answer comes after 400 ms but the request waits only 150, so it times out with its answer
  // still on the way.
  server_.script().replyDelayMs = 400;
  std::string reply;
  EXPECT_EQ(socket_.exchange("<LOCK>", "LOCKSTS", 150, &reply), kWsaTimedOut);
  EXPECT_EQ(socket_.lastError(), kWsaTimedOut);
  server_.script().replyDelayMs = 0;
  // The LOCKSTS of the first request lands while this one waits for CHECKSTATUS.
  EXPECT_EQ(socket_.exchange("<CHECKSTATUS>", "CHECKSTATUS", 3000, &reply), 0);
  EXPECT_EQ(reply, "34");
}

// A second sender answers with 999 while the real answer is held back for 300 ms. If the sender
// were not checked, 999 would arrive first and be returned in place of 77.
TEST_F(SocketExchange, DatagramsFromAnotherSenderAreNotRead) {
  std::thread stranger([this] {
    // Waiting for the request makes sure the foreign reply falls inside the exchange and not
    // before it.
    server_.waitFor("<LOCK>");
    server_.notify("<LOCKSTS>999", true);
  });
  server_.script().replyDelayMs = 300;
  std::string reply;
  EXPECT_EQ(socket_.exchange("<LOCK>", "LOCKSTS", 3000, &reply), 0);
  stranger.join();
  EXPECT_EQ(reply, "77");
}

// Closing must return although the receive is blocked with no datagram coming, and a later
// exchange must report an error.
TEST_F(SocketExchange, CloseEndsTheBlockedReceive) {
  const uint32_t start = clock::tickCount();
  socket_.close();
  EXPECT_FALSE(socket_.valid());
  EXPECT_LT(clock::ticksSince(start), 2000u);
  EXPECT_NE(socket_.exchange("<LOCK>", "LOCKSTS", 100, nullptr), 0);
}

TEST(WinsockErrors, KnownAndUnknown) {
  EXPECT_EQ(winsockError(ECONNREFUSED), 10061);
  EXPECT_EQ(winsockError(EMSGSIZE), 10040);
  EXPECT_EQ(winsockError(ETIMEDOUT), kWsaTimedOut);
  // An errno without a mapping of its own gives 10107.
  EXPECT_EQ(winsockError(12345), 10107);
}

}  // namespace
}  // namespace vok::client
