/*
 * Tests windows, messages, timers and sends with Google Test, first on one thread, then between
 * two threads, then between processes. Procedures record what reaches them or answer with numbers
 * computed from their parameters, and the test body compares these with values worked out by hand.
 * WindowTest holds a runtime folder for each test, and WindowProcessTest adds child peer
 * processes, which are found through their class names. The tests share the message queue of the
 * thread that runs them, so a body destroys its windows and kills its timers before it ends. Waits
 * on other threads or processes have deadlines, and many timeouts are chosen so that elapsed time
 * tells a prompt failure from an expired wait.
 */
#include "platform/window.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/window_peer.h"
#include "platform/window_testing.h"
#include "platform/window_transport.h"

namespace vok::win {
namespace {

using namespace std::chrono_literals;
using testing::asLParam;
using testing::fromLParam;
using testing::payload;
using testing::Peer;
using testing::pumpFor;
using testing::pumpUntil;
using testing::RuntimeDir;
using testing::ScopedClass;
using testing::ScopedWindow;
using testing::waitForWindow;
using testing::WindowThread;
using namespace vok::win::peer;

using SteadyClock = std::chrono::steady_clock;

// A procedure that behaves as the peer program does, for windows of this process.
LRESULT peerLikeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kPeerEcho:
      // Mixes both parameters into one number, so a single result shows that each arrived: 4 and 2
      // give 4002, 7 and -1 give 6999.
      return static_cast<LRESULT>(wParam) * 1000 + lParam;
    case kPeerBusy:
      // lParam is the time in milliseconds for which the owner thread reads nothing, which is what
      // the timeout tests need.
      std::this_thread::sleep_for(std::chrono::milliseconds(lParam));
      return 1;
    case kPeerCallBack:
      // wParam is the window to ask. The added 1 shows that the answer passed through this
      // procedure too: when the asked window returns 42, the first sender gets 43.
      return SendMessage(static_cast<HWND>(wParam), kPeerAsked, 0, lParam) + 1;
    case WM_COPYDATA: {
      const auto* cds = fromLParam<COPYDATASTRUCT>(lParam);
      // The sender computes the same digest over its own bytes, so one result covers the number,
      // the length and the content.
      return copyDataDigest(cds->dwData, cds->lpData, cds->cbData);
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// Google Test builds a new fixture for each test, so runtime_ exists before the body starts and is
// destroyed after the body's own windows and classes.
class WindowTest : public ::testing::Test {
 protected:
  RuntimeDir runtime_;
};

// --- One thread.

TEST_F(WindowTest, CreationAndDestructionSendTheirMessagesInOrder) {
  // Declared before the class because the procedure writes to it by reference. Locals are
  // destroyed in reverse order, so it outlives the window and the class.
  std::vector<UINT> seen;
  void* seenParam = nullptr;
  ScopedClass cls([&](HWND h, UINT m, WPARAM w, LPARAM l) {
    seen.push_back(m);
    if (m == WM_CREATE) seenParam = fromLParam<CREATESTRUCT>(l)->lpCreateParams;
    return DefWindowProc(h, m, w, l);
  });
  int param = 7;
  // The last argument must come out as lpCreateParams in WM_CREATE. Comparing addresses shows that
  // the pointer itself was passed on.
  const ScopedWindow hwnd(cls.name(), "", 0, &param);
  ASSERT_NE(hwnd, 0u);
  EXPECT_EQ(seenParam, &param);
  SendMessage(hwnd, WM_CLOSE, 0, 0);  // DefWindowProc destroys
  // Comparing whole vectors also catches a message too many, such as a second WM_DESTROY after the
  // one that WM_CLOSE led to.
  const std::vector<UINT> expected = {WM_NCCREATE, WM_CREATE, WM_CLOSE, WM_DESTROY, WM_NCDESTROY};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(IsWindow(hwnd));
}

// The two creation messages are refused in different ways. WM_NCCREATE refuses with 0 and is
// followed by WM_NCDESTROY alone, while WM_CREATE refuses with -1 and gets the full pair of
// destruction messages.
TEST_F(WindowTest, RefusedCreationLeavesNoWindow) {
  struct Case {
    UINT refuseAt;
    LRESULT refusal;
    std::vector<UINT> expected;
  };
  const Case cases[] = {
      {WM_NCCREATE, 0, {WM_NCCREATE, WM_NCDESTROY}},
      {WM_CREATE, -1, {WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
  };
  for (const Case& c : cases) {
    std::vector<UINT> seen;
    ScopedClass cls([&](HWND h, UINT m, WPARAM w, LPARAM l) {
      seen.push_back(m);
      // Only the message under test is refused. The others get their default answer, so in the
      // second case creation passes WM_NCCREATE and reaches WM_CREATE.
      return m == c.refuseAt ? c.refusal : DefWindowProc(h, m, w, l);
    });
    EXPECT_EQ(CreateWindow(cls.name(), ""), 0u);
    EXPECT_EQ(seen, c.expected);
    // A zero handle from CreateWindow does not show that the class table was cleaned up, so the
    // class is looked up as well.
    EXPECT_EQ(FindWindow(cls.name(), nullptr), 0u);
  }
}

TEST_F(WindowTest, HandlesAreUniqueAndAStaleHandleFindsNothing) {
  ScopedClass cls(DefWindowProc);
  const ScopedWindow first(cls.name());
  ASSERT_NE(first, 0u);
  // Destroyed by hand while the variable keeps the old number, which then serves as the stale
  // handle.
  ASSERT_TRUE(DestroyWindow(first));
  const ScopedWindow second(cls.name());
  ASSERT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(SendMessage(first, kPeerEcho, 1, 1), 0);
  // A procedure may also answer 0, so the error code is what tells a failed send from a real
  // result.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(PostMessage(first, WM_USER, 0, 0));
  EXPECT_FALSE(DestroyWindow(first));
  EXPECT_TRUE(DestroyWindow(second));
  EXPECT_FALSE(UnregisterClass("NOSUCHCLASS"));
}

TEST_F(WindowTest, SameThreadSendCallsTheProcedureDirectly) {
  const void* seenData = nullptr;
  ScopedClass cls([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_COPYDATA) {
      seenData = fromLParam<COPYDATASTRUCT>(l)->lpData;
      // A fixed answer that differs from a digest or an echo, so the 5 below can only come from
      // this branch.
      return 5;
    }
    return peerLikeProc(h, m, w, l);
  });
  const ScopedWindow hwnd(cls.name());
  ASSERT_NE(hwnd, 0u);
  EXPECT_EQ(SendMessage(hwnd, kPeerEcho, 4, 2), 4002);
  const char bytes[] = "abc";
  // The length 3 leaves out the terminating zero of the array, which has four bytes.
  COPYDATASTRUCT cds{1, 3, bytes};
  EXPECT_EQ(SendMessage(hwnd, WM_COPYDATA, hwnd, asLParam(&cds)), 5);
  EXPECT_EQ(seenData, bytes);  // no copy on the same thread
  DestroyWindow(hwnd);
}

TEST_F(WindowTest, PostedMessagesComeInOrderAndQuitComesLast) {
  std::vector<WPARAM> seen;
  ScopedClass cls([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_USER) seen.push_back(w);
    return DefWindowProc(h, m, w, l);
  });
  const ScopedWindow hwnd(cls.name());
  ASSERT_NE(hwnd, 0u);
  for (WPARAM i = 1; i <= 5; ++i) ASSERT_TRUE(PostMessage(hwnd, WM_USER, i, 0));
  // Called while five messages still wait. The quit must not overtake them, and its code 7 comes
  // back in wParam.
  PostQuitMessage(7);
  MSG msg;
  int result;
  while ((result = GetMessage(&msg, 0, 0, 0)) > 0) DispatchMessage(&msg);
  // The loop stops on 0 and on -1 alike, so this check tells WM_QUIT from a failed GetMessage.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(seen, (std::vector<WPARAM>{1, 2, 3, 4, 5}));
  DestroyWindow(hwnd);
}

// Each call takes or looks at one message out of a mixed queue, and what it leaves behind must
// keep its place for the calls that follow.
TEST_F(WindowTest, PeekMessageFiltersByRangeAndWindow) {
  ScopedClass cls(DefWindowProc);
  const ScopedWindow a(cls.name());
  const ScopedWindow b(cls.name());
  ASSERT_TRUE(a != 0 && b != 0);
  // The queue now gets WM_USER + 1 and WM_CLOSE for a, WM_USER + 2 for b and WM_USER + 3 for the
  // thread. The range filter takes the second, the thread filter the fourth, and the first and
  // third remain.
  PostMessage(a, WM_USER + 1, 0, 0);
  PostMessage(a, WM_CLOSE, 0, 0);
  PostMessage(b, WM_USER + 2, 0, 0);
  PostThreadMessage(currentThreadId(), WM_USER + 3, 0, 0);
  MSG msg;
  // The core loop's look for a pending close: only WM_CLOSE is taken.
  ASSERT_TRUE(PeekMessage(&msg, 0, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_CLOSE);
  EXPECT_FALSE(PeekMessage(&msg, 0, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  // PM_NOREMOVE only looks, so WM_USER + 2 has to turn up again in the GetMessage loop below.
  ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 2);
  // Passes over the window messages posted earlier and takes the one that has no window, hence the
  // zero hwnd.
  ASSERT_TRUE(PeekMessage(&msg, kThreadMessagesOnly, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_USER + 3);
  EXPECT_EQ(msg.hwnd, 0u);
  // The two messages left over, in the order they were posted, although filtered calls took others
  // from between and behind them.
  const UINT expected[] = {WM_USER + 1, WM_USER + 2};
  for (UINT m : expected) {
    ASSERT_EQ(GetMessage(&msg, 0, 0, 0), 1);
    EXPECT_EQ(msg.message, m);
  }
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  // False means that the 20 ms passed with nothing to read, so the queue really is empty.
  EXPECT_FALSE(WaitMessage(20));
  // The failure is -1, not 0, since 0 would look like WM_QUIT to a message loop.
  EXPECT_EQ(GetMessage(&msg, 0xABCDEF, 0, 0), -1);  // not a window of this thread
  EXPECT_FALSE(PostThreadMessage(0x7FFFFFF0, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  DestroyWindow(a);
  DestroyWindow(b);
}

// WM_COPYDATA carries a pointer that is only good while its sender waits, so posting it is
// refused. A posted WM_TIMER can carry any number where a timer procedure would stand, and that
// number must not be called.
TEST_F(WindowTest, CopyDataCannotBePostedAndAForgedTimerCallsNoAddress) {
  std::vector<UINT> seen;
  ScopedClass cls([&](HWND h, UINT m, WPARAM w, LPARAM l) {
    seen.push_back(m);
    return DefWindowProc(h, m, w, l);
  });
  const ScopedWindow hwnd(cls.name());
  ASSERT_NE(hwnd, 0u);
  EXPECT_FALSE(PostMessage(hwnd, WM_COPYDATA, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
  // Forgets the messages of the creation, so that the comparison at the end sees only what
  // DispatchMessage delivered.
  seen.clear();
  ASSERT_TRUE(PostMessage(hwnd, WM_TIMER, 9, 0x1234));
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  DispatchMessage(&msg);  // goes to the window, not to address 0x1234
  EXPECT_EQ(seen, std::vector<UINT>{WM_TIMER});
  DestroyWindow(hwnd);
}

TEST_F(WindowTest, TimerFiresRepeatedlyAndStopsAfterKillTimer) {
  std::atomic<int> ticks{0};
  ScopedClass cls([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_TIMER && w == 1100) ++ticks;
    return DefWindowProc(h, m, w, l);
  });
  const ScopedWindow hwnd(cls.name());
  ASSERT_NE(hwnd, 0u);
  ASSERT_EQ(SetTimer(hwnd, 1100, 20), 1100u);
  EXPECT_TRUE(pumpUntil([&] { return ticks >= 3; }));
  ASSERT_TRUE(KillTimer(hwnd, 1100));
  // Read after KillTimer. The 150 ms of pumping cover seven periods of 20 ms, so a timer still
  // alive would raise the count.
  const int stopped = ticks;
  pumpFor(150);
  EXPECT_EQ(ticks, stopped);
  // The second call finds no timer with this id and says so.
  EXPECT_FALSE(KillTimer(hwnd, 1100));
  DestroyWindow(hwnd);
}

TEST_F(WindowTest, MissedTimerPeriodsCoalesceIntoOneMessage) {
  ScopedClass cls(DefWindowProc);
  const ScopedWindow hwnd(cls.name());
  ASSERT_NE(hwnd, 0u);
  ASSERT_NE(SetTimer(hwnd, 3, 10), 0u);
  std::this_thread::sleep_for(120ms);  // a dozen periods go by unread
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, 3u);
  // With one message for each period, about eleven of the twelve would still be waiting here.
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  DestroyWindow(hwnd);  // its timer goes with it
  // Three periods of the timer, enough for one that outlived its window to show up.
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
}

// Kept at namespace scope because countTick is a plain function: it can capture nothing and its
// parameters lead to no object of the test.
std::atomic<int> g_threadTimerTicks{0};
void countTick(HWND, UINT, uintptr_t, uint32_t) { ++g_threadTimerTicks; }

TEST_F(WindowTest, ThreadTimerCallsItsProcedureThroughDispatch) {
  // The counter outlives the test, so it is reset in case the test is repeated in the same
  // process.
  g_threadTimerTicks = 0;
  // With no window and id 0 the call picks the id itself. The returned value is the only way to
  // name the timer in KillTimer.
  const uintptr_t id = SetTimer(0, 0, 15, countTick);
  ASSERT_NE(id, 0u);
  EXPECT_TRUE(pumpUntil([] { return g_threadTimerTicks >= 2; }));
  EXPECT_TRUE(KillTimer(0, id));
}

// A program that sleeps in poll on this descriptor must be woken by messages and by timers, and
// must find it quiet again once it has read what was due.
TEST_F(WindowTest, QueueDescriptorTellsWhenMessagesOrTimersWait) {
  ScopedClass cls(DefWindowProc);
  const ScopedWindow hwnd(cls.name());
  ASSERT_NE(hwnd, 0u);
  const int fd = queueFd();
  ASSERT_GE(fd, 0);
  // With 0 ms this asks for the state at this moment, and with a longer time it waits for the
  // descriptor to become readable.
  auto readable = [fd](int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
  };
  EXPECT_FALSE(readable(0));
  PostMessage(hwnd, WM_USER, 0, 0);
  PostMessage(hwnd, WM_USER + 1, 0, 0);
  EXPECT_TRUE(readable(0));
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, 0, WM_USER, WM_USER, PM_REMOVE));
  EXPECT_TRUE(readable(0));  // one is left
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  // Were the descriptor still readable after the last message, a poll loop would spin without
  // anything to read.
  EXPECT_FALSE(readable(0));
  ASSERT_NE(SetTimer(hwnd, 1, 20), 0u);
  // Nothing is posted here. The 20 ms timer alone has to make the descriptor readable, and the two
  // seconds only leave room on a slow machine.
  EXPECT_TRUE(readable(2000));
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  // Taking the tick makes the descriptor quiet again, although the timer is still set and will
  // fire later.
  EXPECT_FALSE(readable(0));
  KillTimer(hwnd, 1);
  DestroyWindow(hwnd);
}

TEST_F(WindowTest, FindWindowMatchesClassAndTitleIgnoringCase) {
  ScopedClass cls(DefWindowProc, "VokFindClass");
  const ScopedWindow titled(cls.name(), "VOK Manager");
  const ScopedWindow hidden(cls.name(), "Other", HWND_MESSAGE);
  ASSERT_TRUE(titled != 0 && hidden != 0);
  std::string lower = cls.name();
  // tolower is undefined for negative values other than EOF, and a plain char may be negative,
  // hence the cast to unsigned char.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(FindWindow(lower.c_str(), nullptr), titled);
  EXPECT_EQ(FindWindow(cls.name(), "vok manager"), titled);
  EXPECT_EQ(FindWindow(nullptr, "VOK Manager"), titled);
  EXPECT_EQ(FindWindow(cls.name(), "Other"), 0u);  // message-only windows are not found
  EXPECT_EQ(FindWindow("VokNoSuchClass", nullptr), 0u);
  ASSERT_TRUE(SetWindowText(titled, "Renamed"));
  // The lookup has to follow the new title. An entry that kept the title given at creation would
  // still match.
  EXPECT_EQ(FindWindow(cls.name(), "VOK Manager"), 0u);
  char title[8];
  // "Renamed" has seven characters, so with its terminating zero it fills the eight bytes exactly.
  EXPECT_EQ(GetWindowText(titled, title, sizeof title), 7);
  EXPECT_STREQ(title, "Renamed");
  // Returns the value that was there before, which is 0 for a new window. The 42 shows up in the
  // next read.
  EXPECT_EQ(SetWindowLongPtr(titled, GWLP_USERDATA, 42), 0);
  EXPECT_EQ(GetWindowLongPtr(titled, GWLP_USERDATA), 42);
  DestroyWindow(titled);
  DestroyWindow(hidden);
}

TEST_F(WindowTest, UnusableRuntimeFolderRefusesWindows) {
  ASSERT_EQ(chmod(runtime_.path().c_str(), 0755), 0);  // open to others
  ScopedClass cls(DefWindowProc);
  EXPECT_EQ(CreateWindow(cls.name(), ""), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // The same process then creates a window, which shows that the refusal is not remembered: the
  // folder is judged again once it is closed to others.
  chmod(runtime_.path().c_str(), 0700);
  const ScopedWindow hwnd(cls.name());
  EXPECT_NE(hwnd, 0u);
  DestroyWindow(hwnd);
}

// --- Two threads.

TEST_F(WindowTest, SentMessagesReturnTheProcedureResultAcrossThreads) {
  ScopedClass cls(peerLikeProc);
  WindowThread other(cls.name());
  ASSERT_NE(other.hwnd(), 0u);
  struct Case {
    WPARAM w;
    LPARAM l;
    LRESULT expected;
  };
  // 7 and -1 check that a negative lParam keeps its sign. The last case gives 2147483647005, which
  // does not fit in 32 bits, so the result must cross the threads in full width.
  const Case cases[] = {
      {0, 0, 0}, {1, 2, 1002}, {7, -1, 6999}, {0x7FFFFFFF, 5, 0x7FFFFFFFLL * 1000 + 5}};
  for (const Case& c : cases) EXPECT_EQ(SendMessage(other.hwnd(), kPeerEcho, c.w, c.l), c.expected);
  uint32_t pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(other.hwnd(), &pid), other.threadId());
  EXPECT_EQ(pid, static_cast<uint32_t>(getpid()));
  EXPECT_NE(other.threadId(), currentThreadId());
  // The handle is valid, so the refusal depends only on the calling thread, as the error code
  // confirms.
  EXPECT_FALSE(DestroyWindow(other.hwnd()));  // only its owner thread may
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// Order is promised for each sender, not between them: the messages of three threads may mix
// freely as long as the numbers of each one rise without gaps.
TEST_F(WindowTest, PostedMessagesKeepTheOrderOfEachSender) {
  constexpr int kPerSender = 500;
  std::mutex lock;
  std::vector<std::pair<WPARAM, LPARAM>> seen;
  ScopedClass cls([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_USER) return DefWindowProc(h, m, w, l);
    // The procedure runs on the receiver's thread while the test thread polls the size, so both
    // take the lock.
    std::lock_guard guard(lock);
    seen.emplace_back(w, l);
    return 0;
  });
  WindowThread receiver(cls.name());
  ASSERT_NE(receiver.hwnd(), 0u);
  std::vector<std::thread> senders;
  for (WPARAM s = 0; s < 3; ++s) {
    // The index is captured by value because the loop changes its variable while the thread may
    // still be starting.
    senders.emplace_back([&, s] {
      for (LPARAM i = 0; i < kPerSender; ++i) PostMessage(receiver.hwnd(), WM_USER, s, i);
    });
  }
  for (auto& t : senders) t.join();
  SendMessage(receiver.hwnd(), WM_NULL, 0, 0);  // sent messages run first: wait for the posted
  const auto deadline = SteadyClock::now() + 5s;
  for (;;) {
    {
      std::lock_guard guard(lock);
      // Also leaves when the deadline has passed. The size check after the loop then reports the
      // missing messages.
      if (seen.size() == 3 * kPerSender || SteadyClock::now() > deadline) break;
    }
    std::this_thread::sleep_for(5ms);
  }
  // Declared after the receiver and so released before the receiver is destroyed. A procedure
  // waiting for the lock can then go on.
  std::lock_guard guard(lock);
  ASSERT_EQ(seen.size(), 3u * kPerSender);
  LPARAM next[3] = {0, 0, 0};
  // next holds the number due from each sender. The sequence 0:0, 1:0, 0:1 passes, while 0:1
  // arriving before 0:0 fails.
  for (const auto& [sender, i] : seen) EXPECT_EQ(i, next[sender]++);
}

// While this thread waits for its answer, the other thread sends a message back to it. The outer
// send can only finish if the waiting thread runs that message in between.
TEST_F(WindowTest, ThreadBlockedInSendMessageAnswersAMessageSentBack) {
  ScopedClass cls([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    return m == kPeerAsked ? l * 2 : peerLikeProc(h, m, w, l);
  });
  const ScopedWindow mine(cls.name());
  WindowThread other(cls.name());
  ASSERT_TRUE(mine != 0 && other.hwnd() != 0);
  LRESULT result = 0;
  ASSERT_NE(SendMessageTimeout(other.hwnd(), kPeerCallBack, mine, 21, SMTO_NORMAL, 5000, &result),
            0);
  // The call-back carries 21, the procedure of this thread doubles it to 42, and the other thread
  // adds 1.
  EXPECT_EQ(result, 43);
  // SMTO_BLOCK: the sender does not answer meanwhile, so the call-back cannot finish in time.
  EXPECT_EQ(SendMessageTimeout(other.hwnd(), kPeerCallBack, mine, 1, SMTO_BLOCK, 200, &result), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  pumpFor(100);  // answers the call-back that waited, so the other thread goes on
  // A normal echo shows that the other thread is out of the nested send and serves its queue
  // again.
  EXPECT_EQ(SendMessage(other.hwnd(), kPeerEcho, 1, 1), 1001);
  DestroyWindow(mine);
}

TEST_F(WindowTest, SendingThreadIdNamesTheThreadWhoseSendRunsNow) {
  constexpr UINT kWho = WM_USER + 1;      // answers the sender it sees
  constexpr UINT kAskBack = WM_USER + 2;  // sends kWho back to wParam, then answers its own sender
  constexpr UINT kPosted = WM_USER + 3;   // keeps the sender it sees
  // Starts at 1 because 0 is the answer expected for a posted message. Otherwise a message that
  // never ran would pass for a right one.
  std::atomic<uint32_t> seenPosted{1};
  std::atomic<uint32_t> seenAskedBack{0};
  ScopedClass cls([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    switch (m) {
      case kWho:
        return sendingThreadId();
      case kAskBack:
        // Runs on the other thread, so the window asked here must see that thread as the sender,
        // not the test thread that began the exchange.
        seenAskedBack = static_cast<uint32_t>(SendMessage(static_cast<HWND>(w), kWho, 0, 0));
        return sendingThreadId();  // the outer sender again after the nested send
      case kPosted:
        seenPosted = sendingThreadId();
        return 0;
      default:
        return DefWindowProc(h, m, w, l);
    }
  });
  const ScopedWindow mine(cls.name());
  WindowThread other(cls.name());
  ASSERT_TRUE(mine != 0 && other.hwnd() != 0);
  EXPECT_EQ(sendingThreadId(), 0u);  // no message runs
  EXPECT_EQ(SendMessage(mine, kWho, 0, 0), currentThreadId());
  EXPECT_EQ(SendMessage(other.hwnd(), kWho, 0, 0), currentThreadId());
  // The result is read after the nested send has returned, so it shows that the outer sender was
  // put back and not left at 0 or at the nested one.
  EXPECT_EQ(SendMessage(other.hwnd(), kAskBack, mine, 0), currentThreadId());
  EXPECT_EQ(seenAskedBack.load(), other.threadId());
  PostMessage(other.hwnd(), kPosted, 0, 0);
  // The post is not waited for by its sender, so the test waits until the value has moved away
  // from 1.
  EXPECT_TRUE(pumpUntil([&] { return seenPosted.load() != 1; }));
  EXPECT_EQ(seenPosted.load(), 0u);
  EXPECT_EQ(sendingThreadId(), 0u);
}

// Each thread sends 300 echoes from inside a procedure. Neither gets back to its message loop
// before it is done, so each can answer the other only while it waits in its own send.
TEST_F(WindowTest, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  constexpr int kRounds = 300;
  std::atomic<HWND> peers[2] = {0, 0};
  std::atomic<int> finished{0};
  std::atomic<int> wrong{0};
  ScopedClass cls([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_USER + 10) return peerLikeProc(h, m, w, l);
    // wParam is the index of the window to send to, so a is started with 1 and b with 0.
    const HWND target = peers[w].load();
    for (int i = 0; i < kRounds; ++i) {
      LRESULT r = 0;
      if (SendMessageTimeout(target, kPeerEcho, static_cast<WPARAM>(i), 3, SMTO_NORMAL, 5000, &r) ==
              0 ||
          r != i * 1000 + 3) {
        // Counts timeouts as well as wrong results. Round 7, for example, must return 7003.
        ++wrong;
      }
    }
    ++finished;
    return 0;
  });
  WindowThread a(cls.name());
  WindowThread b(cls.name());
  // Both handles are stored before the first post, so neither procedure can read a zero target.
  peers[0] = a.hwnd();
  peers[1] = b.hwnd();
  PostMessage(a.hwnd(), WM_USER + 10, 1, 0);
  PostMessage(b.hwnd(), WM_USER + 10, 0, 0);
  const auto deadline = SteadyClock::now() + 10s;
  while (finished < 2 && SteadyClock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(wrong, 0);
}

TEST_F(WindowTest, SendMessageTimeoutToABusyWindowReturnsZeroAndWithdrawsTheMessage) {
  std::atomic<int> recorded{0};
  ScopedClass cls([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == kPeerRecord) ++recorded;
    return peerLikeProc(h, m, w, l);
  });
  WindowThread busy(cls.name());
  ASSERT_NE(busy.hwnd(), 0u);
  LRESULT result = 99;
  // The window is busy for 400 ms and the send waits only 50, so it gives up while the procedure
  // still runs.
  EXPECT_EQ(SendMessageTimeout(busy.hwnd(), kPeerBusy, 0, 400, SMTO_NORMAL, 50, &result), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  // Queued behind the busy one: it times out before it starts and never runs.
  EXPECT_EQ(SendMessageTimeout(busy.hwnd(), kPeerRecord, 0, 0, SMTO_NORMAL, 50, &result), 0);
  // This send has no time limit and waits for the busy procedure to end. By the time it returns, a
  // record message left in the queue would have had its chance to run, so the count below can be
  // trusted to be final.
  EXPECT_EQ(SendMessage(busy.hwnd(), kPeerEcho, 2, 0), 2000);
  EXPECT_EQ(recorded, 0);
}

TEST_F(WindowTest, SendToAThreadThatEndsFails) {
  ScopedClass cls(peerLikeProc);
  // One promise hands over the handle once the window exists, the other tells the owner thread
  // when to end.
  std::promise<HWND> made;
  std::promise<void> leave;
  std::thread owner([&] {
    made.set_value(CreateWindow(cls.name(), ""));
    leave.get_future().wait();  // ends without reading its queue
  });
  const HWND hwnd = made.get_future().get();
  ASSERT_NE(hwnd, 0u);
  std::atomic<LRESULT> sent{-1};
  std::thread sender([&] {
    LRESULT r = 0;
    // The limit of 20 seconds lies far above the 5 seconds allowed below, so an early return can
    // only come from the end of the owner thread.
    sent = SendMessageTimeout(hwnd, kPeerEcho, 1, 1, SMTO_NORMAL, 20000, &r);
  });
  // Gives the sender time to be waiting for its answer before the owner ends.
  std::this_thread::sleep_for(100ms);
  const auto start = SteadyClock::now();
  leave.set_value();
  owner.join();
  sender.join();
  // sent starts at -1, so 0 shows that the call returned and failed.
  EXPECT_EQ(sent, 0);
  EXPECT_LT(SteadyClock::now() - start, 5s);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowTest, CopyDataArrivesWholeAcrossThreads) {
  std::vector<std::string> received;
  std::vector<const void*> pointers;
  ScopedClass cls([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_COPYDATA) return DefWindowProc(h, m, w, l);
    const auto* cds = fromLParam<COPYDATASTRUCT>(l);
    received.emplace_back(static_cast<const char*>(cds->lpData), cds->cbData);
    pointers.push_back(cds->lpData);
    return static_cast<LRESULT>(cds->dwData);
  });
  WindowThread other(cls.name());
  ASSERT_NE(other.hwnd(), 0u);
  const size_t sizes[] = {0, 1, 3, 255, 513, 600};
  std::vector<std::string> sent;
  for (size_t n : sizes) {
    sent.push_back(payload(n));
    // The number differs for each size and is also the answer, so a result that belongs to another
    // message would be noticed. The empty case passes a null pointer.
    COPYDATASTRUCT cds{1124 + n, static_cast<uint32_t>(n), n ? sent.back().data() : nullptr};
    EXPECT_EQ(SendMessage(other.hwnd(), WM_COPYDATA, 0, asLParam(&cds)),
              static_cast<LRESULT>(1124 + n));
  }
  // The procedure fills both vectors on the other thread without a lock, so that thread is stopped
  // before they are read.
  other.stop();
  EXPECT_EQ(received, sent);
  // Starts at 1 because the empty message has no bytes whose address could be compared.
  for (size_t i = 1; i < sent.size(); ++i) EXPECT_NE(pointers[i], sent[i].data());  // copied
}

// --- Two processes.

class WindowProcessTest : public WindowTest {
 protected:
  // Starts a peer serving a window of a new class; its handle, 0 on failure.
  HWND startPeer(Peer*& out, std::string& className) {
    // The process id and a counter that runs on across tests give each peer a class of its own, so
    // the wait below cannot find the window of an earlier peer.
    static int counter = 0;
    className = "VOKPEERCLASS" + std::to_string(getpid()) + "-" + std::to_string(++counter);
    peers_.push_back(std::make_unique<Peer>(std::vector<std::string>{"serve", className}));
    out = peers_.back().get();
    // out is set even when the start failed. Callers have to check the handle before they rely on
    // the peer.
    if (!out->started()) return 0;
    return waitForWindow(className.c_str());
  }
  // Members of a derived class are destroyed before those of its base, so the peers go before
  // runtime_. The pointers keep each Peer at its address when the vector grows, which the callers'
  // raw pointers need.
  std::vector<std::unique_ptr<Peer>> peers_;
};

TEST_F(WindowProcessTest, SentMessagesReturnTheProcedureResult) {
  Peer* peer = nullptr;
  std::string cls;
  const HWND hwnd = startPeer(peer, cls);
  ASSERT_NE(hwnd, 0u);
  // 12 and -5 give 11995, and the last case gives 4294967295001. Sign and full width must survive
  // the way to the other process and back.
  const std::pair<WPARAM, LPARAM> cases[] = {{0, 0}, {1, 2}, {12, -5}, {0xFFFFFFFFull, 1}};
  for (const auto& [w, l] : cases) {
    EXPECT_EQ(SendMessage(hwnd, kPeerEcho, w, l), static_cast<LRESULT>(w) * 1000 + l);
  }
  EXPECT_TRUE(IsWindow(hwnd));
  uint32_t pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(hwnd, &pid), 0u);
  EXPECT_EQ(pid, static_cast<uint32_t>(peer->pid()));
}

TEST_F(WindowProcessTest, PostedMessagesKeepTheirOrder) {
  Peer* peer = nullptr;
  std::string cls;
  const HWND hwnd = startPeer(peer, cls);
  ASSERT_NE(hwnd, 0u);
  constexpr int kCount = 300;
  for (WPARAM i = 1; i <= kCount; ++i) ASSERT_TRUE(PostMessage(hwnd, kPeerRecord, i, 0));
  // The report is sent after the posts: sent messages run first, so wait for all to be read.
  LRESULT report = 0;
  const auto deadline = SteadyClock::now() + 5s;
  while ((report = SendMessage(hwnd, kPeerReport, 0, 0)) != kCount &&
         SteadyClock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  // When the deadline ended the loop, the last report differs from 300 and the test fails here.
  EXPECT_EQ(report, kCount);
}

TEST_F(WindowProcessTest, CopyDataArrivesWholeBothWays) {
  Peer* peer = nullptr;
  std::string cls;
  const HWND hwnd = startPeer(peer, cls);
  ASSERT_NE(hwnd, 0u);
  std::string echoed;
  // The peer sends the bytes back to this window while the test thread still waits for its own
  // send, so this procedure runs inside that wait.
  ScopedClass mine([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_COPYDATA) return DefWindowProc(h, m, w, l);
    EXPECT_TRUE(messageFromOtherProcess());
    const auto* cds = fromLParam<COPYDATASTRUCT>(l);
    echoed.assign(static_cast<const char*>(cds->lpData), cds->cbData);
    return copyDataDigest(cds->dwData, cds->lpData, cds->cbData);
  });
  const ScopedWindow listener(mine.name());
  ASSERT_NE(listener, 0u);
  // From an empty message up to 600 bytes, with neighbours such as 255 and 256 to expose a length
  // that is off by one.
  for (size_t n : {0u, 1u, 2u, 17u, 255u, 256u, 511u, 599u, 600u}) {
    const std::string bytes = payload(n);
    for (uintptr_t echo : {uintptr_t{0}, kPeerEchoBack}) {
      // For the empty message the right echo is an empty string, so the marker is needed to tell
      // it from no echo at all.
      echoed = "untouched";
      // The request to send the bytes back is a bit in the number itself, so the expected digest
      // is computed over the number with that bit.
      COPYDATASTRUCT cds{1141 | echo, static_cast<uint32_t>(n), bytes.data()};
      EXPECT_EQ(SendMessage(hwnd, WM_COPYDATA, listener, asLParam(&cds)),
                copyDataDigest(cds.dwData, bytes.data(), static_cast<uint32_t>(n)))
          << n << " bytes";
      if (echo != 0) {
        EXPECT_EQ(echoed, bytes) << n << " bytes sent back while we waited";
      }
    }
  }
  // The mark belongs to a running message and must be gone once the sends have returned.
  EXPECT_FALSE(messageFromOtherProcess());
  DestroyWindow(listener);
}

TEST_F(WindowProcessTest, ThreadBlockedInSendMessageAnswersTheOtherProcess) {
  Peer* peer = nullptr;
  std::string cls;
  const HWND hwnd = startPeer(peer, cls);
  ASSERT_NE(hwnd, 0u);
  ScopedClass mine([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    return m == kPeerAsked ? l + 100 : DefWindowProc(h, m, w, l);
  });
  const ScopedWindow listener(mine.name());
  ASSERT_NE(listener, 0u);
  LRESULT result = 0;
  ASSERT_NE(SendMessageTimeout(hwnd, kPeerCallBack, listener, 5, SMTO_NORMAL, 5000, &result), 0);
  // The listener answers 5 + 100 and the peer adds 1.
  EXPECT_EQ(result, 106);
  DestroyWindow(listener);
}

// The peer answers over one connection to this process, its messages alternating between the
// windows of two threads: whichever thread reads the connection, each message runs on its own
// window's thread, and the posts to each window keep their order.
TEST_F(WindowProcessTest, OneConnectionReachesTheWindowsOfTwoThreadsInOrder) {
  Peer* peer = nullptr;
  std::string cls;
  const HWND hwnd = startPeer(peer, cls);
  ASSERT_NE(hwnd, 0u);
  // Sends carry 1 to 60 and posts 1001 to 1060, so the procedure can tell them apart by value and
  // store only the posts.
  constexpr LPARAM kPostedBase = 1000;  // the posts' numbers, above the sends'
  std::mutex mutex;
  std::map<HWND, std::vector<LPARAM>> posted;
  std::atomic<int> wrongThread{0};
  ScopedClass mine([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != kPeerAsked) return DefWindowProc(h, m, w, l);
    // Compares the thread that owns the window with the one that runs the procedure, which would
    // differ if the thread reading the connection ran the message itself.
    if (GetWindowThreadProcessId(h, nullptr) != currentThreadId()) ++wrongThread;
    if (l > kPostedBase) {
      std::lock_guard lock(mutex);
      posted[h].push_back(l - kPostedBase);
    }
    return l + 100;
  });
  WindowThread a(mine.name());
  WindowThread b(mine.name());
  ASSERT_NE(a.hwnd(), 0u);
  ASSERT_NE(b.hwnd(), 0u);
  constexpr LPARAM kRounds = 60;
  std::map<HWND, std::vector<LPARAM>> expected;
  for (LPARAM i = 1; i <= kRounds; ++i) {
    // Odd numbers go to a and even ones to b, so neighbouring messages on the connection belong to
    // different threads.
    const HWND target = i % 2 != 0 ? a.hwnd() : b.hwnd();
    LRESULT result = 0;
    ASSERT_NE(SendMessageTimeout(hwnd, kPeerCallBack, target, i, SMTO_NORMAL, 5000, &result), 0);
    // The procedure adds 100 and the peer 1, so round 7 returns 108.
    EXPECT_EQ(result, i + 101);
    ASSERT_NE(SendMessageTimeout(hwnd, kPeerPostBack, target, kPostedBase + i, SMTO_NORMAL, 5000,
                                 &result),
              0);
    EXPECT_EQ(result, 1);
    // In the end a must hold 1, 3, 5 up to 59 and b 2, 4, 6 up to 60.
    expected[target].push_back(i);
  }
  // The peer's answer only says that it has posted. The posts may still be on their way or in a
  // queue, so their total is waited for.
  EXPECT_TRUE(pumpUntil([&] {
    std::lock_guard lock(mutex);
    return posted[a.hwnd()].size() + posted[b.hwnd()].size() == kRounds;
  }));
  a.stop();
  b.stop();
  EXPECT_EQ(wrongThread.load(), 0);
  std::lock_guard lock(mutex);
  EXPECT_EQ(posted, expected);
}

// More peers than one wait takes over answer the same thread, which is blocked in its sends:
// each message sent back comes through, whether the thread or the I/O thread reads it.
TEST_F(WindowProcessTest, ManyPeersSendingBackToOneThreadAllGetThrough) {
  constexpr int kPeers = 6;
  std::vector<HWND> windows;
  for (int i = 0; i < kPeers; ++i) {
    Peer* peer = nullptr;
    std::string cls;
    windows.push_back(startPeer(peer, cls));
    ASSERT_NE(windows.back(), 0u);
  }
  ScopedClass mine([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    return m == kPeerAsked ? l + 100 : DefWindowProc(h, m, w, l);
  });
  const ScopedWindow listener(mine.name());
  ASSERT_NE(listener, 0u);
  for (LPARAM round = 1; round <= 5; ++round) {
    for (int i = 0; i < kPeers; ++i) {
      // The numbers do not repeat as there are fewer than ten peers: round 3 and peer 4 give 34
      // and the answer 135. An answer meant for another send would be seen.
      const LPARAM asked = round * 10 + i;
      LRESULT result = 0;
      ASSERT_NE(SendMessageTimeout(windows[static_cast<size_t>(i)], kPeerCallBack, listener, asked,
                                   SMTO_NORMAL, 5000, &result),
                0)
          << "peer " << i << " round " << round;
      EXPECT_EQ(result, asked + 101);
    }
  }
  DestroyWindow(listener);
}

TEST_F(WindowProcessTest, SenderProcessIdNamesTheProcessOfSentAndPostedMessages) {
  Peer* peer = nullptr;
  std::string cls;
  const HWND hwnd = startPeer(peer, cls);
  ASSERT_NE(hwnd, 0u);
  std::vector<std::pair<LPARAM, uint32_t>> seen;  // {lParam, senderProcessId()} of kPeerAsked
  ScopedClass mine([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != kPeerAsked) return DefWindowProc(h, m, w, l);
    EXPECT_TRUE(messageFromOtherProcess());
    seen.emplace_back(l, senderProcessId());
    return 0;
  });
  const ScopedWindow listener(mine.name());
  ASSERT_NE(listener, 0u);
  // The procedure answers 0 and the peer adds 1, so 1 means that the nested send went through.
  ASSERT_EQ(SendMessage(hwnd, kPeerCallBack, listener, 1), 1);  // sent back while we wait
  ASSERT_EQ(SendMessage(hwnd, kPeerPostBack, listener, 2), 1);  // posted back
  // The send has been seen by now, but the post is read only when this thread pumps its queue.
  ASSERT_TRUE(pumpUntil([&] { return seen.size() >= 2; }));
  const auto peerPid = static_cast<uint32_t>(peer->pid());
  EXPECT_EQ(seen, (std::vector<std::pair<LPARAM, uint32_t>>{{1, peerPid}, {2, peerPid}}));
  // A message of this process names no other process.
  uint32_t inProcess = 1;
  ScopedClass local([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == kPeerAsked) inProcess = senderProcessId();
    return DefWindowProc(h, m, w, l);
  });
  WindowThread other(local.name());
  SendMessage(other.hwnd(), kPeerAsked, 0, 0);
  EXPECT_EQ(inProcess, 0u);
  EXPECT_EQ(senderProcessId(), 0u);  // and nothing runs now
  DestroyWindow(listener);
}

// A message from another process may name a window of its sender (any of them), never one of a
// third process or of this one; what one connection was found to own is known for it alone.
TEST_F(WindowProcessTest, SenderOwnsWindowOnlyForTheSendersOwnWindows) {
  Peer* peerA = nullptr;
  Peer* peerB = nullptr;
  std::string clsA;
  std::string clsB;
  const HWND a = startPeer(peerA, clsA);
  const HWND b = startPeer(peerB, clsB);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  // The peer makes the window while it handles the message and returns the new handle as the
  // result, so one process then owns several windows.
  const auto a2 = static_cast<HWND>(SendMessage(a, kPeerNewWindow, 0, 0));
  const auto a3 = static_cast<HWND>(SendMessage(a, kPeerNewWindow, 0, 0));
  ASSERT_NE(a2, 0u);
  ASSERT_NE(a3, 0u);
  ScopedClass mine([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != kPeerAsked) return DefWindowProc(h, m, w, l);
    // Asked inside the procedure, because the question is about the sender of the message that
    // runs now.
    return senderOwnsWindow(static_cast<HWND>(l)) ? 1 : 0;
  });
  const ScopedWindow listener(mine.name());
  ASSERT_NE(listener, 0u);
  // The peer's window `via` sends us kPeerAsked naming `window`: 1 when we take it for its own.
  const auto owns = [&](HWND via, HWND window) {
    // Takes off the 1 that the peer adds to the answer, leaving the bare 0 or 1 of the procedure.
    return SendMessage(via, kPeerCallBack, listener, static_cast<LPARAM>(window)) - 1;
  };
  // The peer destroys a window of its own (the program goes on).
  const auto destroy = [](HWND window) { SendMessage(window, WM_CLOSE, 0, 0); };
  struct Case {
    const char* what;
    HWND via;
    HWND window;
    LRESULT expected;
    // When set, this window is destroyed just before the question is asked.
    HWND destroyFirst = 0;
  };
  // The order of the rows matters. a2 is found to belong to the first peer in the third row, so
  // the fifth can check that the second peer gains nothing from it, and a later row still expects
  // 1 after a2 is destroyed. a3 is not named before its destruction and therefore gives 0.
  const Case cases[] = {
      {"its window", a, a, 1},
      {"its window again", a, a, 1},
      {"its other window", a, a2, 1},
      {"a window of a third process", a, b, 0},
      {"a window the other peer was found to own", b, a2, 0},
      {"the other peer's own window", b, b, 1},
      {"a window of this process", a, listener, 0},
      {"no window", a, 0, 0},
      {"a handle of its slot never made", a, a3 + 100, 0},
      {"its window destroyed before it named it", a, a3, 0, a3},
      // Found to be its own before: no other process can ever own the handle.
      {"its window destroyed after it named it", a, a2, 1, a2},
      {"the other's window destroyed, never its", b, a2, 0},
  };
  for (const Case& c : cases) {
    if (c.destroyFirst != 0) {
      destroy(c.destroyFirst);
      // WM_CLOSE is sent, not posted, so the destruction is over when the call returns and can be
      // checked at once.
      ASSERT_FALSE(IsWindow(c.destroyFirst)) << c.what;
    }
    EXPECT_EQ(owns(c.via, c.window), c.expected) << c.what;
  }
  EXPECT_TRUE(IsWindow(a));           // the peer still runs
  EXPECT_FALSE(senderOwnsWindow(a));  // nothing from another process runs now
  DestroyWindow(listener);
}

TEST_F(WindowProcessTest, AConnectionToAProcessThatEndedIsClosedByTheSleepingThread) {
  const auto openDescriptors = [] {
    size_t n = 0;
    // The iteration holds a descriptor of its own, which is counted too. It is part of each count
    // alike, so differences between two counts are right.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  std::vector<Peer*> peers(3);
  std::vector<HWND> windows;
  for (Peer*& p : peers) {
    std::string cls;
    windows.push_back(startPeer(p, cls));
    ASSERT_NE(windows.back(), 0u);
  }
  // This thread has its queue, and no connection once those to the peers of earlier tests
  // (killed) are closed: reach every peer once.
  ASSERT_TRUE(pumpUntil([] { return transport::connectionCount() == 0; }));
  // The baseline with no connection open. The later counts are compared with it, one descriptor
  // for each connection.
  const size_t before = openDescriptors();
  for (HWND w : windows) ASSERT_EQ(SendMessage(w, kPeerEcho, 1, 1), 1001);
  EXPECT_EQ(transport::connectionCount(), 3u);
  EXPECT_EQ(openDescriptors(), before + 3);
  // Two of them die; the thread only waits in its queue and sends nothing more.
  peers[0]->kill();
  peers[2]->kill();
  // Nothing is sent here, so the closing has to come from the wait in the queue itself.
  EXPECT_TRUE(pumpUntil([] { return transport::connectionCount() == 1; }));
  EXPECT_EQ(openDescriptors(), before + 1);
  // The live peer keeps its connection and still answers.
  EXPECT_EQ(SendMessage(windows[1], kPeerEcho, 2, 2), 2002);
  EXPECT_EQ(transport::connectionCount(), 1u);
  // Without a wait in the queue (SMTO_BLOCK waits on the connection alone) the connections to
  // peers that have gone are closed when the thread connects to a new peer.
  peers[1]->kill();
  Peer* fresh = nullptr;
  std::string cls;
  const HWND last = startPeer(fresh, cls);
  ASSERT_NE(last, 0u);
  LRESULT result = 0;
  EXPECT_NE(SendMessageTimeout(last, kPeerEcho, 3, 3, SMTO_BLOCK, 5000, &result), 0);
  EXPECT_EQ(result, 3003);
  // The connection to peers[1] is gone and the one to the new peer has taken its place, so the
  // count is 1 and not 2.
  EXPECT_EQ(transport::connectionCount(), 1u);
  EXPECT_EQ(openDescriptors(), before + 1);
}

TEST_F(WindowProcessTest, SendMessageTimeoutToABusyWindowReturnsZero) {
  Peer* peer = nullptr;
  std::string cls;
  const HWND hwnd = startPeer(peer, cls);
  ASSERT_NE(hwnd, 0u);
  LRESULT result = 0;
  // The peer is busy for 500 ms and the limit is 50, so the answer comes long after the sender has
  // given up.
  EXPECT_EQ(SendMessageTimeout(hwnd, kPeerBusy, 0, 500, SMTO_NORMAL, 50, &result), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  // Queued behind the busy one and timed out: withdrawn, it never runs.
  EXPECT_EQ(SendMessageTimeout(hwnd, kPeerRecord, 1, 0, SMTO_NORMAL, 50, &result), 0);
  // The late answer of the first send does not satisfy the next one.
  EXPECT_EQ(SendMessage(hwnd, kPeerEcho, 3, 3), 3003);
  // The report of 0 shows that the record message did not run after its sender had left.
  EXPECT_EQ(SendMessage(hwnd, kPeerReport, 0, 0), 0);
}

// A late answer that arrives while the thread sleeps in its queue is read and dropped there: the
// wait goes on asleep (it does not turn into a busy loop) and the connection stays usable.
TEST_F(WindowProcessTest, ALateAnswerArrivingInAQueueWaitIsDropped) {
  Peer* peer = nullptr;
  std::string cls;
  const HWND hwnd = startPeer(peer, cls);
  ASSERT_NE(hwnd, 0u);
  LRESULT result = 0;
  EXPECT_EQ(SendMessageTimeout(hwnd, kPeerBusy, 0, 200, SMTO_NORMAL, 20, &result), 0);
  // Measures the processor time of this thread alone. Sleeping adds almost nothing to it, while
  // spinning adds as much as the clock on the wall.
  const auto cpuNow = [] {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
  };
  const auto cpuBefore = cpuNow();
  EXPECT_FALSE(WaitMessage(600));  // the answer comes after about 180 ms
  // A loop that spun from the late answer until the end would use about 420 ms, well over this
  // limit.
  EXPECT_LT(cpuNow() - cpuBefore, 100ms);
  EXPECT_EQ(SendMessage(hwnd, kPeerEcho, 4, 4), 4004);
}

TEST_F(WindowProcessTest, SendToAKilledProcessFailsAtOnce) {
  Peer* peer = nullptr;
  std::string cls;
  const HWND hwnd = startPeer(peer, cls);
  ASSERT_NE(hwnd, 0u);
  std::atomic<LRESULT> waiting{-1};
  std::thread sender([&] {
    LRESULT r = 0;
    // The peer would be busy for 30 seconds and the send would wait for 60, so a return within 5
    // seconds can only come from the death of the process.
    waiting = SendMessageTimeout(hwnd, kPeerBusy, 0, 30000, SMTO_NORMAL, 60000, &r);
  });
  std::this_thread::sleep_for(200ms);  // the peer is inside the busy message
  const auto start = SteadyClock::now();
  peer->kill();
  sender.join();
  EXPECT_EQ(waiting, 0);
  EXPECT_LT(SteadyClock::now() - start, 5s);
  const auto again = SteadyClock::now();
  // This send has no time limit of its own, so it must find out by itself that the process is
  // gone.
  EXPECT_EQ(SendMessage(hwnd, kPeerEcho, 1, 1), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(PostMessage(hwnd, kPeerRecord, 1, 0));
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_LT(SteadyClock::now() - again, 5s);
}

TEST_F(WindowProcessTest, FindWindowFindsAnotherProcessUntilItDies) {
  Peer* peer = nullptr;
  std::string cls;
  const HWND hwnd = startPeer(peer, cls);
  ASSERT_NE(hwnd, 0u);
  std::string upper = cls;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(FindWindow(upper.c_str(), nullptr), hwnd);
  EXPECT_EQ(FindWindow(cls.c_str(), "PEER"), hwnd);
  EXPECT_EQ(FindWindow(cls.c_str(), "another title"), 0u);
  peer->kill();  // SIGKILL: no chance to clean up
  // The killed peer could not remove its entry, so this lookup must notice that the owner is dead
  // and not return the old handle.
  EXPECT_EQ(FindWindow(cls.c_str(), nullptr), 0u);
  // The dead entry is gone from the class table.
  for (const auto& e : std::filesystem::directory_iterator(runtime_.path() + "/class")) {
    // The class was registered in capitals, but the folder is searched for the lower-case form
    // because its file names are folded.
    EXPECT_EQ(e.path().filename().string().find("vokpeerclass"), std::string::npos) << e.path();
  }
}

TEST_F(WindowProcessTest, AClosedWindowLeavesTheClassTableWithItsProcess) {
  Peer* peer = nullptr;
  std::string cls;
  const HWND hwnd = startPeer(peer, cls);
  ASSERT_NE(hwnd, 0u);
  ASSERT_TRUE(PostMessage(hwnd, WM_CLOSE, 0, 0));  // DefWindowProc destroys, then the peer ends
  // Waiting for the exit comes first, so the checks below see the state after the process has
  // ended. The code 0 shows that it ended in the normal way.
  EXPECT_EQ(peer->wait(5000), 0);
  EXPECT_EQ(FindWindow(cls.c_str(), nullptr), 0u);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowProcessTest, HandlesDifferAcrossProcessesAndSlotReuse) {
  ScopedClass cls(DefWindowProc);
  const ScopedWindow mine(cls.name());
  // Starts with the window of this process, so the handles of the peers are compared with it as
  // well as with each other.
  std::vector<HWND> seen = {mine};
  for (int round = 0; round < 3; ++round) {
    Peer* peer = nullptr;
    std::string name;
    const HWND hwnd = startPeer(peer, name);
    ASSERT_NE(hwnd, 0u);
    for (HWND other : seen) EXPECT_NE(hwnd, other);
    seen.push_back(hwnd);
    peer->kill();  // the next peer takes the same slot again
  }
  // Starts at 1 because entry 0 is the window of this process, which is still alive.
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_FALSE(IsWindow(seen[i]));
  DestroyWindow(mine);
}

TEST_F(WindowProcessTest, AConnectionFromAnotherUserIsRefused) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to start a child that becomes another user (nobody)";
  }
  std::atomic<int> calls{0};
  ScopedClass cls([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == kPeerEcho) ++calls;
    return peerLikeProc(h, m, w, l);
  });
  WindowThread served(cls.name());
  ASSERT_NE(served.hwnd(), 0u);
  // Let the other user reach the socket at all, so that the peer check is what refuses it.
  ASSERT_EQ(chmod(runtime_.path().c_str(), 0711), 0);
  // A client needs write permission on a socket file to connect to it, so opening the folder alone
  // would not let the other user through.
  for (const auto& e : std::filesystem::directory_iterator(runtime_.path())) {
    if (e.path().extension() == ".sock") chmod(e.path().c_str(), 0777);
  }
  const std::string hwnd = std::to_string(served.hwnd());
  Peer nobody({"send-as-user", "65534", hwnd});
  const int refused = nobody.wait(10000);
  // The counter-check: the same steps as user 0 are answered, so the refusal above comes from the
  // user and not from a broken child or path.
  Peer root({"send-as-user", "0", hwnd});
  const int answered = root.wait(10000);
  // Closed again before the checks, since a folder open to others is refused for new windows.
  chmod(runtime_.path().c_str(), 0700);
  EXPECT_EQ(refused, 0) << "exit 0: refused, 1: answered, 3: could not become nobody";
  EXPECT_EQ(answered, 1);
  EXPECT_EQ(calls, 1);  // only the root child's message ran
}

}  // namespace
}  // namespace vok::win
