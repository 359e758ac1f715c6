#include "platform/window_queue.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <unordered_map>

#include "platform/clock.h"
#include "platform/window_transport.h"

namespace vok::win::detail {

namespace {

constexpr uint32_t kMinTimerMs = 10;
constexpr uint32_t kMaxTimerMs = 0x7FFFFFFF;
constexpr uint32_t kHungAfterMs = 5000;

timespec toTimespec(Clock::duration d) {
  // ppoll rejects a negative timeout, so a time already past becomes zero. A duration of 1.5 s
  // gives 1,500,000,000 ns and so tv_sec 1, tv_nsec 500,000,000.
  if (d < Clock::duration::zero()) d = Clock::duration::zero();
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return ts;
}

// Threads of this process that have a queue, by thread id (PostThreadMessage).
struct QueueDirectory {
  Mutex mutex;
  // Weak, so the directory does not keep the queue of an ended thread alive.
  std::unordered_map<uint32_t, std::weak_ptr<ThreadQueue>> byThread VOK_GUARDED_BY(mutex);
};

QueueDirectory& directory() {
  static auto* d = new QueueDirectory;  // lives to the end of the process: threads may outlive main
  return *d;
}

// Owns the calling thread's queue; at thread end its windows and waiting messages go.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (!queue) return;
    const uint32_t tid = queue->threadId();
    // The windows leave the tables first, so new lookups fail. A sender that already found the
    // window is then refused by threadEnded's flag, or has its queued message failed.
    forgetWindowsOfThread(tid);
    queue->threadEnded();
    QueueDirectory& d = directory();
    ScopedLock lock(d.mutex);
    d.byThread.erase(tid);
  }
};

thread_local QueueHolder t_holder;

// The thread reads its connections inside sleep(): what it queues for itself needs no wake-up,
// since every caller of sleep() reads the queue when it returns.
thread_local bool t_readingOwnFrames = false;

}  // namespace

bool MessageFilter::matches(HWND h, UINT msg) const {
  if (hwnd == kThreadMessagesOnly) {
    if (h != 0) return false;
  } else if (hwnd != 0 && h != hwnd) {
    return false;
  }
  // Both bounds 0 means no range, but one bound alone still counts: min 5 with max 0 matches
  // nothing.
  if (min == 0 && max == 0) return true;
  return msg >= min && msg <= max;
}

void completeSent(SentMessage& sent, bool ok, LRESULT result) {
  // Call only after a successful claim(). The result is written before the release store, so a
  // sender that sees the final state through finished() also sees the result.
  sent.result = ok ? result : 0;
  sent.state.store(ok ? SentMessage::kDone : SentMessage::kFailed, std::memory_order_release);
  // Woken after the state is stored; the other way round, the sender could look, find nothing and
  // sleep on.
  if (sent.sender) sent.sender->wake();
  if (sent.remote)
    sent.remote->reply(sent.requestId, ok ? transport::kStatusOk : transport::kStatusNoWindow,
                       sent.result);
}

ThreadQueue::ThreadQueue(uint32_t threadId) : threadId_(threadId) {
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  waitEpollFd_ = wakeFd_ >= 0 ? epoll_create1(EPOLL_CLOEXEC) : -1;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = wakeFd_;
  if (waitEpollFd_ >= 0 && epoll_ctl(waitEpollFd_, EPOLL_CTL_ADD, wakeFd_, &ev) != 0) {
    close(waitEpollFd_);
    waitEpollFd_ = -1;  // sleep polls instead
  }
  lastReadTick_ = clock::tickCount();
}

ThreadQueue::~ThreadQueue() {
  if (waitEpollFd_ >= 0) close(waitEpollFd_);
  if (epollFd_ >= 0) close(epollFd_);
  if (timerFd_ >= 0) close(timerFd_);
  if (wakeFd_ >= 0) close(wakeFd_);
}

bool ThreadQueue::markWakeLocked() {
  if (wakePending_) return false;
  if (t_readingOwnFrames && threadId_ == currentThreadId()) return false;
  wakePending_ = true;
  return true;
}

