// Sent and posted messages, queue reads and timers.
#include "platform/window.h"

#include <memory>

#include "platform/clock.h"
#include "platform/window_queue.h"
#include "platform/window_table.h"
#include "platform/window_transport.h"

namespace vok::win {

using detail::Clock;
using detail::lookup;

// --- Messages.

LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                           UINT timeoutMs, LRESULT* result) {
  // Takes one of three routes: a window of the calling thread has its procedure called directly, a
  // window of another thread gets a queued SentMessage whose completion is awaited here, and a
  // handle that belongs elsewhere goes to the transport. On the first two routes *result is
  // written only when 1 is returned.
  auto w = lookup(hwnd);
  if (!w) {
    if (!detail::belongsElsewhere(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    return transport::sendRemote(hwnd, msg, wParam, lParam, flags, timeoutMs, result) ? 1 : 0;
  }
  if (w->ownerThread == currentThreadId()) {
    // Called directly, because a thread waiting under SMTO_BLOCK for its own queue could not
    // answer itself. Flags and timeout play no part on this route.
    const LRESULT r = detail::callProc(*w, msg, wParam, lParam, {false, 0, currentThreadId()});
    if (result != nullptr) *result = r;
    return 1;
  }
  // The answer wakes the sender through its own queue, so the sender needs one even if it owns no
  // window.
  auto me = detail::currentQueueShared();
  if (!me) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  if ((flags & SMTO_ABORTIFHUNG) != 0 && w->owner->looksHung()) {
    SetLastError(ERROR_TIMEOUT);
    return 0;
  }
  auto sent = std::make_shared<detail::SentMessage>();
  sent->hwnd = hwnd;
  sent->message = msg;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->sender = me;
  sent->senderThread = currentThreadId();
  if (msg == WM_COPYDATA && lParam != 0) {
    // Copied, so a sender that timed out leaves nothing dangling behind.
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(static_cast<intptr_t>(lParam));
    const auto* bytes = static_cast<const char*>(cds->lpData);
    sent->carriesCopyData = true;
    sent->copyDataId = cds->dwData;
    if (bytes != nullptr) sent->copyData.assign(bytes, bytes + cds->cbData);
  }
  // The owner thread can end between the lookup and this push. The push then fails, so the sender
  // does not wait for a message that nobody will run.
  if (!w->owner->pushSent(sent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Serving lets two threads that send to each other both finish: each runs the other's message
  // while it waits for its own answer.
  const bool serve = (flags & SMTO_BLOCK) == 0;
  const auto deadline = timeoutMs == kInfinite
                            ? Clock::time_point::max()
                            : Clock::now() + std::chrono::milliseconds(timeoutMs);
  bool timedOut = false;
  for (;;) {
    if (sent->finished()) break;
    if (serve) {
      if (detail::serveSentMessages(*me)) continue;
    } else {
      // An unread wake-up would keep the eventfd readable, and the sleep below would return at
      // once, over and over.
      me->consumeWake();
    }
    // Checked again once the wake-up is consumed. Completion stores the state before it wakes the
    // sender, so an earlier answer is seen here and a later one ends the sleep.
    if (sent->finished()) break;
    if (Clock::now() >= deadline) {
      sent->withdraw();  // not started: it never runs; running: its result is dropped
      timedOut = true;
      break;
    }
    me->sleep(deadline);
  }
  me->keepExportedFdTrue();
  if (timedOut) {
    SetLastError(ERROR_TIMEOUT);
    return 0;
  }
  // Finished but not kDone means kFailed, as when the window was dropped or its thread ended
  // before the message ran.
  if (sent->state.load(std::memory_order_acquire) != detail::SentMessage::kDone) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (result != nullptr) *result = sent->result;
  return 1;
}

// A 0 can be the procedure's answer or a failed send; a caller that must tell them apart uses
// SendMessageTimeout.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  return SendMessageTimeout(hwnd, msg, wParam, lParam, SMTO_NORMAL, kInfinite, &result) != 0
             ? result
             : 0;
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // lParam points at the sender's COPYDATASTRUCT, which may be gone by the time a posted message
  // is read.
  if (msg == WM_COPYDATA) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return false;
  }
  if (hwnd == 0) return PostThreadMessage(currentThreadId(), msg, wParam, lParam);
  if (auto w = lookup(hwnd)) {
    if (w->owner->pushPosted(MSG{hwnd, msg, wParam, lParam, clock::tickCount(), false}))
      return true;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (!detail::belongsElsewhere(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return transport::postRemote(hwnd, msg, wParam, lParam);
}

bool PostThreadMessage(uint32_t threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return false;
  }
  // The calling thread gets a queue made on demand; another thread must already have one, or the
  // post fails with ERROR_INVALID_THREAD_ID.
  auto queue = threadId == currentThreadId() ? detail::currentQueueShared()
                                             : detail::queueOfThread(threadId);
  if (!queue || !queue->pushPosted(MSG{0, msg, wParam, lParam, clock::tickCount(), false})) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return false;
  }
  return true;
}

void PostQuitMessage(int exitCode) {
  // Sets a flag in the queue instead of adding a message, so messages already posted are still
  // read before the quit.
  if (auto* queue = detail::currentQueue()) queue->postQuit(exitCode);
}

namespace {

// The filter of a queue read; false when hwnd is neither a filter value nor a window of the
// calling thread.
bool makeFilter(HWND hwnd, UINT filterMin, UINT filterMax, detail::MessageFilter& filter) {
  if (hwnd != 0 && hwnd != kThreadMessagesOnly) {
    auto w = lookup(hwnd);
    if (!w || w->ownerThread != currentThreadId()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
  }
  filter = detail::MessageFilter{hwnd, filterMin, filterMax};
  return true;
}

// Reads the queue, running sent messages, until a message, quit, or (when not waiting) nothing.
detail::Found readQueue(detail::ThreadQueue& queue, const detail::MessageFilter& filter,
                        bool remove, Clock::time_point deadline, MSG& msg) {
  for (;;) {
    std::shared_ptr<detail::SentMessage> sent;
    Clock::time_point nextTimer;
    // A sent message comes back claimed and must be run here, outside the queue's lock, since its
    // procedure may use the queue again. The loop then reads afresh, because that procedure may
    // have posted messages or changed timers.
    const detail::Found found = queue.read(filter, remove, sent, msg, nextTimer);
    if (found == detail::Found::kSent) {
      detail::runSent(*sent);
      continue;
    }
    if (found != detail::Found::kNothing) return found;
    const auto until = std::min(deadline, nextTimer);
    // Tested after the read, so even a deadline in the past gets one full look at the queue.
    // Otherwise the sleep ends at the nearer of deadline and next timer: with no deadline and a
    // timer due in 40 ms, it sleeps at most 40 ms and the next read finds the timer.
    if (Clock::now() >= deadline) return found;
    queue.sleep(until);
  }
}

}  // namespace

// Returns 1 for a message, 0 for quit and -1 for a bad argument, so a loop must test for > 0 and
// not merely for nonzero.
int GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  detail::MessageFilter filter;
  auto* queue = detail::currentQueue();
  if (msg == nullptr || queue == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!makeFilter(hwnd, filterMin, filterMax, filter)) return -1;
  const detail::Found found = readQueue(*queue, filter, true, Clock::time_point::max(), *msg);
  // The read consumed the wake-up for the whole queue but took one message. If others remain, the
  // exported descriptor has to be made readable again.
  queue->keepExportedFdTrue();
  // A WM_QUIT posted as a message ends the loop as PostQuitMessage does.
  return found == detail::Found::kQuit || msg->message == WM_QUIT ? 0 : 1;
}

bool PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  detail::MessageFilter filter;
  auto* queue = detail::currentQueue();
  if (msg == nullptr || queue == nullptr || !makeFilter(hwnd, filterMin, filterMax, filter)) {
    return false;
  }
  // The earliest possible deadline has always passed, so readQueue returns instead of sleeping.
  // Waiting sent messages still run first, even when nothing is found.
  const detail::Found found =
      readQueue(*queue, filter, (removeFlags & PM_REMOVE) != 0, Clock::time_point::min(), *msg);
  queue->keepExportedFdTrue();
  return found != detail::Found::kNothing;
}

bool WaitMessage(uint32_t timeoutMs) {
  auto* queue = detail::currentQueue();
  if (queue == nullptr) return false;
  const auto deadline = timeoutMs == kInfinite
                            ? Clock::time_point::max()
                            : Clock::now() + std::chrono::milliseconds(timeoutMs);
  MSG msg;
  // Nothing is removed: msg is scratch space and the message stays for the next GetMessage. Sent
  // messages run during the wait but do not end it.
  const detail::Found found = readQueue(*queue, detail::MessageFilter{}, false, deadline, msg);
  queue->keepExportedFdTrue();
  return found != detail::Found::kNothing;
}

bool TranslateMessage(const MSG*) { return false; }

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    // Only the procedure of a live timer of this thread is called, never an address from a message.
    auto* queue = detail::currentQueue();
    TIMERPROC proc = queue != nullptr ? queue->timerProc(msg->hwnd, msg->wParam) : nullptr;
    // A timer killed or given another procedure since the message was read fails this test. The
    // message then goes on to the window procedure, or is dropped when hwnd is 0.
    if (proc != nullptr && reinterpret_cast<intptr_t>(proc) == msg->lParam) {
      proc(msg->hwnd, WM_TIMER, static_cast<uintptr_t>(msg->wParam), clock::tickCount());
      return 0;
    }
  }
  if (msg->hwnd == 0) return 0;
  auto w = lookup(msg->hwnd);
  // A window procedure runs only on the thread that owns the window, so a message for another
  // thread's window is refused.
  if (!w || w->ownerThread != currentThreadId()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return detail::callProc(*w, msg->message, msg->wParam, msg->lParam,
                          {msg->fromOtherProcess, msg->senderPid, 0});
}

// --- Timers.

uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapseMs, TIMERPROC proc) {
  if (hwnd == 0) {
    auto* queue = detail::currentQueue();
    // setTimer takes id by reference and replaces it for a new thread timer, so the id returned
    // may differ from the one passed in.
    return queue != nullptr && queue->setTimer(0, id, elapseMs, proc) ? id : 0;
  }
  auto w = lookup(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (!w->owner->setTimer(hwnd, id, elapseMs, proc)) return 0;
  return id != 0 ? id : 1;  // success is never 0, even for timer id 0
}

bool KillTimer(HWND hwnd, uintptr_t id) {
  if (hwnd == 0) {
    auto* queue = detail::currentQueue();
    return queue != nullptr && queue->killTimer(0, id);
  }
  // WM_TIMER is made up at read time from the live timers, so a killed timer leaves no generated
  // message waiting in the queue.
  auto w = lookup(hwnd);
  return w && w->owner->killTimer(hwnd, id);
}

// --- Threads.

int queueFd() {
  // The descriptor only signals that something is ready. The caller answers by reading messages,
  // not by reading the descriptor, and gets -1 when there is no queue or it could not be made.
  auto* queue = detail::currentQueue();
  return queue != nullptr ? queue->exportedFd() : -1;
}

}  // namespace vok::win
