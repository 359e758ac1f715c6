#include "server/core/protocol/datagram_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>
#include <optional>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "lib/settings/config.h"
#include "lib/wire/job_outcome.h"
#include "lib/wire/messages.h"
#include "lib/wire/tokens.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "platform/window_testing.h"
#include "server/base/log/log_capture.h"

namespace vok::protocol {
namespace {

using namespace vok::win;
namespace wt = vok::win::testing;

// What the fake core window received.
struct Received {
  // The fields hold copies: the record and the text behind a sent message belong to the listener
  // and may be gone once the window procedure has returned.
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  jobs::ClientRecord client;  // the record wParam pointed to, for the record forms
  std::string text;           // the text lParam pointed to
};

// Shared by the core window's thread, which adds, and the test's thread, which takes, hence the
// lock around each access.
class Recorder {
 public:
  void add(Received r) {
    std::lock_guard g(lock_);
    log_.push_back(std::move(r));
  }
  std::vector<Received> take() {
    std::lock_guard g(lock_);
    // Hands the messages over and leaves the log empty, so each check sees only what came since
    // the last one.
    return std::exchange(log_, {});
  }
  size_t size() {
    std::lock_guard g(lock_);
    return log_.size();
  }

 private:
  std::mutex lock_;
  std::vector<Received> log_;
};

// A loopback client that sends requests and reads the replies.
class Client {
 public:
  // from: the loopback address the client sends from (network order).
  explicit Client(const ServerSocket& server, in_addr_t from = htonl(INADDR_LOOPBACK)) {
    // Left unconnected, so each send names the server's address itself.
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    // The port stays 0, so the system picks a free one; getsockname then tells which, and tests
    // compare it with the sender in the records.
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = from;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof self_;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&self_), &len);
    to_ = server.boundAddress();
    if (to_.sin_addr.s_addr == htonl(INADDR_ANY)) to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ~Client() { ::close(fd_); }
  void send(const std::string& text) const {
    ::sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
  }
  // The next reply, "" when none comes within timeoutMs.
  std::string receive(int timeoutMs = 3000) const {
    // A timeval wants seconds and microseconds: 300 ms becomes 0 s and 300000 µs.
    timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[1024];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    // A timeout gives -1 and so the empty string; an empty datagram would look the same.
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }
  std::string ask(const std::string& text) const {
    send(text);
    return receive();
  }
  const sockaddr_in& self() const { return self_; }