void ThreadQueue::writeWake() {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

void ThreadQueue::wakeLocked() {
  if (markWakeLocked()) writeWake();
}

void ThreadQueue::consumeWakeLocked() {
  if (!wakePending_) return;
  uint64_t value = 0;
  // Nothing to read yet: the waker's write is on its way (it writes after letting the lock go),
  // and the wake-up stays pending until a read takes it.
  if (::read(wakeFd_, &value, sizeof value) == static_cast<ssize_t>(sizeof value))
    wakePending_ = false;
}

void ThreadQueue::wake() {
  bool write = false;
  {
    ScopedLock lock(mutex_);
    write = markWakeLocked();
  }
  if (write) writeWake();
}

bool ThreadQueue::pushSent(std::shared_ptr<SentMessage> sent) {
  bool write = false;
  {
    ScopedLock lock(mutex_);
    if (ended_) return false;
    sent_.push_back(std::move(sent));
    write = markWakeLocked();
  }
  if (write) writeWake();
  return true;
}

bool ThreadQueue::pushPosted(const MSG& msg) {
  bool write = false;
  {
    ScopedLock lock(mutex_);
    if (ended_) return false;
    posted_.push_back(msg);
    write = markWakeLocked();
  }
  if (write) writeWake();
  return true;
}

void ThreadQueue::postQuit(int exitCode) {
  bool write = false;
  {
    ScopedLock lock(mutex_);
    quit_ = true;
    quitCode_ = exitCode;
    write = markWakeLocked();
  }
  if (write) writeWake();
}

bool ThreadQueue::looksHung() const {
  if (sleeping_.load(std::memory_order_relaxed)) return false;
  // Strictly more than the limit: 5000 ms since the last read is not yet hung, 5001 ms is.
  return clock::tickCount() - lastReadTick_.load(std::memory_order_relaxed) > kHungAfterMs;
}

bool ThreadQueue::setTimer(HWND hwnd, uintptr_t& id, uint32_t periodMs, TIMERPROC proc) {
  periodMs = std::clamp(periodMs, kMinTimerMs, kMaxTimerMs);
  ScopedLock lock(mutex_);
  if (ended_) return false;
  auto same = std::find_if(timers_.begin(), timers_.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  // An id that names a live thread timer replaces that timer and keeps its id; any other id passed
  // for a thread timer is overwritten.
  if (hwnd == 0 && same == timers_.end()) {
    // A new thread timer gets an id of its own.
    do {
      id = nextThreadTimerId_++;
      // Steps over 0 on wraparound, since SetTimer returns 0 for failure. The loop condition also
      // passes over ids still in use.
      if (nextThreadTimerId_ == 0) nextThreadTimerId_ = 1;
    } while (id == 0 || std::any_of(timers_.begin(), timers_.end(),
                                    [&](const Timer& t) { return t.hwnd == 0 && t.id == id; }));
  }
  // A replaced timer starts a full period from now; the time already waited is lost.
  Timer timer{hwnd, id, periodMs, Clock::now() + std::chrono::milliseconds(periodMs), proc};
  if (same != timers_.end()) {
    *same = timer;
  } else {
    timers_.push_back(timer);
  }
  armTimerFdLocked();
  // An owner sleeping in its queue could sleep past the new time.
  if (currentThreadId() != threadId_) wakeLocked();
  return true;
}

bool ThreadQueue::killTimer(HWND hwnd, uintptr_t id) {
  ScopedLock lock(mutex_);
  const auto before = timers_.size();
  std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  armTimerFdLocked();
  return timers_.size() != before;
}

void ThreadQueue::dropWindow(HWND hwnd) {
  // Collected under the lock but completed after it. Completing locks the sender's queue, and two
  // threads doing that while holding their own locks could deadlock.
  std::vector<std::shared_ptr<SentMessage>> orphans;
  {
    ScopedLock lock(mutex_);
    std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd; });
    std::erase_if(posted_, [&](const MSG& m) { return m.hwnd == hwnd; });
    for (auto it = sent_.begin(); it != sent_.end();) {
      if ((*it)->hwnd == hwnd) {
        orphans.push_back(std::move(*it));
        it = sent_.erase(it);
      } else {
        ++it;
      }
    }
    armTimerFdLocked();
  }
  for (auto& s : orphans) {
    // A failed claim means the sender withdrew and nobody waits for the answer.
    if (s->claim()) completeSent(*s, false, 0);
  }
}

