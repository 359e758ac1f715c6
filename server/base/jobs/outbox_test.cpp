// The outboxes: order kept across a busy spell, the capacity, drops of a gone or unreachable
// window, one window never holding up another, and the drain at the end.
#include "server/base/jobs/outbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace vok::jobs {
namespace {

using namespace std::chrono_literals;

constexpr win::HWND kSlow = 0x101;
constexpr win::HWND kQuick = 0x102;
constexpr win::UINT kNotice = win::WM_USER + 7;

// A client per window: busy (nothing taken) while `busy`, gone when `gone`.
struct FakeClients {
  // Guards taken, drops and senders, which sender threads write while the test reads.
  std::mutex mutex;
  std::atomic<bool> busy{false};
  std::atomic<bool> gone{false};
  std::atomic<bool> unconfirmed{false};
  std::vector<std::pair<win::HWND, win::WPARAM>> taken;
  std::vector<win::HWND> drops;
  std::vector<int> senders;  // the thread of each delivery taken, numbered (ids are reused)
  std::atomic<int> attempts{0};

  // The flags act on kSlow alone; kQuick takes whatever comes. The 5 ms sleeps play the wait of an
  // attempt and keep a retrying sender from spinning.
  Delivery deliver(win::HWND window, const OutboxItem& item) {
    ++attempts;
    if (window == kSlow && gone) return Delivery::kGone;
    if (window == kSlow && busy) {
      std::this_thread::sleep_for(5ms);
      return Delivery::kBusy;
    }
    if (window == kSlow && unconfirmed) {
      std::this_thread::sleep_for(5ms);
      return Delivery::kUnconfirmed;
    }
    std::lock_guard hold(mutex);
    // Posted notices are known by wParam and copy-data records by dwData, so one run of numbers
    // can check the order of both kinds.
    taken.emplace_back(window, item.copyData ? item.message : item.wParam);
    static std::atomic<int> threads{0};
    // Set at a thread's first delivery and counted on through all tests of the process, so the
    // numbers are good only for comparing one with another.
    thread_local const int thread = ++threads;
    senders.push_back(thread);
    return Delivery::kDone;
  }
  std::vector<win::WPARAM> takenBy(win::HWND window) {
    std::lock_guard hold(mutex);
    std::vector<win::WPARAM> out;
    for (const auto& [w, v] : taken)
      if (w == window) out.push_back(v);
    return out;
  }
  size_t dropCount() {
    std::lock_guard hold(mutex);
    return drops.size();
  }
};

class OutboxTest : public ::testing::Test {
 protected:
  // The callbacks use clients, so the Outboxes must go first: as a local of the test body it is
  // destroyed, and its senders joined, before the fixture.
  std::unique_ptr<Outboxes> make(uint32_t unreachableMs, uint32_t idleMs = kSenderIdleMs) {
    auto boxes = std::make_unique<Outboxes>(
        [this](win::HWND w, const OutboxItem& item, uint32_t) { return clients.deliver(w, item); },
        unreachableMs, 5, idleMs);
    boxes->setDropHandler([this](win::HWND w) {
      std::lock_guard hold(clients.mutex);
      clients.drops.push_back(w);
    });
    return boxes;
  }
  // Polls every 2 ms and gives up at the bound with false, so a notice that does not come fails
  // the test instead of hanging it.
  template <class Pred>
  static bool waitUntil(Pred pred, std::chrono::milliseconds bound = 5000ms) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!pred()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(2ms);
    }
    return true;
  }
  FakeClients clients;
};

