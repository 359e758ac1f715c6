// The outboxes of the local clients: every notice to a local client's window (a posted job
// notice, a copy-data event) is queued in that window's outbox and delivered by the outbox's own
// sender thread, in the order it was queued. The core and the workers only queue, so a client
// that runs no messages (or whose process is stopped) never holds them up, and a client that is
// merely busy gets every notice once it reads again.
//
// A window whose delivery fails at once (the window or its process is gone), that stays
// unreachable for kUnreachableDropMs, or whose outbox overflows kOutboxCapacity is dropped: the
// log says so, its outbox is emptied, the drop handler is called once (the server removes the
// client from the client list), and notices to it are discarded for kUnreachableDropMs more.
//
// The sender of an outbox stays while its window gets notices: once its outbox is empty it waits
// up to kSenderIdleMs for the next one (so a client's next query costs no new thread and no new
// connection), then ends and is joined by the next queueing or by stop().
//
// Thread: any.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/window.h"

namespace vok::jobs {

// Notices waiting for one window, at the most; one more drops the window.
inline constexpr size_t kOutboxCapacity = 1000;
// A window that has taken nothing for this long is dropped.
inline constexpr uint32_t kUnreachableDropMs = 20000;
// At the server's end, how long the outboxes may take to deliver what is queued (END-APPSERVER).
inline constexpr uint32_t kServerEndDrainMs = 2000;
// One copy-data attempt waits at most this long; a busy window is tried again (the window layer
// withdraws a message that has not started running, so a notice arrives once).
inline constexpr uint32_t kDeliveryAttemptMs = 1000;
// A sender whose outbox is empty waits this long for more before it ends.
inline constexpr uint32_t kSenderIdleMs = 5000;

// One notice: a posted message (job notices) or a copy-data record (events, extra information).
struct OutboxItem {
  bool copyData = false;
  win::UINT message = 0;   // posted: the message; copy-data: dwData
  win::WPARAM wParam = 0;  // posted only; copy-data: the sender window
  win::LPARAM lParam = 0;  // posted only
  std::string text;        // copy-data only
};

// kDone: taken. kUnconfirmed: handed over but not acknowledged in time (a post to a process
// that does not answer: it arrives when the process runs again, so it is not repeated). kBusy:
// not taken yet, try again. kGone: the window or its process is gone.
enum class Delivery { kDone, kUnconfirmed, kBusy, kGone };

class Outboxes {
 public:
  // Delivers one item to a window (the window layer by default).
  using Deliver = std::function<Delivery(win::HWND, const OutboxItem&, uint32_t timeoutMs)>;
  // Called on the sender thread, once per drop, with the dropped window.
  using DropHandler = std::function<void(win::HWND)>;

  Outboxes();
  explicit Outboxes(Deliver deliver, uint32_t unreachableMs = kUnreachableDropMs,
                    uint32_t attemptMs = kDeliveryAttemptMs, uint32_t idleMs = kSenderIdleMs);
  ~Outboxes();
  Outboxes(const Outboxes&) = delete;
  Outboxes& operator=(const Outboxes&) = delete;

  // Queues a posted message / a copy-data record for the window. False when the window is
  // dropped (the notice is discarded) or the outboxes are stopping.
  bool post(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam);
  bool copyData(win::HWND window, win::HWND sender, uint32_t dwData, std::string_view text);
  bool enqueue(win::HWND window, OutboxItem item);

  void setDropHandler(DropHandler handler);

  // Waits at most drainMs for every outbox to be delivered, then stops every sender and joins
  // it (a sender in the middle of an attempt ends within kDeliveryAttemptMs). What is still
  // queued is discarded. Queueing works again afterwards.
  void stop(uint32_t drainMs = 0);

  // Items queued for the window and not yet delivered (for tests and the display).
  size_t pending(win::HWND window);
  bool dropped(win::HWND window);

 private:
  struct Box {
    std::deque<OutboxItem> items;
    bool running = false;  // a sender thread owns delivery; cleared as its last act
    bool idle = false;     // the sender waits on `wake` for the next item
    bool dropped = false;
    bool reported = false;  // the drop is logged and handed to the drop handler
    const char* why = "";
    std::chrono::steady_clock::time_point droppedAt;
    std::thread sender;
    std::condition_variable wake;  // an idle sender: an item, a drop or the stop

    // Marks the window dropped and discards what waits for it.
    void drop(const char* reason);
  };
  using BoxPtr = std::shared_ptr<Box>;

  void run(win::HWND window, BoxPtr box);
  void reapLocked();

  const Deliver deliver_;
  const uint32_t unreachableMs_;
  const uint32_t attemptMs_;
  const uint32_t idleMs_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<win::HWND, BoxPtr> boxes_;
  DropHandler onDrop_;
  bool stopping_ = false;
};

// Delivery through the window layer: PostMessage or SendMessageTimeout(WM_COPYDATA).
Delivery deliverToWindow(win::HWND window, const OutboxItem& item, uint32_t timeoutMs);

// The server's outboxes.
Outboxes& outboxes();

}  // namespace vok::jobs
