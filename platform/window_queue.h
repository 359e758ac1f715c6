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
#include <vector>

#include "platform/annotated_mutex.h"
#include "platform/thread_annotations.h"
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

  // The message itself, set by the sender before the push and only read afterwards.
  HWND hwnd = 0;      // the target window
  UINT message = 0;   // the message number
  WPARAM wParam = 0;  // its first argument
  LPARAM lParam = 0;  // its second argument; unused when the message carries copy data
  // WM_COPYDATA travels by value between threads and processes.
  bool carriesCopyData = false;  // the procedure gets a COPYDATASTRUCT made of the two below
  uintptr_t copyDataId = 0;      // COPYDATASTRUCT's dwData
  std::vector<char> copyData;    // a copy of COPYDATASTRUCT's bytes

  // kQueued -> kRunning (claim) -> kDone or kFailed; or kQueued -> kWithdrawn (the sender gave
  // up). The one field both sides write; the compare-exchanges decide who owns the message.
  std::atomic<int> state{kQueued};
  LRESULT result = 0;  // the procedure's answer; written before state becomes kDone

  // Where the reply goes: a waiting thread of this process, or a connection of another process.
  std::shared_ptr<ThreadQueue> sender;  // the waiting thread's queue, woken at the end
  uint32_t senderThread = 0;  // the sending thread of this process; 0 from another process
  std::shared_ptr<transport::PeerConnection> remote;  // the connection the reply is written to
  uint32_t requestId = 0;                             // the other process's number for the reply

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

// One timer of a thread (SetTimer); it fires on the owner thread as WM_TIMER.
struct Timer {
  HWND hwnd = 0;             // the window it belongs to; 0 for a thread timer
  uintptr_t id = 0;          // its id (the caller's, or one given for a new thread timer)
  uint32_t periodMs = 0;     // the period, clamped to 10 ms .. 0x7FFFFFFF ms
  Clock::time_point due;     // when it fires next
  TIMERPROC proc = nullptr;  // the procedure WM_TIMER calls; nullptr: the window procedure
};

// What a queue read found.
enum class Found { kNothing, kSent, kMessage, kQuit };

struct MessageFilter {
  HWND hwnd = 0;  // 0 any, kThreadMessagesOnly, or a window
  UINT min = 0;   // the lowest message number taken; min and max both 0: every message
  UINT max = 0;   // the highest message number taken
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
  [[nodiscard]] bool pushSent(std::shared_ptr<SentMessage> sent) VOK_EXCLUDES(mutex_);
  [[nodiscard]] bool pushPosted(const MSG& msg) VOK_EXCLUDES(mutex_);
  void postQuit(int exitCode) VOK_EXCLUDES(mutex_);
  // Wakes the owner thread from its wait (sync objects use it).
  void wake() VOK_EXCLUDES(mutex_);
  // SMTO_ABORTIFHUNG: the owner has not read its queue for 5 s and is not waiting in it.
  bool looksHung() const;

  // --- Timers (any thread of the process; they fire on the owner thread).
  // A thread timer (hwnd 0) that is new gets its id here. False once the owner has ended.
  bool setTimer(HWND hwnd, uintptr_t& id, uint32_t periodMs, TIMERPROC proc) VOK_EXCLUDES(mutex_);
  bool killTimer(HWND hwnd, uintptr_t id) VOK_EXCLUDES(mutex_);

  // A window of this thread is gone: its timers and posted messages go, its waiting sent
  // messages fail.
  void dropWindow(HWND hwnd) VOK_EXCLUDES(mutex_);