 private:
  int fd_;
  sockaddr_in self_{};
  sockaddr_in to_{};
};

class ListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system choose, so runs side by side do not compete for a fixed port.
    socket_.setPort(0);
    ASSERT_TRUE(socket_.start());
    names_.setServerName("vokhost");
    names_.setDtdPath("/opt/vok/VOKJob.dtd");
    ASSERT_NE(core_.hwnd(), 0u);
    ASSERT_NE(check_.hwnd(), 0u);
    // No pause and no restriction on clients by default; tests that are about either set their
    // own.
    targets_ = {core_.hwnd(), check_.hwnd(), &names_, 0, AllowedClients{}};
  }
  void TearDown() override {
    // The stopped socket makes the loop leave, and the listener's destructor then joins the
    // thread. The listener only refers to socket_ and names_, so it must go before them.
    socket_.stop();
    listener_.reset();
  }
  void startListener(uint32_t pauseMs = 0) {
    // The listener copies the targets when it is built, so changes to targets_ must come before
    // this call.
    targets_.pauseMs = pauseMs;
    listener_ = std::make_unique<DatagramListener>(socket_, targets_);
    ASSERT_TRUE(listener_->start());
  }

  LRESULT coreProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == core::VOK_TH_NETREQUEST) {
      // The request runs for the record it came with.
      const auto* request = reinterpret_cast<const NetworkRequest*>(l);
      const auto runIt = [&] {
        sender_ = *reinterpret_cast<const jobs::ClientRecord*>(w);
        const LRESULT answer = coreProc(h, request->msg, request->wp, request->lp);
        sender_.reset();
        return answer;
      };
      // Handed over by the listener: the core answers the client.
      return request->handOff != nullptr ? request->handOff->serve(runIt) : runIt();
    }
    Received r{m, w, l, sender_.value_or(jobs::ClientRecord{}), {}};
    switch (m) {
      case core::VOK_STARTEXECUTE:
        r.client = *reinterpret_cast<const jobs::ClientRecord*>(w);
        r.text = reinterpret_cast<const char*>(l);
        recorder_.add(r);
        return 4711;
      case core::VOK_LOCK:
      case core::VOK_UNLOCK: {
        // Posted: the record belongs to the core window now.
        std::unique_ptr<jobs::ClientRecord> owned(reinterpret_cast<jobs::ClientRecord*>(w));
        r.client = *owned;
        recorder_.add(r);
        return 0;
      }
      case core::VOK_REGCLIENT:
      case core::VOK_UNREGCLIENT:
        r.client = *reinterpret_cast<const jobs::ClientRecord*>(w);
        recorder_.add(r);
        return 1;
      case core::VOK_DIRECTIO:
        r.client = *reinterpret_cast<const jobs::ClientRecord*>(w);
        [[fallthrough]];
      case core::VOK_SENDCOMMAND:
        r.text = reinterpret_cast<const char*>(l);
        recorder_.add(r);
        if (m == core::VOK_DIRECTIO) return 88;
        return commandResult(r.text);
      case core::VOK_JOBOUTCOME:
        recorder_.add(r);
        return packJobOutcome({kOutcomeEnded, static_cast<int32_t>(w) == 4711 ? 1004 : 0});
      case core::VOK_SENDTOSERVER:
      case core::VOK_OPENSESSION:
      case core::VOK_CLOSESESSION:
      case core::VOK_REMOVEJOB:
      case core::VOK_GETTIMEOUT:
        recorder_.add(r);
        return m == core::VOK_GETTIMEOUT ? (2 << 16 | 6000) : m == core::VOK_REMOVEJOB ? 0 : 7;
      case core::VOK_SHUTDOWN:
        r.client = *reinterpret_cast<const jobs::ClientRecord*>(w);
        recorder_.add(r);
        return m == core::VOK_GETTIMEOUT ? (2 << 16 | 6000) : m == core::VOK_REMOVEJOB ? 0 : 7;
      default:
        return DefWindowProc(h, m, w, l);
    }
  }
  // A command "SLOW;n" takes a few milliseconds and answers n; "HOLD;n" waits until release()
  // and answers n; any other answers 1005.
  LRESULT commandResult(const std::string& line) {
    const std::string kind = line.substr(0, 5);
    if (kind != "SLOW;" && kind != "HOLD;") return 1005;
    if (kind == "SLOW;") clock::sleepMs(3);
    if (kind == "HOLD;") {
      std::unique_lock hold(holdLock_);
      holdChanged_.wait_for(hold, std::chrono::seconds(10), [&] { return released_; });
    }
    return std::stol(line.substr(5));
  }
  void release() {
    {
      std::lock_guard hold(holdLock_);
      released_ = true;
    }
    holdChanged_.notify_all();
  }
  static LRESULT checkProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == core::VOK_GETSTATE) return 34;
    if (m == core::VOK_SERVERINFO) return 182;
    return DefWindowProc(h, m, w, l);
  }

  wt::RuntimeDir runtime_;
  Recorder recorder_;
  std::mutex holdLock_;
  std::condition_variable holdChanged_;
  bool released_ = false;
  std::optional<jobs::ClientRecord> sender_;  // the record of a VOK_TH_NETREQUEST being run
  // The order of the members matters: the window threads take the class names, so the classes come
  // first, and on destruction the windows go before the classes and the recorder they use.
  wt::ScopedClass coreClass_{
      [this](HWND h, UINT m, WPARAM w, LPARAM l) { return coreProc(h, m, w, l); }};
  wt::ScopedClass checkClass_{checkProc};
  wt::WindowThread core_{coreClass_.name()};
  wt::WindowThread check_{checkClass_.name()};
  ServerSocket socket_;
  ServerNames names_;
  ListenerTargets targets_;
  std::unique_ptr<DatagramListener> listener_;
};