TEST_F(OutboxTest, ABusyWindowGetsEveryNoticeInOrderOnceItReadsAgain) {
  auto boxes = make(kUnreachableDropMs);
  clients.busy = true;
  std::vector<win::WPARAM> expected;
  for (win::WPARAM i = 0; i < kOutboxCapacity; ++i) {
    // Posted notices and copy-data records share one order.
    if (i % 2 == 0) {
      ASSERT_TRUE(boxes->post(kSlow, kNotice, i, 0));
    } else {
      ASSERT_TRUE(boxes->copyData(kSlow, 1, static_cast<uint32_t>(i), "x"));
    }
    expected.push_back(i);
  }
  // Another window is served while the first one takes nothing.
  ASSERT_TRUE(boxes->post(kQuick, kNotice, 42, 0));
  ASSERT_TRUE(waitUntil([&] { return clients.takenBy(kQuick).size() == 1; }));
  // A busy answer leaves the item at the front, so all 1000 still count, the one being tried
  // included.
  EXPECT_EQ(boxes->pending(kSlow), kOutboxCapacity);
  clients.busy = false;
  ASSERT_TRUE(waitUntil([&] { return clients.takenBy(kSlow).size() == expected.size(); }));
  EXPECT_EQ(clients.takenBy(kSlow), expected);
  EXPECT_EQ(clients.dropCount(), 0u);
  EXPECT_TRUE(boxes->post(kSlow, kNotice, 1, 0));  // still served
}

TEST_F(OutboxTest, OneNoticeOverTheCapacityDropsTheWindowOnce) {
  auto boxes = make(kUnreachableDropMs);
  clients.busy = true;
  // Busy keeps the sender from taking any, so the count is exact: 1000 are queued, and the one
  // after them drops the window.
  for (size_t i = 0; i < kOutboxCapacity; ++i) ASSERT_TRUE(boxes->post(kSlow, kNotice, i, 0));
  EXPECT_FALSE(boxes->post(kSlow, kNotice, kOutboxCapacity, 0));
  ASSERT_TRUE(waitUntil([&] { return clients.dropCount() == 1; }));
  EXPECT_TRUE(boxes->dropped(kSlow));
  EXPECT_EQ(boxes->pending(kSlow), 0u);
  clients.busy = false;
  EXPECT_FALSE(boxes->post(kSlow, kNotice, 0, 0));  // discarded while the client is removed
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(clients.takenBy(kSlow).empty());
  EXPECT_EQ(clients.drops, std::vector<win::HWND>{kSlow});
}

// One attempt is enough, as kGone drops without a retry. The 1000 ms limit is far below the 20000
// ms bound, so the unreachable rule cannot be what dropped it.
TEST_F(OutboxTest, AGoneWindowIsDroppedAtOnceAndOthersKeepTheirNotices) {
  auto boxes = make(kUnreachableDropMs);
  clients.gone = true;
  ASSERT_TRUE(boxes->post(kSlow, kNotice, 1, 0));
  ASSERT_TRUE(waitUntil([&] { return clients.dropCount() == 1; }, 1000ms));
  EXPECT_EQ(clients.attempts.load(), 1);
  ASSERT_TRUE(boxes->post(kQuick, kNotice, 2, 0));
  ASSERT_TRUE(waitUntil([&] { return clients.takenBy(kQuick).size() == 1; }));
}

TEST_F(OutboxTest, AWindowUnreachablePastTheBoundIsDroppedNotBefore) {
  constexpr uint32_t kBoundMs = 300;
  auto boxes = make(kBoundMs);
  clients.busy = true;
  // Read before queueing, so it is no later than the time the sender counts from, and 300 ms can
  // be checked as a lower bound.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(boxes->copyData(kSlow, 1, 5, "a"));
  ASSERT_TRUE(waitUntil([&] { return clients.dropCount() == 1; }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kBoundMs));
  EXPECT_GT(clients.attempts.load(), 1);  // tried again while busy
  // Forgotten after the bound: a later client of the same window is served again.
  clients.busy = false;
  // 600 ms is past the 300 ms a drop is remembered; the next post removes the old Box and starts a
  // new one with a new sender.
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * kBoundMs));
  ASSERT_TRUE(boxes->post(kSlow, kNotice, 9, 0));
  ASSERT_TRUE(waitUntil([&] { return clients.takenBy(kSlow).size() == 1; }));
}