  // --- Owner thread.
  // The next sent message that is still wanted (claimed), or null.
  std::shared_ptr<SentMessage> takeSent() VOK_EXCLUDES(mutex_);
  // One read of the queue: a sent message first (returned in sent, claimed), then a posted
  // message, the quit, a due timer matching the filter. nextTimer receives the earliest due time
  // of a matching timer not yet due (Clock::time_point::max() when none).
  Found read(const MessageFilter& filter, bool remove, std::shared_ptr<SentMessage>& sent, MSG& msg,
             Clock::time_point& nextTimer) VOK_EXCLUDES(mutex_);
  // True when a posted message or quit (postedOrQuit) or a due timer (timers) is there.
  bool hasInput(bool postedOrQuit, bool timers) VOK_EXCLUDES(mutex_);
  // The earliest time a timer of the queue is due (Clock::time_point::max() when none).
  Clock::time_point nextTimerDue() VOK_EXCLUDES(mutex_);
  // Sleeps until woken, the deadline passes, or extraFd (when >= 0) has events; returns the
  // extra descriptor's revents (0 when it was not the reason).
  short sleep(Clock::time_point deadline, int extraFd = -1, short extraEvents = 0);
  // The owner thread leaves a wait that may have swallowed a wake-up meant for what it did not
  // read: keep the exported descriptor readable while messages remain.
  void keepExportedFdTrue() VOK_EXCLUDES(mutex_);
  // Forgets a pending wake-up (a wait that does not read the queue before it sleeps again).
  void consumeWake() VOK_EXCLUDES(mutex_);
  // The timer procedure of a live timer, so that DispatchMessage never calls an address that
  // merely arrived in a message.
  TIMERPROC timerProc(HWND hwnd, uintptr_t id) VOK_EXCLUDES(mutex_);
  // The descriptor for QSocketNotifier (made on first use).
  int exportedFd() VOK_EXCLUDES(mutex_);
  // The owner thread ends: fail every waiting sent message; later pushes fail.
  void threadEnded() VOK_EXCLUDES(mutex_);

 private:
  // A wake-up of the owner: marked pending under the lock, and written to the descriptor by the
  // caller once it has let the lock go (markWakeLocked() true), so that the woken owner, which
  // may run at once on the waker's CPU, never finds the lock still held by its waker.
  // wakeLocked() writes under the lock, for the rare callers that hold it anyway.
  [[nodiscard]] bool markWakeLocked() VOK_REQUIRES(mutex_);
  void writeWake();
  void wakeLocked() VOK_REQUIRES(mutex_);
  void consumeWakeLocked() VOK_REQUIRES(mutex_);
  std::shared_ptr<SentMessage> takeSentLocked() VOK_REQUIRES(mutex_);
  void armTimerFdLocked() VOK_REQUIRES(mutex_);
  bool readyLocked() const VOK_REQUIRES(mutex_);

  const uint32_t threadId_;  // the owner thread
  int wakeFd_ = -1;          // eventfd the owner sleeps on; set at construction, then only read

  mutable Mutex mutex_;
  int epollFd_ VOK_GUARDED_BY(mutex_) = -1;  // exported descriptor: wakeFd_ and timerFd_
  int timerFd_ VOK_GUARDED_BY(mutex_) = -1;  // timerfd armed for the earliest timer, once exported
  bool wakePending_ VOK_GUARDED_BY(mutex_) = false;  // a wake-up written (or being written), unread
  bool ended_ VOK_GUARDED_BY(mutex_) = false;        // the owner thread has ended: pushes fail
  std::deque<std::shared_ptr<SentMessage>> sent_ VOK_GUARDED_BY(mutex_);  // sent, not yet taken
  std::deque<MSG> posted_ VOK_GUARDED_BY(mutex_);  // posted messages, in the order posted
  bool quit_ VOK_GUARDED_BY(mutex_) = false;       // PostQuitMessage was called, WM_QUIT not read
  int quitCode_ VOK_GUARDED_BY(mutex_) = 0;        // its exit code
  std::vector<Timer> timers_ VOK_GUARDED_BY(mutex_);  // the live timers; a few, scanned linearly
  uintptr_t nextThreadTimerId_ VOK_GUARDED_BY(mutex_) = 1;  // next id tried for a thread timer
  // Lock-free: read by other threads' SendMessageTimeout (looksHung) and by keepExportedFdTrue.
  std::atomic<uint32_t> lastReadTick_{0};  // tick count of the owner's last read of the queue
  std::atomic<bool> sleeping_{false};      // the owner is in sleep(): waiting, not hung
  std::atomic<bool> exported_{false};      // exportedFd() made the descriptor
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