// Compares port and address as they stand, both in network order, and also checks the two fixed
// fields of a network client's record.
bool sameAddress(const jobs::ClientRecord& r, const sockaddr_in& a) {
  return r.mode == jobs::kModeNetwork && r.window == 0 && r.address.sin_port == a.sin_port &&
         r.address.sin_addr.s_addr == a.sin_addr.s_addr;
}

TEST_F(ListenerTest, EachRequestReachesTheCoreAndIsAnswered) {
  startListener();
  Client c(socket_);
  struct Case {
    std::string request;
    std::string reply;  // "" when the request has none
    UINT msg;           // 0 when the core window is not asked
  };
  const Case cases[] = {
      {"<GETIN>", "<FOLDERIN>\\\\vokhost\\VOKIN", 0},
      {"<GETOUT>", "<FOLDEROUT>\\\\vokhost\\VOKOUT", 0},
      {"<GETDTD>", "<GETDTD>/opt/vok/VOKJob.dtd", 0},
      {"<REGCLIENT>", "<REGSTS>1", core::VOK_REGCLIENT},
      {"<OPENWORK>", "<OPENSTS>7", core::VOK_OPENSESSION},
      {"<SENDCOMMAND>wait;GETFISSTATUS", "<COMMANDSTS>1005", core::VOK_SENDCOMMAND},
      {"<SENDCOMMAND>NOWAIT;OPENDRAWER;1", "<COMMANDSTS>1005", core::VOK_SENDCOMMAND},
      {"<SENDCOMMAND>GETFISSTATUS", "<COMMANDSTS>2005", 0},
      {"<DIRECTIO>ESC1234", "<DIRECTIOSTS>88", core::VOK_DIRECTIO},
      {"<REMOVEJOB>99", "<REMOVESTS>0", core::VOK_REMOVEJOB},
      {"<CLOSEWORK>", "<CLOSESTS>7", core::VOK_CLOSESESSION},
      {"<CHECKSTATUS>", "<CHECKSTATUS>34", 0},
      {"<GETTIMEOUT>", "<GETTIMEOUT>137072", core::VOK_GETTIMEOUT},
      {"<GETSERVERINFO>", "<GETSERVERINFO>182", 0},
      {"<CHECKFROMCLIENT>", "<CHECKFROMCLIENT>1", 0},
      {"<SHUTDOWN>", "<SHUTDOWN>7", core::VOK_SHUTDOWN},
      {"<JOBOUTCOME>4711", "<JOBOUTCOME>4711-4-1004", core::VOK_JOBOUTCOME},
      {"<JOBOUTCOME>12", "<JOBOUTCOME>12-4-0", core::VOK_JOBOUTCOME},
      {"<GETREFUSED>", tokenNumber(token::kGetRefused, refusedCountAnswer()), 0},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(c.ask(k.request), k.reply) << k.request;
    const std::vector<Received> got = recorder_.take();
    if (k.msg == 0) {
      EXPECT_TRUE(got.empty()) << k.request;
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << k.request;
    EXPECT_EQ(got[0].msg, k.msg) << k.request;
    if (k.msg == core::VOK_REGCLIENT) {
      EXPECT_EQ(got[0].lp, 1);
      EXPECT_TRUE(sameAddress(got[0].client, c.self()));
    }
    if (k.msg == core::VOK_REMOVEJOB) {
      EXPECT_EQ(got[0].wp, 99u);
    }
    if (k.msg == core::VOK_JOBOUTCOME) {
      EXPECT_EQ(got[0].wp, static_cast<WPARAM>(std::stoul(k.request.substr(12))));
    }
    if (k.request.find("wait;") != std::string::npos) {
      EXPECT_EQ(got[0].wp, 1u);
      EXPECT_EQ(got[0].text, "GETFISSTATUS");
    }
    if (k.request.find("NOWAIT;") != std::string::npos) {
      EXPECT_EQ(got[0].wp, 0u);
      EXPECT_EQ(got[0].text, "OPENDRAWER;1");
    }
    if (k.msg == core::VOK_DIRECTIO) {
      EXPECT_EQ(got[0].text, "ESC1234");
    }
    // The requests whose sender the core window checks carry the sender.
    if (k.msg == core::VOK_DIRECTIO || k.msg == core::VOK_SHUTDOWN ||
        k.msg == core::VOK_OPENSESSION || k.msg == core::VOK_CLOSESESSION ||
        k.msg == core::VOK_SENDCOMMAND || k.msg == core::VOK_REMOVEJOB) {
      EXPECT_TRUE(sameAddress(got[0].client, c.self())) << k.request;
    }
  }
}

TEST_F(ListenerTest, RequestsWithoutReplyReachTheCore) {
  startListener();
  Client c(socket_);
  c.send("<FILE>vm-ticket.xml");
  c.send("<SENDSRV>1234-0");
  c.send("<LOCK>");
  c.send("<UNLOCK>00017");
  c.send("<UNREGCLIENT>");
  c.send("<CHECKCONN>");
  ASSERT_TRUE(wt::pumpUntil([&] { return recorder_.size() >= 5; }));
  std::vector<Received> got = recorder_.take();
  ASSERT_EQ(got.size(), 5u);
  // Sent requests run before posted ones on the core thread: look each one up.
  auto find = [&](UINT msg) -> const Received& {
    for (const Received& r : got) {
      if (r.msg == msg) return r;
    }
    ADD_FAILURE() << "no message " << msg;
    return got.front();
  };
  EXPECT_EQ(find(core::VOK_STARTEXECUTE).text, "vm-ticket.xml");
  EXPECT_TRUE(sameAddress(find(core::VOK_STARTEXECUTE).client, c.self()));
  EXPECT_EQ(find(core::VOK_SENDTOSERVER).wp, 1234u);
  EXPECT_EQ(find(core::VOK_SENDTOSERVER).lp, 0);
  EXPECT_TRUE(sameAddress(find(core::VOK_SENDTOSERVER).client, c.self()));
  EXPECT_EQ(find(core::VOK_LOCK).lp, 0);
  EXPECT_TRUE(sameAddress(find(core::VOK_LOCK).client, c.self()));
  EXPECT_EQ(find(core::VOK_UNLOCK).lp, 17);
  EXPECT_TRUE(sameAddress(find(core::VOK_UNREGCLIENT).client, c.self()));
  EXPECT_EQ(c.receive(300), "");  // none of them is answered by the listener
}

// Requests sent one after the other without waiting are answered in their order, whichever
// thread answers them: the core (handed over), the listener itself, the check window, or the
// core through a sent message; a slow command is not overtaken.
TEST_F(ListenerTest, ManyRequestsFromOneClientAreAnsweredInOrder) {
  startListener();
  Client c(socket_);
  std::vector<std::string> expected;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(100 + i);
    switch (i % 5) {
      case 0:
        c.send("<SENDCOMMAND>WAIT;SLOW;" + n);
        expected.push_back("<COMMANDSTS>" + n);
        break;
      case 1:
        c.send("<GETIN>");
        expected.push_back("<FOLDERIN>\\\\vokhost\\VOKIN");
        break;
      case 2:
        c.send("<SENDCOMMAND>NOWAIT;SLOW;" + n);
        expected.push_back("<COMMANDSTS>" + n);
        break;
      case 3:
        c.send("<CHECKSTATUS>");
        expected.push_back("<CHECKSTATUS>34");
        break;
      case 4:
        c.send("<SENDCOMMAND>WAIT;SLOW;" + n);
        c.send("<GETTIMEOUT>");
        expected.push_back("<COMMANDSTS>" + n);
        expected.push_back("<GETTIMEOUT>137072");
        break;
    }
  }
  std::vector<std::string> got;
  for (size_t i = 0; i < expected.size(); ++i) got.push_back(c.receive());
  EXPECT_EQ(got, expected);
  EXPECT_EQ(c.receive(200), "");
}