TEST_F(OutboxTest, AnUnconfirmedPostIsNotRepeatedButCountsAsUnreachable) {
  constexpr uint32_t kBoundMs = 200;
  auto boxes = make(kBoundMs);
  clients.unconfirmed = true;
  // Three attempts of about 5 ms each end well within 200 ms, so the posts leave the queue one by
  // one without a drop.
  for (win::WPARAM i = 0; i < 3; ++i) ASSERT_TRUE(boxes->post(kSlow, kNotice, i, 0));
  ASSERT_TRUE(waitUntil([&] { return boxes->pending(kSlow) == 0; }));
  EXPECT_EQ(clients.attempts.load(), 3);
  EXPECT_EQ(clients.dropCount(), 0u);
}

// The 20 ms pause is inside the 150 ms idle bound, so the second notice finds the same thread; 450
// ms is past it, so the third needs a new one.
TEST_F(OutboxTest, TheSenderStaysForTheNextBurstWithinItsIdleBoundThenEnds) {
  constexpr uint32_t kIdleMs = 150;
  auto boxes = make(kUnreachableDropMs, kIdleMs);
  const auto deliveredCount = [&](size_t n) {
    return waitUntil([&] { return clients.takenBy(kQuick).size() == n; });
  };
  ASSERT_TRUE(boxes->post(kQuick, kNotice, 1, 0));
  ASSERT_TRUE(deliveredCount(1));
  std::this_thread::sleep_for(20ms);  // the outbox is empty: its sender waits
  ASSERT_TRUE(boxes->copyData(kQuick, 1, 2, "x"));
  ASSERT_TRUE(deliveredCount(2));
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * kIdleMs));  // past the idle bound
  ASSERT_TRUE(boxes->post(kQuick, kNotice, 3, 0));
  ASSERT_TRUE(deliveredCount(3));
  std::lock_guard hold(clients.mutex);
  ASSERT_EQ(clients.senders.size(), 3u);
  EXPECT_EQ(clients.senders[0], clients.senders[1]);
  EXPECT_NE(clients.senders[1], clients.senders[2]);
}

// The pause is 400 ms against a bound of 200 ms. Counted from the last delivery, the first busy
// answer would drop the window; counted from the second notice, only about 50 ms pass before it
// reads again.
TEST_F(OutboxTest, AnIdleSenderCountsUnreachableFromItsNextNoticeNotFromItsLastDelivery) {
  constexpr uint32_t kBoundMs = 200;
  auto boxes = make(kBoundMs);
  ASSERT_TRUE(boxes->post(kSlow, kNotice, 1, 0));
  ASSERT_TRUE(waitUntil([&] { return clients.takenBy(kSlow).size() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * kBoundMs));  // idle, not unreachable
  clients.busy = true;
  ASSERT_TRUE(boxes->post(kSlow, kNotice, 2, 0));
  std::this_thread::sleep_for(std::chrono::milliseconds(kBoundMs / 4));
  clients.busy = false;
  ASSERT_TRUE(waitUntil([&] { return clients.takenBy(kSlow).size() == 2; }));
  EXPECT_EQ(clients.dropCount(), 0u);
}

TEST_F(OutboxTest, StopDeliversWhatIsQueuedWithinTheDrainThenServesAgain) {
  auto boxes = make(kUnreachableDropMs);
  clients.busy = true;
  for (win::WPARAM i = 0; i < 10; ++i) ASSERT_TRUE(boxes->post(kSlow, kNotice, i, 0));
  std::thread release([&] {
    std::this_thread::sleep_for(50ms);
    clients.busy = false;
  });
  // Returns soon after the tenth notice is taken, a little over 50 ms in, not after the full 5000
  // ms.
  boxes->stop(5000);
  release.join();
  EXPECT_EQ(clients.takenBy(kSlow).size(), 10u);
  // A stop with a window that never reads ends within its drain.
  clients.busy = true;
  // Accepted because stop allows queueing again once its senders are joined.
  ASSERT_TRUE(boxes->post(kSlow, kNotice, 0, 0));
  const auto start = std::chrono::steady_clock::now();
  boxes->stop(50);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2000ms);
  // stop clears the map, so the undelivered notice is gone and the window counts 0.
  EXPECT_EQ(boxes->pending(kSlow), 0u);
}

}  // namespace
}  // namespace vok::jobs