std::shared_ptr<SentMessage> ThreadQueue::takeSentLocked() {
  while (!sent_.empty()) {
    auto s = std::move(sent_.front());
    sent_.pop_front();
    if (s->claim()) return s;  // skips the withdrawn
  }
  return nullptr;
}

std::shared_ptr<SentMessage> ThreadQueue::takeSent() {
  ScopedLock lock(mutex_);
  lastReadTick_.store(clock::tickCount(), std::memory_order_relaxed);
  // Consumes the wake-up for all waiting messages but returns only one, so the caller must repeat
  // until null, as serveSentMessages does.
  consumeWakeLocked();
  return takeSentLocked();
}

Found ThreadQueue::read(const MessageFilter& filter, bool remove,
                        std::shared_ptr<SentMessage>& sent, MSG& msg,
                        Clock::time_point& nextTimer) {
  nextTimer = Clock::time_point::max();
  ScopedLock lock(mutex_);
  lastReadTick_.store(clock::tickCount(), std::memory_order_relaxed);
  consumeWakeLocked();
  if (timerFd_ >= 0) {
    uint64_t expirations = 0;
    // Drained so that the exported descriptor stops showing the timer as ready. No timer is lost,
    // as the due times are kept in timers_.
    [[maybe_unused]] ssize_t n = ::read(timerFd_, &expirations, sizeof expirations);
  }
  // Sent messages ignore the filter, so a narrow read cannot leave a sender waiting.
  if ((sent = takeSentLocked())) return Found::kSent;
  for (auto it = posted_.begin(); it != posted_.end(); ++it) {
    if (!filter.matches(it->hwnd, it->message)) continue;
    msg = *it;
    // Erasing invalidates the iterator, so the function returns straight after. Messages the
    // filter skipped keep their place.
    if (remove) posted_.erase(it);
    return Found::kMessage;
  }
  // Comes after the posted messages and ignores the filter. A posted message that does not match
  // does not hold the quit back.
  if (quit_) {
    msg = MSG{0, WM_QUIT, static_cast<WPARAM>(static_cast<int64_t>(quitCode_)), 0,
              clock::tickCount()};
    if (remove) quit_ = false;
    return Found::kQuit;
  }
  const auto now = Clock::now();
  Timer* due = nullptr;
  for (Timer& t : timers_) {
    if (!filter.matches(t.hwnd, WM_TIMER)) continue;
    if (t.due <= now) {
      // Of several due timers the one waiting longest wins, so a short period cannot starve the
      // others.
      if (due == nullptr || t.due < due->due) due = &t;
    } else {
      nextTimer = std::min(nextTimer, t.due);
    }
  }
  if (due == nullptr) return Found::kNothing;
  msg = MSG{due->hwnd, WM_TIMER, static_cast<WPARAM>(due->id),
            static_cast<LPARAM>(reinterpret_cast<intptr_t>(due->proc)), clock::tickCount()};
  if (remove) {
    // Missed periods coalesce into this one message; the phase is kept when on time.
    const auto period = std::chrono::milliseconds(due->periodMs);
    due->due += period;
    // With a period of 100 ms and a due time of 1000, a read at 1030 sets 1100 and keeps the
    // rhythm. A read at 1250 finds 1100 already past and sets 1350.
    if (due->due <= now) due->due = now + period;
    armTimerFdLocked();
  }
  return Found::kMessage;
}

bool ThreadQueue::hasInput(bool postedOrQuit, bool timers) {
  ScopedLock lock(mutex_);
  // Sent messages are not counted here, unlike in readyLocked().
  if (postedOrQuit && (!posted_.empty() || quit_)) return true;
  if (!timers) return false;
  const auto now = Clock::now();
  return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.due <= now; });
}

Clock::time_point ThreadQueue::nextTimerDue() {
  ScopedLock lock(mutex_);
  auto earliest = Clock::time_point::max();
  for (const Timer& t : timers_) earliest = std::min(earliest, t.due);
  return earliest;
}