// While the core runs a request, the listener holds no other one: a flood waits in the socket
// (whose buffer the system bounds), not in the server's memory, and is served afterwards.
TEST_F(ListenerTest, AFloodWaitsInTheSocketWhileTheCoreIsBusy) {
  startListener();
  Client c(socket_);
  c.send("<SENDCOMMAND>WAIT;HOLD;7");
  ASSERT_TRUE(wt::pumpUntil([&] { return recorder_.size() == 1; }));
  constexpr int kFlood = 200;
  for (int i = 0; i < kFlood; ++i) c.send("<SENDCOMMAND>WAIT;SLOW;" + std::to_string(i));
  clock::sleepMs(100);
  // The listener read one request more (it waits to hand it over) and left the others.
  EXPECT_LE(listener_->received(), 2u);
  EXPECT_EQ(recorder_.size(), 1u);
  release();
  EXPECT_EQ(c.receive(), "<COMMANDSTS>7");
  // What the socket kept is answered in order.
  int next = 0;
  for (std::string r = c.receive(); !r.empty(); r = c.receive(500)) {
    ASSERT_EQ(r.rfind("<COMMANDSTS>", 0), 0u) << r;
    const int n = std::stoi(r.substr(12));
    EXPECT_GE(n, next);
    next = n + 1;
  }
  EXPECT_GT(next, 0);
}

