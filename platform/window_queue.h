// The message queue of one thread: messages sent to it that wait to run, posted messages, the quit
// flag and the timers; and the wake-up descriptor its owner thread sleeps on.
//
// Thread: the producer side (push*, wake, timers, dropWindow) from any thread; the take and wait
// side from the owner thread only. Internal to platform/window and platform/sync.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/window.h"

namespace vok::win::transport {
class PeerConnection;
}

namespace vok::win::detail {

using Clock = std::chrono::steady_clock;

class ThreadQueue;

// One message sent to a window of another thread, or arriving from another process. The object
// is also the reply: shared by the sender and the owner thread, freed by whichever lets go last.
struct SentMessage {
  enum State : int { kQueued, kRunning, kDone, kFailed, kWithdrawn };

  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // WM_COPYDATA travels by value between threads and processes.
  bool carriesCopyData = false;
  uintptr_t copyDataId = 0;
  std::vector<char> copyData;

  std::atomic<int> state{kQueued};
  LRESULT result = 0;  // written before state becomes kDone

  // Where the reply goes: a waiting thread of this process, or a connection of another process.
  std::shared_ptr<ThreadQueue> sender;
  uint32_t senderThread = 0;  // the sending thread of this process; 0 from another process
  std::shared_ptr<transport::PeerConnection> remote;
  uint32_t requestId = 0;

  // The owner thread claims the message before running it; false when it was withdrawn.
  bool claim() {
    int expected = kQueued;
    return state.compare_exchange_strong(expected, kRunning);
  }
  // The sender gives up before the message ran; false when it is already running or done.
  bool withdraw() {
    int expected = kQueued;
    return state.compare_exchange_strong(expected, kWithdrawn);
  }
  bool finished() const {
    const int s = state.load(std::memory_order_acquire);
    return s == kDone || s == kFailed;
  }
};

// Completes a sent message: stores the result, tells the sender (wakes the waiting thread, or
// writes the reply to the other process).
void completeSent(SentMessage& sent, bool ok, LRESULT result);

struct Timer {
  HWND hwnd = 0;
  uintptr_t id = 0;
  uint32_t periodMs = 0;
  Clock::time_point due;
  TIMERPROC proc = nullptr;
};

// What a queue read found.
enum class Found { kNothing, kSent, kMessage, kQuit };

struct MessageFilter {
  HWND hwnd = 0;  // 0 any, kThreadMessagesOnly, or a window
  UINT min = 0;
  UINT max = 0;
  bool matches(HWND h, UINT msg) const;
};

class ThreadQueue : public std::enable_shared_from_this<ThreadQueue> {
 public:
  explicit ThreadQueue(uint32_t threadId);
  ~ThreadQueue();
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  uint32_t threadId() const { return threadId_; }
  bool valid() const { return wakeFd_ >= 0; }

  // --- Producers (any thread). False once the owner thread has ended.
  [[nodiscard]] bool pushSent(std::shared_ptr<SentMessage> sent);
  [[nodiscard]] bool pushPosted(const MSG& msg);
  void postQuit(int exitCode);
  // Wakes the owner thread from its wait (sync objects use it).
  void wake();
  // SMTO_ABORTIFHUNG: the owner has not read its queue for 5 s and is not waiting in it.
  bool looksHung() const;

  // --- Timers (any thread of the process; they fire on the owner thread).
  // A thread timer (hwnd 0) that is new gets its id here. False once the owner has ended.
  bool setTimer(HWND hwnd, uintptr_t& id, uint32_t periodMs, TIMERPROC proc);
  bool killTimer(HWND hwnd, uintptr_t id);

  // A window of this thread is gone: its timers and posted messages go, its waiting sent
  // messages fail.
  void dropWindow(HWND hwnd);

  // --- Owner thread.
  // The next sent message that is still wanted (claimed), or null.
  std::shared_ptr<SentMessage> takeSent();
  // One read of the queue: a sent message first (returned in sent, claimed), then a posted
  // message, the quit, a due timer matching the filter. nextTimer receives the earliest due time
  // of a matching timer not yet due (Clock::time_point::max() when none).
  Found read(const MessageFilter& filter, bool remove, std::shared_ptr<SentMessage>& sent, MSG& msg,
             Clock::time_point& nextTimer);
  // True when a posted message or quit (postedOrQuit) or a due timer (timers) is there.
  bool hasInput(bool postedOrQuit, bool timers);
  // The earliest time a timer of the queue is due (Clock::time_point::max() when none).
  Clock::time_point nextTimerDue();
  // Sleeps until woken, the deadline passes, or extraFd (when >= 0) has events; returns the
  // extra descriptor's revents (0 when it was not the reason).
  short sleep(Clock::time_point deadline, int extraFd = -1, short extraEvents = 0);
  // The owner thread leaves a wait that may have swallowed a wake-up meant for what it did not
  // read: keep the exported descriptor readable while messages remain.
  void keepExportedFdTrue();
  // Forgets a pending wake-up (a wait that does not read the queue before it sleeps again).
  void consumeWake();
  // The timer procedure of a live timer, so that DispatchMessage never calls an address that
  // merely arrived in a message.
  TIMERPROC timerProc(HWND hwnd, uintptr_t id);
  // The descriptor for QSocketNotifier (made on first use).
  int exportedFd();
  // The owner thread ends: fail every waiting sent message; later pushes fail.
  void threadEnded();

 private:
  void wakeLocked();
  void consumeWakeLocked();
  std::shared_ptr<SentMessage> takeSentLocked();
  void armTimerFdLocked();
  bool readyLocked() const;

  const uint32_t threadId_;
  int wakeFd_ = -1;   // eventfd, the owner's sleep
  int epollFd_ = -1;  // exported descriptor: wakeFd_ and timerFd_
  int timerFd_ = -1;

  mutable std::mutex mutex_;
  bool wakePending_ = false;
  bool ended_ = false;
  std::deque<std::shared_ptr<SentMessage>> sent_;
  std::deque<MSG> posted_;
  bool quit_ = false;
  int quitCode_ = 0;
  std::vector<Timer> timers_;
  uintptr_t nextThreadTimerId_ = 1;
  std::atomic<uint32_t> lastReadTick_{0};
  std::atomic<bool> sleeping_{false};
  std::atomic<bool> exported_{false};
};

// The calling thread's queue, made on first use (nullptr only when the system refused an eventfd).
ThreadQueue* currentQueue();
std::shared_ptr<ThreadQueue> currentQueueShared();
// The queue of a thread of this process, if it has one.
std::shared_ptr<ThreadQueue> queueOfThread(uint32_t threadId);

// Runs the sent messages waiting for the calling thread; true when at least one ran.
bool serveSentMessages(ThreadQueue& queue);
// Runs one sent message on the owner thread.
void runSent(SentMessage& sent);
// The thread has ended: its windows leave the tables without their procedures being called.
void forgetWindowsOfThread(uint32_t threadId);

}  // namespace vok::win::detail