short ThreadQueue::sleep(Clock::time_point deadline, int extraFd, short extraEvents) {
  // A frame the I/O thread left to this thread is read instead of waiting: the caller reads the
  // queue next.
  t_readingOwnFrames = true;
  const bool leftFrames = transport::takeLeftFrames();
  t_readingOwnFrames = false;
  if (leftFrames) return 0;
  return waitEpollFd_ >= 0 ? sleepInSet(deadline, extraFd, extraEvents)
                           : sleepPolling(deadline, extraFd, extraEvents);
}

namespace {

constexpr uint32_t kGoneEvents = EPOLLRDHUP | EPOLLHUP | EPOLLERR;

// Brings the entries of an epoll set in line with the connections wanted in it: those no longer
// wanted leave, new ones join with events. Calls only for what changed. onAdded runs for each
// connection that joined.
template <typename T, typename OnAdded>
void syncSet(int epollFd, std::vector<std::pair<std::weak_ptr<T>, int>>& in,
             const std::vector<std::pair<int, std::shared_ptr<T>>>& wanted, uint32_t events,
             OnAdded onAdded) {
  std::erase_if(in, [&](const auto& entry) {
    const auto conn = entry.first.lock();
    if (!conn) return true;  // closed: the set has forgotten it
    for (const auto& w : wanted) {
      if (w.second == conn) return false;
    }
    epoll_ctl(epollFd, EPOLL_CTL_DEL, entry.second, nullptr);
    return true;
  });
  for (const auto& want : wanted) {
    const int fd = want.first;
    const auto& conn = want.second;
    const bool known = std::any_of(in.begin(), in.end(),
                                   [&](const auto& entry) { return entry.first.lock() == conn; });
    if (known) continue;
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = fd;
    if (epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) != 0) continue;
    in.emplace_back(conn, fd);
    onAdded(conn);
  }
}

}  // namespace

short ThreadQueue::sleepInSet(Clock::time_point deadline, int extraFd, short extraEvents) {
  // The set holds the thread's connections to other processes (a peer that goes wakes the
  // thread, which closes its connection; a reply wakes the wait for it) and the endpoint's
  // connections whose last message was for a window of this thread, ahead of the I/O thread's
  // registration: the thread reads those itself, instead of being woken by the I/O thread after
  // it read them. Reused: sleep never runs inside sleep.
  thread_local std::vector<std::pair<int, std::shared_ptr<void>>> own;
  thread_local std::vector<std::pair<int, std::shared_ptr<transport::PeerConnection>>> routed;
  thread_local std::vector<std::shared_ptr<transport::PeerConnection>> peers;
  own.clear();
  transport::connectionsForWait(own);
  syncSet(waitEpollFd_, ownWatched_, own, EPOLLIN | EPOLLRDHUP,
          [](const std::shared_ptr<void>&) {});
  peers.clear();
  transport::peersRoutedHere(peers);
  routed.clear();
  for (const auto& peer : peers) routed.emplace_back(peer->fd(), peer);
  syncSet(waitEpollFd_, watched_, routed, EPOLLIN | EPOLLEXCLUSIVE,
          [](const auto& peer) { transport::putIoThreadBehind(*peer); });
  // The connection waited on is one of the thread's, unless it has left the thread's table
  // meanwhile (its peer went while an inner wait ran): then it joins for this wait only.
  bool extraJoined = false;
  if (extraFd >= 0 && std::none_of(own.begin(), own.end(),
                                   [&](const auto& entry) { return entry.first == extraFd; })) {
    epoll_event ev{};
    ev.events = static_cast<uint32_t>(extraEvents) | EPOLLRDHUP;
    ev.data.fd = extraFd;
    extraJoined = epoll_ctl(waitEpollFd_, EPOLL_CTL_ADD, extraFd, &ev) == 0;
    if (!extraJoined) return sleepPolling(deadline, extraFd, extraEvents);
  }
  // Nothing but the queue (a thread that neither sends to nor hears from other processes):
  // its descriptor alone, which costs less.
  if (extraFd < 0 && own.empty() && routed.empty()) return sleepPolling(deadline, -1, 0);
  timespec ts{};
  timespec* timeout = nullptr;
  if (deadline != Clock::time_point::max()) {
    ts = toTimespec(deadline - Clock::now());
    timeout = &ts;
  }
  epoll_event events[16];
  sleeping_.store(true, std::memory_order_relaxed);
  const int n = epoll_pwait2(waitEpollFd_, events, 16, timeout, nullptr);
  sleeping_.store(false, std::memory_order_relaxed);
  if (extraJoined) epoll_ctl(waitEpollFd_, EPOLL_CTL_DEL, extraFd, nullptr);
  short extra = 0;
  bool gone = false;
  // What the thread queues for itself while reading needs no wake-up: the caller reads the
  // queue next.
  t_readingOwnFrames = true;
  for (int i = 0; i < n; ++i) {
    const int fd = events[i].data.fd;
    const uint32_t ev = events[i].events;
    if (fd == wakeFd_) continue;
    if (fd == extraFd) {
      extra = static_cast<short>(ev);  // the epoll bits used are the poll bits
      gone = gone || (ev & kGoneEvents) != 0;
      continue;
    }
    auto peer = std::find_if(routed.begin(), routed.end(),
                             [&](const auto& entry) { return entry.first == fd; });
    if (peer != routed.end()) {
      transport::readPeerFrames(peer->second);
    } else if ((ev & kGoneEvents) != 0) {
      gone = true;
    } else if ((ev & EPOLLIN) != 0) {
      transport::readReplyOn(fd);  // for a wait further out, or late
    }
  }
  t_readingOwnFrames = false;
  // Lets go of them: a connection the I/O thread drops is closed without this thread.
  peers.clear();
  routed.clear();
  own.clear();
  if (gone) transport::dropGoneConnections();
  return extra;
}