// A listener ended while the core still runs the request handed over lets go of it only after
// the core has answered it.
TEST_F(ListenerTest, EndingWaitsForTheCoreToAnswerTheRequestHandedOver) {
  startListener();
  Client c(socket_);
  c.send("<SENDCOMMAND>WAIT;HOLD;9");
  ASSERT_TRUE(wt::pumpUntil([&] { return recorder_.size() == 1; }));
  std::thread releaser([&] {
    clock::sleepMs(200);
    release();
  });
  const uint32_t start = clock::tickCount();
  listener_.reset();
  EXPECT_GE(clock::ticksSince(start), 150u);
  releaser.join();
  EXPECT_EQ(c.receive(), "<COMMANDSTS>9");
}

TEST_F(ListenerTest, OnlyTheServersOwnSocketEndsTheListenerWithExit) {
  log::testing::LogCapture captured;
  startListener();
  Client c(socket_);
  c.send("<EXIT>");
  // The loop takes datagrams in order, so this answer proves that the EXIT before it was read and
  // did not end the loop.
  EXPECT_EQ(c.ask("<CHECKSTATUS>"), "<CHECKSTATUS>34");  // a client's EXIT is refused
  EXPECT_TRUE(listener_->running());
  EXPECT_TRUE(captured.has("<EXIT> rifiutato: [IP],[Port] 127.0.0.1 , " +
                           std::to_string(c.self().sin_port)));
  // The same datagram from the server's socket itself ends the listener.
  sockaddr_in self = socket_.boundAddress();
  if (self.sin_addr.s_addr == htonl(INADDR_ANY)) self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_TRUE(socket_.sentByItself(self));
  socket_.sendOnce("<EXIT>", self);
  ASSERT_TRUE(wt::pumpUntil([&] { return !listener_->running(); }));
  // The socket is still open but nobody reads it any more, so the request waits out the client's
  // timeout.
  EXPECT_EQ(c.ask("<CHECKSTATUS>"), "");
}

// Sends broken and random requests faster than they may be handled, then checks that the listener
// still serves a proper one.
TEST_F(ListenerTest, FloodOfMalformedDatagramsThenStillAnswers) {
  startListener();
  Client c(socket_);
  // A fixed seed gives the same flood on each run, so a failure can be repeated.
  std::mt19937 rng(99);
  const std::string keywords[] = {
      "<FILE>",  "<SENDSRV>", "<UNLOCK>", "<REMOVEJOB>", "<SENDCOMMAND>", "<DIRECTIO>",
      "<GETIN>", "<",         ">",        "<<>>",        "<CHECKSTATUS"};
  for (int i = 0; i < 3000; ++i) {
    std::string s = keywords[rng() % std::size(keywords)];
    // Half of the datagrams get up to 39 extra bytes, the others up to 1999, which goes well past
    // the 256 bytes a request keeps.
    const size_t extra = rng() % 2 == 0 ? rng() % 40 : rng() % 2000;
    // Any byte value may come, NUL and '>' included, so the cut at the first NUL and the search
    // for the bracket are exercised too.
    for (size_t k = 0; k < extra; ++k) s += static_cast<char>(rng() & 0xFF);
    c.send(s);
  }
  // Drain whatever the flood made the listener answer, then it still answers.
  ASSERT_TRUE(wt::pumpUntil(
      [&] {
        // Asked anew on each round, because a datagram may be lost while the socket's queue is
        // still full.
        c.send("<CHECKSTATUS>");
        // Replies to the flood come first and are skipped; a pause of 50 ms without one ends the
        // round.
        for (std::string r = c.receive(200); !r.empty(); r = c.receive(50)) {
          if (r == "<CHECKSTATUS>34") return true;
        }
        return false;
      },
      60000));
  EXPECT_TRUE(listener_->running());
  // Every posted LOCK/UNLOCK record was handed over and freed by the core (ASan would tell).
  recorder_.take();
}

