/*
 * Exercises events, mutexes, message waits and lock files with real threads, and for the lock file
 * with a second process too. A wait that must fail gets a short time-out that is allowed to run
 * out, while one that must succeed gets a long time-out that serves only as an upper limit. Mutex
 * ownership belongs to a thread, so a test that needs a rival starts one and orders it with
 * promises, sleeps or join. The message and lock file tests run on fixtures that hold a RuntimeDir
 * for the length of the test.
 */
#include "platform/sync.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/window.h"
#include "platform/window_testing.h"

namespace vok::sync {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;
using win::testing::Peer;
using win::testing::RuntimeDir;
using win::testing::ScopedClass;
using win::testing::ScopedWindow;
using win::testing::WindowThread;

TEST(SyncNamesTest, TheSameNameGivesTheSameObjectWhileAHandleIsOpen) {
  // Starts as true so that the check for false proves CreateEvent writes the flag for a new object
  // as well.
  bool existed = true;
  Handle first = CreateEvent(true, false, "VOKEventForOK1.0", &existed);
  ASSERT_TRUE(first);
  EXPECT_FALSE(existed);
  Handle second = CreateEvent(false, true, "VOKEventForOK1.0", &existed);  // flags ignored
  EXPECT_TRUE(existed);
  EXPECT_EQ(win::GetLastError(), win::ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(first == second);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT);  // still not signalled
  Handle opened = OpenEvent("VOKEventForOK1.0");
  ASSERT_TRUE(opened);
  SetEvent(opened);
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
  // Mutexes and events share the name space; names compare exactly.
  EXPECT_FALSE(CreateMutex(false, "VOKEventForOK1.0"));
  EXPECT_FALSE(OpenMutex("VOKEventForOK1.0"));
  EXPECT_FALSE(OpenEvent("vokeventforok1.0"));
  // Each of the three handles keeps the object and its name alive, so all must be closed before
  // OpenEvent can miss. Only then is the name free to be used for a mutex.
  first.close();
  second.close();
  opened.close();
  EXPECT_FALSE(OpenEvent("VOKEventForOK1.0"));  // gone with its last handle
  EXPECT_EQ(win::GetLastError(), win::ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(CreateMutex(false, "VOKEventForOK1.0"));
}

TEST(SyncEventTest, ResetModesDecideHowManyWaitersPass) {
  struct Case {
    bool manualReset;
    int expectedPassed;
  };
  // One SetEvent meets three waiters: the auto-reset event is used up by the first, so the count
  // is 1, and the manual one stays set for all 3.
  for (const Case c : {Case{false, 1}, Case{true, 3}}) {
    Handle event = CreateEvent(c.manualReset, false);
    std::atomic<int> passed{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) {
      waiters.emplace_back([&] {
        // The time-out bounds the two waiters that the auto-reset event leaves behind; without it
        // the join below would hang.
        if (WaitForSingleObject(event, 400) == WAIT_OBJECT_0) ++passed;
      });
    }
    // Lets the waiters block first. The counts do not hang on it, since a set event stays set
    // until a wait takes it or it is reset.
    std::this_thread::sleep_for(50ms);
    SetEvent(event);
    for (auto& t : waiters) t.join();
    EXPECT_EQ(passed, c.expectedPassed) << (c.manualReset ? "manual" : "auto");
    EXPECT_EQ(WaitForSingleObject(event, 0), c.manualReset ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
    ResetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  }
}

TEST(SyncWaitTest, WaitForMultipleObjectsAnyAllAndTimeOut) {
  Handle ok = CreateEvent(true, false);
  Handle ko = CreateEvent(true, false);
  const Handle both[] = {ok, ko};
  const auto start = SteadyClock::now();
  EXPECT_EQ(WaitForMultipleObjects(both, false, 60), WAIT_TIMEOUT);
  // Shows that the wait really lasted. The bound is 5 ms under the time-out, so a small timing
  // difference does not fail the test.
  EXPECT_GE(SteadyClock::now() - start, 55ms);
  SetEvent(ko);
  // Only ko is set, at index 1. Both events are manual reset, so this wait leaves ko signalled for
  // the wait-all checks that follow.
  EXPECT_EQ(WaitForMultipleObjects(both, false, 0), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(both, true, 0), WAIT_TIMEOUT);
  std::thread later([&] {
    std::this_thread::sleep_for(30ms);
    SetEvent(ok);
  });
  EXPECT_EQ(WaitForMultipleObjects(both, true, 2000), WAIT_OBJECT_0);
  later.join();
  EXPECT_EQ(WaitForMultipleObjects(both, false, 0), WAIT_OBJECT_0);  // the first signalled wins
  // Bad arguments fail instead of waiting.
  EXPECT_EQ(WaitForMultipleObjects({ok, Handle()}, false, 0), WAIT_FAILED);
  EXPECT_EQ(WaitForMultipleObjects({ok, ok}, true, 0), WAIT_FAILED);
  // 65 handles, one over the limit. This is not a wait-all, so the repeated object is not the
  // reason for the failure.
  std::vector<Handle> tooMany(MAXIMUM_WAIT_OBJECTS + 1, ok);
  EXPECT_EQ(WaitForMultipleObjects(tooMany, false, 0), WAIT_FAILED);
}

TEST(SyncWaitTest, WaitAllTakesNothingUntilEverythingIsThere) {
  Handle mutex = CreateMutex(false);
  Handle event = CreateEvent(false, true);  // auto reset, signalled
  std::promise<void> held;
  std::promise<void> release;
  std::thread owner([&] {
    WaitForSingleObject(mutex, 1000);
    held.set_value();
    release.get_future().wait();
    ReleaseMutex(mutex);
  });
  // Without this the main thread could get the free mutex before the owner does, and the wait-all
  // below would succeed.
  held.get_future().wait();
  EXPECT_EQ(WaitForMultipleObjects({mutex, event}, true, 50), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);  // the event was not taken meanwhile
  // The check above used up the auto-reset event, so it is set again for the second wait-all.
  SetEvent(event);
  release.set_value();
  EXPECT_EQ(WaitForMultipleObjects({mutex, event}, true, 2000), WAIT_OBJECT_0);
  owner.join();
  // Succeeds only for the owner, which proves that the wait-all gave the mutex to this thread.
  EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(SyncMutexTest, OwnershipIsRecursiveAndOnlyTheOwnerReleases) {
  // Creation with initialOwner counts as the first acquisition. The wait below makes it two, so
  // two releases succeed and the third fails.
  Handle mutex = CreateMutex(true, "VOKMutexThread1.0");
  ASSERT_TRUE(mutex);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // again: count 2
  // The rival must be another thread: a wait on this one would just raise the count again.
  std::thread other([&] {
    EXPECT_EQ(WaitForSingleObject(mutex, 20), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(win::GetLastError(), win::ERROR_NOT_OWNER);
  });
  other.join();
  EXPECT_TRUE(ReleaseMutex(mutex));
  std::thread stillHeld([&] { EXPECT_EQ(WaitForSingleObject(mutex, 20), WAIT_TIMEOUT); });
  stillHeld.join();
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));
  std::thread free([&] {
    EXPECT_EQ(WaitForSingleObject(mutex, 20), WAIT_OBJECT_0);
    ReleaseMutex(mutex);
  });
  free.join();
}

TEST(SyncMutexTest, AMutexWhoseOwnerEndedGoesToTheNextWaiterAbandoned) {
  Handle mutex = CreateMutex(false);
  Handle other = CreateEvent(true, false);
  // The thread returns without a release, which is what makes the mutex abandoned.
  std::thread worker([&] { ASSERT_EQ(WaitForSingleObject(mutex, 1000), WAIT_OBJECT_0); });
  worker.join();  // ends holding it
  // The event at index 0 is never set, so the mutex at index 1 ends the wait: 0x80 + 1 = 0x81.
  EXPECT_EQ(WaitForMultipleObjects({other, mutex}, false, 1000), WAIT_ABANDONED_0 + 1);
  EXPECT_TRUE(ReleaseMutex(mutex));  // now ours, and no longer abandoned
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  // The release must come before the holder below starts waiting, or the holder would be shut out
  // by this thread.
  ReleaseMutex(mutex);

  // A waiter blocked at the moment the owner ends is woken with it.
  std::promise<void> held;
  std::promise<void> end;
  std::thread holder([&] {
    WaitForSingleObject(mutex, 1000);
    held.set_value();
    end.get_future().wait();
  });
  held.get_future().wait();
  std::atomic<uint32_t> got{0};
  std::thread waiter([&] {
    got = WaitForSingleObject(mutex, 5000);
    ReleaseMutex(mutex);
  });
  // Gives the waiter time to block before the holder is told to end, so that the wake-up path is
  // the one tested.
  std::this_thread::sleep_for(30ms);
  end.set_value();
  holder.join();
  waiter.join();
  EXPECT_EQ(got, WAIT_ABANDONED_0);
}

// As a fixture member the RuntimeDir is built before the test body and outlives the windows
// created in it.
class SyncMessageWaitTest : public ::testing::Test {
 protected:
  RuntimeDir runtime_;
};

TEST_F(SyncMessageWaitTest, RunsSentMessagesWhileWaiting) {
  ScopedClass cls([](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) -> win::LRESULT {
    return m == win::WM_USER ? 77 : win::DefWindowProc(h, m, w, l);
  });
  const ScopedWindow mine(cls.name());
  ASSERT_NE(mine.get(), 0u);
  Handle started = CreateEvent(true, false);
  std::atomic<win::LRESULT> answer{0};
  std::thread sender([&] {
    // The start-up that sends to the window of the thread waiting for it.
    answer = win::SendMessage(mine, win::WM_USER, 0, 0);
    // Reached only after SendMessage has returned. The main thread's wait can therefore end in
    // success only if it ran the message itself; otherwise both sides would be stuck until the
    // time-out.
    SetEvent(started);
  });
  EXPECT_EQ(
      MsgWaitForMultipleObjects(std::span<const Handle>(&started, 1), false, 5000, QS_SENDMESSAGE),
      WAIT_OBJECT_0);
  sender.join();
  EXPECT_EQ(answer, 77);
  // A plain wait does not run them: the sender waits until the thread reads its queue.
  std::thread late([&] { answer = win::SendMessage(mine, win::WM_USER, 0, 0) + 1; });
  Handle never = CreateEvent(true, false);
  EXPECT_EQ(WaitForSingleObject(never, 100), WAIT_TIMEOUT);
  EXPECT_EQ(answer, 77);
  // With no objects this is a plain message wait. It runs the sent message but does not end on it,
  // hence the time-out, and the sender then stores 77 + 1 = 78.
  EXPECT_EQ(MsgWaitForMultipleObjects({}, false, 100, QS_SENDMESSAGE), WAIT_TIMEOUT);
  late.join();
  EXPECT_EQ(answer, 78);
}

TEST_F(SyncMessageWaitTest, EndsOnQueuedInputOfItsMask) {
  ScopedClass cls(win::DefWindowProc);
  const ScopedWindow mine(cls.name());
  Handle never = CreateEvent(true, false);
  const std::span<const Handle> objects(&never, 1);
  EXPECT_EQ(MsgWaitForMultipleObjects(objects, false, 30, QS_ALLINPUT), WAIT_TIMEOUT);
  std::thread poster([&] {
    std::this_thread::sleep_for(30ms);
    win::PostMessage(mine, win::WM_USER, 0, 0);
  });
  // There is one object, so index 1 stands for queued input and not for the event.
  EXPECT_EQ(MsgWaitForMultipleObjects(objects, false, 5000, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
  poster.join();
  win::MSG msg;
  // The wait reports the message but leaves it queued, so it is taken out here before the timer is
  // tried.
  ASSERT_TRUE(win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE));
  ASSERT_NE(win::SetTimer(mine, 1100, 20), 0u);
  EXPECT_EQ(MsgWaitForMultipleObjects(objects, false, 5000, QS_TIMER), WAIT_OBJECT_0 + 1);
  EXPECT_TRUE(win::KillTimer(mine, 1100));
}

// Lock files live in the runtime folder, so the RuntimeDir has to outlast the mutex objects of the
// test body.
class ProcessMutexTest : public ::testing::Test {
 protected:
  RuntimeDir runtime_;
};

TEST_F(ProcessMutexTest, TwoHoldersExcludeEachOtherInOneProcess) {
  auto first = ProcessMutex::open("VOKMutexStartUp1.0");
  auto second = ProcessMutex::open("VOKMutexStartUp1.0");
  ASSERT_TRUE(first.valid() && second.valid());
  EXPECT_TRUE(first.tryLock());
  EXPECT_FALSE(second.tryLock());
  EXPECT_FALSE(second.lock(30));
  first.unlock();
  EXPECT_TRUE(second.lock(1000));
  // The move carries the descriptor and the held lock together. The source must end up invalid, or
  // two objects would claim the same lock.
  ProcessMutex moved = std::move(second);
  EXPECT_TRUE(moved.locked());
  EXPECT_FALSE(second.valid());
}

TEST_F(ProcessMutexTest, AnotherProcessHoldsItUntilItDies) {
  Peer holder({"lock", "VOKMI.Mutext.100"});
  ASSERT_TRUE(holder.started());
  auto mine = ProcessMutex::open("VOKMI.Mutext.100");
  ASSERT_TRUE(mine.valid());
  // A started peer need not hold the lock yet, so the loop polls until tryLock fails. If the 5 s
  // run out first, the last tryLock has succeeded and mine stays locked, which the assertion after
  // the loop catches.
  const auto deadline = SteadyClock::now() + 5s;
  // Wait until the peer has it.
  while (mine.tryLock() && SteadyClock::now() < deadline) {
    // Given back at once, because keeping it would shut the peer out.
    mine.unlock();
    std::this_thread::sleep_for(5ms);
  }
  ASSERT_FALSE(mine.locked());
  EXPECT_FALSE(mine.lock(50));
  holder.kill();  // the kernel drops its lock
  EXPECT_TRUE(mine.lock(2000));
}

TEST_F(ProcessMutexTest, UnusableRuntimeFolderGivesAnInvalidMutex) {
  // Opens the folder to every user, a mode in which ProcessMutex::open refuses to work.
  ASSERT_EQ(chmod(runtime_.path().c_str(), 0777), 0);
  EXPECT_FALSE(ProcessMutex::open("VOKMutexStartUp1.0").valid());
  // Restores the private mode, so that the empty name is the only reason left for the next
  // refusal.
  chmod(runtime_.path().c_str(), 0700);
  EXPECT_FALSE(ProcessMutex::open("").valid());
}

}  // namespace
}  // namespace vok::sync