short ThreadQueue::sleepPolling(Clock::time_point deadline, int extraFd, short extraEvents) {
  // The thread's connections are watched (a peer that goes wakes the thread, which closes its
  // connection); the endpoint's connections are the I/O thread's.
  thread_local std::vector<pollfd> fds;
  fds.assign({{wakeFd_, POLLIN, 0}});
  if (extraFd >= 0) fds.push_back({extraFd, static_cast<short>(extraEvents | POLLRDHUP), 0});
  const size_t own = fds.size();
  transport::watchConnections(fds, extraFd);
  timespec ts{};
  timespec* timeout = nullptr;
  if (deadline != Clock::time_point::max()) {
    ts = toTimespec(deadline - Clock::now());
    timeout = &ts;
  }
  sleeping_.store(true, std::memory_order_relaxed);
  const int n = ppoll(fds.data(), fds.size(), timeout, nullptr);
  sleeping_.store(false, std::memory_order_relaxed);
  if (n <= 0) return 0;
  const short extra = extraFd >= 0 ? fds[1].revents : 0;
  if ((extra & kGoneEvents) != 0 ||
      std::any_of(fds.begin() + static_cast<ptrdiff_t>(own), fds.end(),
                  [](const pollfd& p) { return p.revents != 0; })) {
    transport::dropGoneConnections();
  }
  return extra;
}

bool ThreadQueue::readyLocked() const {
  if (!sent_.empty() || !posted_.empty() || quit_) return true;
  const auto now = Clock::now();
  return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.due <= now; });
}

void ThreadQueue::consumeWake() {
  ScopedLock lock(mutex_);
  consumeWakeLocked();
}

TIMERPROC ThreadQueue::timerProc(HWND hwnd, uintptr_t id) {
  ScopedLock lock(mutex_);
  for (const Timer& t : timers_) {
    // A null result means either no such timer or one without a procedure; DispatchMessage treats
    // both alike.
    if (t.hwnd == hwnd && t.id == id) return t.proc;
  }
  return nullptr;
}

void ThreadQueue::keepExportedFdTrue() {
  // The wait ends: a frame left to this thread is read now, not when it next waits.
  transport::takeLeftFrames();
  if (!exported_.load(std::memory_order_acquire)) return;
  ScopedLock lock(mutex_);
  if (epollFd_ < 0) return;
  if (readyLocked()) wakeLocked();
}