// A sender outside AllowedClients gets nothing and changes nothing; it is counted and written
// to the log once; an allowed sender is served as before.
TEST_F(ListenerTest, DatagramsFromSendersNotAllowedAreDroppedUnread) {
  targets_.allowed = AllowedClients::fromEntries({"127.0.0.1/32"}, nullptr);
  log::testing::LogCapture log;
  startListener();
  Client outsider(socket_, htonl(0x7F000002));  // 127.0.0.2
  Client allowed(socket_);
  // Other tests may have raised the shared counter, so the expected values build on what it holds
  // now.
  const uint64_t before = refusedDatagrams().load();
  for (const char* request : {"<CHECKSTATUS>", "<FILE>vm-ticket.xml", "<LOCK>", "<SHUTDOWN>",
                              "<JOBOUTCOME>4711", "<GETREFUSED>", "<EXIT>"}) {
    // Seven requests, most of which would bring a reply, a message or the listener's end if they
    // were read.
    outsider.send(request);
  }
  EXPECT_EQ(outsider.receive(500), "");
  // The allowed client's answer comes after the outsider's datagrams were read.
  EXPECT_EQ(allowed.ask("<GETREFUSED>"),
            tokenNumber(token::kGetRefused, static_cast<int32_t>(before + 7)));
  EXPECT_EQ(allowed.ask("<CHECKSTATUS>"), "<CHECKSTATUS>34");
  EXPECT_TRUE(listener_->running());  // the outsider's EXIT was not read either
  // CHECKSTATUS goes to the check window and GETREFUSED to no window, so a message here could only
  // come from the outsider.
  EXPECT_EQ(recorder_.size(), 0u);
  EXPECT_EQ(refusedDatagrams().load() - before, 7u);
  // Seven drops of one address within the hour give a single line.
  EXPECT_EQ(log.count("Datagramma rifiutato da 127.0.0.2: indirizzo non ammesso (AllowedClients)"),
            1u);
}

TEST_F(ListenerTest, PausesAfterEachDatagramAsListenerPauseSays) {
  // Keeps the settings written below inside this test.
  vok::testing::ScopedRegistry registry;
  ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, config::key::kMessageServer));
  EXPECT_EQ(config::listenerPauseMs(), 150u);  // missing
  ASSERT_TRUE(config::setListenerPauseMs(400));
  EXPECT_EQ(config::listenerPauseMs(), 400u);
  startListener(config::listenerPauseMs());
  Client c(socket_);
  // Both requests are sent at once, so the second is already waiting when the pause after the
  // first begins.
  c.send("<GETIN>");
  c.send("<GETOUT>");
  EXPECT_EQ(c.receive(), "<FOLDERIN>\\\\vokhost\\VOKIN");
  const uint32_t first = clock::tickCount();
  EXPECT_EQ(c.receive(), "<FOLDEROUT>\\\\vokhost\\VOKOUT");
  // The clock starts when the first reply has arrived, which may be some time into the 400 ms
  // pause, so the bound leaves 100 ms of slack.
  EXPECT_GE(clock::ticksSince(first), 300u);  // the second waited for the first one's pause
}

}  // namespace
}  // namespace vok::protocol