void ThreadQueue::armTimerFdLocked() {
  // Does nothing until exportedFd() has made the timerfd; before that the owner's sleep deadline
  // covers the timers. Each change to timers_ must be followed by this call.
  if (timerFd_ < 0) return;
  itimerspec due{};
  // With no timers the zeroed value disarms the timerfd.
  if (!timers_.empty()) {
    auto earliest = timers_.front().due;
    for (const Timer& t : timers_) earliest = std::min(earliest, t.due);
    due.it_value = toTimespec(earliest.time_since_epoch());
    // {0, 0} would disarm: a time already past must still fire.
    if (due.it_value.tv_sec == 0 && due.it_value.tv_nsec == 0) due.it_value.tv_nsec = 1;
  }
  timerfd_settime(timerFd_, TFD_TIMER_ABSTIME, &due, nullptr);
}

int ThreadQueue::exportedFd() {
  ScopedLock lock(mutex_);
  if (epollFd_ >= 0) return epollFd_;
  if (wakeFd_ < 0) return -1;
  timerFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  epoll_event wakeEvent{};
  wakeEvent.events = EPOLLIN;
  epoll_event timerEvent{};
  timerEvent.events = EPOLLIN;
  if (timerFd_ < 0 || epollFd_ < 0 ||
      epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &wakeEvent) != 0 ||
      epoll_ctl(epollFd_, EPOLL_CTL_ADD, timerFd_, &timerEvent) != 0) {
    // Undoes a partial setup and resets both fields, so a later call can try again from the start.
    if (epollFd_ >= 0) close(epollFd_);
    if (timerFd_ >= 0) close(timerFd_);
    epollFd_ = timerFd_ = -1;
    return -1;
  }
  armTimerFdLocked();
  // Timers and messages may predate the descriptor, so it has to start out showing them.
  if (readyLocked()) wakeLocked();
  exported_.store(true, std::memory_order_release);
  return epollFd_;
}

void ThreadQueue::threadEnded() {
  std::deque<std::shared_ptr<SentMessage>> orphans;
  {
    ScopedLock lock(mutex_);
    ended_ = true;
    // Swapped out in the same locked step that sets ended_, then failed outside the lock for the
    // reason given in dropWindow.
    orphans.swap(sent_);
    posted_.clear();
    timers_.clear();
    armTimerFdLocked();
  }
  for (auto& s : orphans) {
    if (s->claim()) completeSent(*s, false, 0);
  }
}

std::shared_ptr<ThreadQueue> currentQueueShared() {
  if (!t_holder.queue) {
    auto queue = std::make_shared<ThreadQueue>(currentThreadId());
    // Nothing is stored on failure, so the next call tries again.
    if (!queue->valid()) return nullptr;
    t_holder.queue = queue;
    QueueDirectory& d = directory();
    ScopedLock lock(d.mutex);
    d.byThread[queue->threadId()] = queue;
  }
  return t_holder.queue;
}

ThreadQueue* currentQueue() {
  if (t_holder.queue) return t_holder.queue.get();
  return currentQueueShared().get();
}

std::shared_ptr<ThreadQueue> queueOfThread(uint32_t threadId) {
  QueueDirectory& d = directory();
  ScopedLock lock(d.mutex);
  auto it = d.byThread.find(threadId);
  // lock() gives null if the queue is already gone, so callers need only one test.
  return it == d.byThread.end() ? nullptr : it->second.lock();
}

bool serveSentMessages(ThreadQueue& queue) {
  bool ran = false;
  // Takes one message at a time, so the queue is unlocked while a procedure runs and messages
  // arriving meanwhile are served too.
  while (auto sent = queue.takeSent()) {
    runSent(*sent);
    ran = true;
  }
  return ran;
}

}  // namespace vok::win::detail

namespace vok::win {

uint32_t currentThreadId() {
  // Cached per thread, so the system call is made once and later calls are cheap.
  thread_local const uint32_t tid = static_cast<uint32_t>(syscall(SYS_gettid));
  return tid;
}

}  // namespace vok::win
