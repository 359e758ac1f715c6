/*
 * Provides events and mutexes with Win32-style waits inside one process, and a file-based lock
 * between processes. Handles share ownership of an Object, and one lock guards the state of all
 * objects, their waiter lists and the name table. The wait functions lead to wait(), which tries
 * to take what is asked for, puts a waiter on each object's list, sleeps, and tries again after a
 * wake-up. Setting an event or freeing a mutex only marks the object and wakes its waiters; the
 * woken threads do the taking themselves. ProcessMutex stands apart from this and uses flock on a
 * file.
 */
#include "platform/sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/clock.h"
#include "platform/window.h"
#include "platform/window_queue.h"
#include "platform/window_runtime.h"

namespace vok::sync {

namespace detail {

// Something a waiting thread sleeps on; woken (under the objects' lock) when an object it waits
// for may have become signalled.
struct Waiter {
  // Only a hint: the woken thread must try to take the object again, since another thread may have
  // been faster.
  virtual void wake() = 0;

 protected:
  // Protected and not virtual, because waiters live on the waiting thread's stack and are not
  // deleted through this type.
  ~Waiter() = default;
};

struct Object {
  enum class Kind { kEvent, kMutex };
  explicit Object(Kind k) : kind(k) {}

  const Kind kind;
  // Plain pointers into the stacks of waiting threads, so a wait must take its waiter off the list
  // before it returns.
  std::vector<Waiter*> waiters;
  // Event.
  bool manualReset = false;
  // With manualReset it stays true until ResetEvent; without it, the first successful take clears
  // it.
  bool signalled = false;
  // Mutex.
  uint32_t owner = 0;  // thread id, 0 when free
  // Successful takes by the owner not yet matched by a ReleaseMutex; the mutex is free again when
  // this reaches 0.
  uint32_t recursion = 0;
  // Set when an owning thread ends without releasing; the next thread to take the mutex reports it
  // once and clears it.
  bool abandoned = false;
};

}  // namespace detail

namespace {

using detail::Object;
using Clock = std::chrono::steady_clock;

// One lock for every object's state, the waiters and the name table: waits on several objects
// see and take them at once, as the kernel does.
std::mutex& objectsLock() {
  // Deliberately not deleted, so threads that end while static objects are being destroyed can
  // still lock it.
  static auto* m = new std::mutex;
  return *m;
}

// Holds weak pointers, so a name does not keep its object alive. Events and mutexes share the
// table, and names match exactly, case included.
std::unordered_map<std::string, std::weak_ptr<Object>>& names() {
  static auto* table = new std::unordered_map<std::string, std::weak_ptr<Object>>;
  return *table;
}

// Wakes the whole list. For an auto-reset event one waiter takes the signal and the others find
// nothing and sleep again.
void wakeWaiters(Object& o) {
  for (detail::Waiter* w : o.waiters) w->wake();
}

// The mutexes the thread owns; when it ends they are abandoned and handed to the next waiter.
struct OwnedMutexes {
  // Shared pointers keep an owned mutex alive even after the last Handle to it is gone.
  std::vector<std::shared_ptr<Object>> owned;
  ~OwnedMutexes() {
    if (owned.empty()) return;
    const uint32_t me = win::currentThreadId();
    std::lock_guard lock(objectsLock());
    for (auto& m : owned) {
      if (m->owner != me) continue;
      m->owner = 0;
      m->recursion = 0;
      m->abandoned = true;
      wakeWaiters(*m);
    }
  }
};

thread_local OwnedMutexes t_owned;

// Takes the object for the calling thread when it is signalled. Callers hold objectsLock().
bool take(const std::shared_ptr<Object>& o, uint32_t me, bool& abandoned) {
  if (o->kind == Object::Kind::kEvent) {
    if (!o->signalled) return false;
    if (!o->manualReset) o->signalled = false;
    return true;
  }
  if (o->owner == me) {
    ++o->recursion;
    return true;
  }
  if (o->owner != 0) return false;
  o->owner = me;
  o->recursion = 1;
  abandoned = o->abandoned;
  o->abandoned = false;
  t_owned.owned.push_back(o);
  return true;
}

// Tests what take() would accept, but changes nothing. A wait for all objects needs this so it
// does not take some of them and then fail on the rest.
bool signalledFor(const Object& o, uint32_t me) {
  if (o.kind == Object::Kind::kEvent) return o.signalled;
  return o.owner == 0 || o.owner == me;
}

// Returns the existing object when the name is in use by the same kind; init is then skipped, so
// an initial state or initial ownership asked for has no effect. A name in use by the other kind
// is an error. Without a name, the object is always new.
Handle create(Object::Kind kind, std::string_view name, bool* alreadyExisted,
              void (*init)(Object&, bool, bool), bool a, bool b) {
  if (alreadyExisted != nullptr) *alreadyExisted = false;
  std::lock_guard lock(objectsLock());
  auto& table = names();
  if (!name.empty()) {
    auto it = table.find(std::string(name));
    if (it != table.end()) {
      // The entry may outlive its object. lock() then gives null, and a new object replaces the
      // entry below.
      if (auto existing = it->second.lock()) {
        if (existing->kind != kind) {
          win::SetLastError(win::ERROR_INVALID_HANDLE);
          return Handle();
        }
        if (alreadyExisted != nullptr) *alreadyExisted = true;
        win::SetLastError(win::ERROR_ALREADY_EXISTS);
        return Handle(existing);
      }
    }
  }
  auto object = std::make_shared<Object>(kind);
  init(*object, a, b);
  if (kind == Object::Kind::kMutex && object->owner != 0) t_owned.owned.push_back(object);
  if (!name.empty()) {
    // Dead entries are swept out only once the table has grown past 256, so most creations skip
    // the scan.
    if (table.size() > 256) std::erase_if(table, [](const auto& e) { return e.second.expired(); });
    table[std::string(name)] = object;
  }
  win::SetLastError(win::ERROR_SUCCESS);
  return Handle(object);
}

// A name held by the other kind is reported as not found, unlike in create(). Unnamed objects are
// not in the table, so an empty name fails too.
Handle open(Object::Kind kind, std::string_view name) {
  std::lock_guard lock(objectsLock());
  auto& table = names();
  auto it = table.find(std::string(name));
  auto existing = it != table.end() ? it->second.lock() : nullptr;
  if (!existing || existing->kind != kind) {
    win::SetLastError(win::ERROR_FILE_NOT_FOUND);
    return Handle();
  }
  return Handle(existing);
}

// The thread sleeps on a condition variable of the objects' lock.
struct ConditionWaiter final : detail::Waiter {
  std::condition_variable cv;
  // Guarded by objectsLock(). It tells a real wake-up from a spurious one of the condition
  // variable.
  bool woken = false;
  void wake() override {
    woken = true;
    cv.notify_one();
  }
};

// The thread sleeps in its message queue, so sent messages wake it too.
struct QueueWaiter final : detail::Waiter {
  explicit QueueWaiter(win::detail::ThreadQueue& q) : queue(q) {}
  win::detail::ThreadQueue& queue;
  // Atomic because wait() reads it after dropping objectsLock(), while wake() runs under that
  // lock.
  std::atomic<bool> woken{false};
  void wake() override {
    woken.store(true, std::memory_order_release);
    queue.wake();
  }
};

void enlist(std::span<const std::shared_ptr<Object>> objects, detail::Waiter* w) {
  for (const auto& o : objects) o->waiters.push_back(w);
}

void delist(std::span<const std::shared_ptr<Object>> objects, detail::Waiter* w) {
  for (const auto& o : objects) std::erase(o->waiters, w);
}

// Takes what the wait asks for, or returns WAIT_TIMEOUT meaning "not yet". Callers hold the lock.
uint32_t tryTake(std::span<const std::shared_ptr<Object>> objects, bool waitAll, uint32_t me) {
  if (!waitAll) {
    for (size_t i = 0; i < objects.size(); ++i) {
      bool abandoned = false;
      if (take(objects[i], me, abandoned)) {
        // The lowest index wins when several objects are ready. An abandoned mutex at index 2
        // gives WAIT_ABANDONED_0 + 2, and the caller owns it all the same.
        return static_cast<uint32_t>(i) + (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0);
      }
    }
    return WAIT_TIMEOUT;
  }
  if (objects.empty()) return WAIT_TIMEOUT;
  // All are checked before one is taken. The lock is held throughout, so the takes below cannot
  // fail on an object that passed here.
  for (const auto& o : objects) {
    if (!signalledFor(*o, me)) return WAIT_TIMEOUT;
  }
  uint32_t result = WAIT_OBJECT_0;
  for (size_t i = 0; i < objects.size(); ++i) {
    bool abandoned = false;
    take(objects[i], me, abandoned);
    // The first abandoned mutex decides the result; later ones are still taken and their flag is
    // cleared.
    if (abandoned && result == WAIT_OBJECT_0) result = WAIT_ABANDONED_0 + static_cast<uint32_t>(i);
  }
  return result;
}

struct MessageWait {
  bool enabled = false;
  uint32_t wakeMask = 0;
};

uint32_t wait(std::span<const Handle> handles, bool waitAll, uint32_t timeoutMs,
              MessageWait messages) {
  if (handles.size() > MAXIMUM_WAIT_OBJECTS) {
    win::SetLastError(win::ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // Own references, so the objects outlive the wait even if other threads drop their handles
  // meanwhile.
  std::vector<std::shared_ptr<Object>> objects;
  objects.reserve(handles.size());
  for (const Handle& h : handles) {
    if (!h) {
      win::SetLastError(win::ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objects.push_back(h.shared());
  }
  // An auto-reset event listed twice would pass the check twice but could be taken only once, so
  // duplicates are refused here. When waiting for any one object they do no harm.
  if (waitAll) {
    for (size_t i = 0; i < objects.size(); ++i) {
      for (size_t j = i + 1; j < objects.size(); ++j) {
        if (objects[i] == objects[j]) {
          win::SetLastError(win::ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
      }
    }
  }
  win::detail::ThreadQueue* queue = nullptr;
  if (messages.enabled) {
    queue = win::detail::currentQueue();
    if (queue == nullptr) {
      win::SetLastError(win::ERROR_NOT_ENOUGH_MEMORY);
      return WAIT_FAILED;
    }
  }
  const bool wantPosted = (messages.wakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) != 0;
  const bool wantTimers = (messages.wakeMask & QS_TIMER) != 0;
  // One past the last object: with two handles, input is reported as WAIT_OBJECT_0 + 2.
  const uint32_t inputResult = WAIT_OBJECT_0 + static_cast<uint32_t>(objects.size());
  const uint32_t me = win::currentThreadId();
  // The maximum time point stands for no deadline; the condition variable branch tests for it and
  // waits without a time limit.
  const auto deadline = timeoutMs == kInfinite
                            ? Clock::time_point::max()
                            : Clock::now() + std::chrono::milliseconds(timeoutMs);

  std::unique_lock lock(objectsLock());
  if (queue == nullptr) {
    ConditionWaiter waiter;
    for (;;) {
      // Tried before the deadline is looked at, so a time-out of 0 still takes a ready object, and
      // a signal arriving just at the deadline is not lost.
      const uint32_t r = tryTake(objects, waitAll, me);
      if (r != WAIT_TIMEOUT) return r;
      if (Clock::now() >= deadline) return WAIT_TIMEOUT;
      waiter.woken = false;
      enlist(objects, &waiter);
      if (deadline == Clock::time_point::max()) {
        waiter.cv.wait(lock, [&] { return waiter.woken; });
      } else {
        waiter.cv.wait_until(lock, deadline, [&] { return waiter.woken; });
      }
      delist(objects, &waiter);
    }
  }

  QueueWaiter waiter(*queue);
  uint32_t result = WAIT_TIMEOUT;
  for (;;) {
    result = tryTake(objects, waitAll, me);
    if (result != WAIT_TIMEOUT) break;
    waiter.woken = false;
    enlist(objects, &waiter);
    // Sent messages run handlers in this thread. One that called SetEvent would deadlock if the
    // lock were still held.
    lock.unlock();
    // Enlisted first: a signal from now on sets woken, so the sleep below never misses it even
    // when running the sent messages swallows the queue's wake-up.
    const bool ran = win::detail::serveSentMessages(*queue);
    const bool input = queue->hasInput(wantPosted, wantTimers);
    const auto now = Clock::now();
    if (!ran && !input && now < deadline && !waiter.woken.load(std::memory_order_acquire)) {
      // With timers wanted, sleeps only until the next one is due, so that the next round can
      // report it as input.
      queue->sleep(wantTimers ? std::min(deadline, queue->nextTimerDue()) : deadline);
    }
    lock.lock();
    delist(objects, &waiter);
    // Input ends the wait even with waitAll set and objects missing. An object signalled in the
    // meantime is not taken and stays ready for the next wait.
    if (input) {
      result = inputResult;
      break;
    }
    // After running sent messages it goes round once more even past the deadline, since they may
    // have signalled an object. Otherwise one last try decides between success and time-out.
    if (!ran && Clock::now() >= deadline) {
      result = tryTake(objects, waitAll, me);
      break;
    }
  }
  lock.unlock();
  queue->keepExportedFdTrue();
  return result;
}

void initEvent(Object& o, bool manualReset, bool initialState) {
  o.manualReset = manualReset;
  o.signalled = initialState;
}

// The unnamed parameter is there only to match the init signature that events use.
void initMutex(Object& o, bool initialOwner, bool) {
  if (!initialOwner) return;
  o.owner = win::currentThreadId();
  o.recursion = 1;
}

}  // namespace

Handle CreateEvent(bool manualReset, bool initialState, std::string_view name,
                   bool* alreadyExisted) {
  return create(Object::Kind::kEvent, name, alreadyExisted, &initEvent, manualReset, initialState);
}

Handle OpenEvent(std::string_view name) { return open(Object::Kind::kEvent, name); }

Handle CreateMutex(bool initialOwner, std::string_view name, bool* alreadyExisted) {
  return create(Object::Kind::kMutex, name, alreadyExisted, &initMutex, initialOwner, false);
}

Handle OpenMutex(std::string_view name) { return open(Object::Kind::kMutex, name); }

bool SetEvent(const Handle& event) {
  Object* o = event.get();
  if (o == nullptr || o->kind != Object::Kind::kEvent) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return false;
  }
  std::lock_guard lock(objectsLock());
  // Setting an event that is already set adds nothing: signals are not counted.
  o->signalled = true;
  wakeWaiters(*o);
  return true;
}

bool ResetEvent(const Handle& event) {
  Object* o = event.get();
  if (o == nullptr || o->kind != Object::Kind::kEvent) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return false;
  }
  std::lock_guard lock(objectsLock());
  o->signalled = false;
  return true;
}

bool ReleaseMutex(const Handle& mutex) {
  Object* o = mutex.get();
  if (o == nullptr || o->kind != Object::Kind::kMutex) {
    win::SetLastError(win::ERROR_INVALID_HANDLE);
    return false;
  }
  std::lock_guard lock(objectsLock());
  if (o->owner != win::currentThreadId()) {
    win::SetLastError(win::ERROR_NOT_OWNER);
    return false;
  }
  // Each successful wait by the owner needs its own release, and only the last one frees the
  // mutex.
  if (--o->recursion > 0) return true;
  o->owner = 0;
  // Must happen on release, or the list would keep the mutex alive until the thread ends. The
  // caller's handle keeps o valid for the call below.
  std::erase_if(t_owned.owned, [&](const auto& m) { return m.get() == o; });
  wakeWaiters(*o);
  return true;
}

uint32_t WaitForSingleObject(const Handle& object, uint32_t timeoutMs) {
  return wait(std::span<const Handle>(&object, 1), false, timeoutMs, MessageWait{});
}

uint32_t WaitForMultipleObjects(std::span<const Handle> objects, bool waitAll, uint32_t timeoutMs) {
  return wait(objects, waitAll, timeoutMs, MessageWait{});
}

uint32_t MsgWaitForMultipleObjects(std::span<const Handle> objects, bool waitAll,
                                   uint32_t timeoutMs, uint32_t wakeMask) {
  return wait(objects, waitAll, timeoutMs, MessageWait{true, wakeMask});
}

// --- ProcessMutex.

ProcessMutex::~ProcessMutex() {
  if (fd_ >= 0) close(fd_);  // closing drops the lock
}

// Leaves other without a descriptor, so only one of the two closes the file; an early close would
// end the lock.
ProcessMutex::ProcessMutex(ProcessMutex&& other) noexcept : fd_(other.fd_), locked_(other.locked_) {
  other.fd_ = -1;
  other.locked_ = false;
}

ProcessMutex& ProcessMutex::operator=(ProcessMutex&& other) noexcept {
  if (this == &other) return *this;
  if (fd_ >= 0) close(fd_);
  fd_ = other.fd_;
  locked_ = other.locked_;
  other.fd_ = -1;
  other.locked_ = false;
  return *this;
}

ProcessMutex ProcessMutex::open(std::string_view name) {
  std::string dir;
  const std::string file = win::runtime::fileNameOf(name, false);
  if (file.empty() || !win::runtime::prepare(dir)) return ProcessMutex();
  const std::string path = dir + "/" + file + ".lock";
  // O_CLOEXEC keeps the descriptor out of programs started later, which would otherwise hold the
  // lock on. O_NOFOLLOW makes the open fail if the file name is a symbolic link.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  return fd >= 0 ? ProcessMutex(fd) : ProcessMutex();
}

bool ProcessMutex::tryLock() {
  if (fd_ < 0) return false;
  // Not counted: however often the lock was taken through this object, one unlock() releases it.
  if (locked_) return true;
  locked_ = flock(fd_, LOCK_EX | LOCK_NB) == 0;
  return locked_;
}

bool ProcessMutex::lock(uint32_t timeoutMs) {
  // flock has no time-out: poll, starting fast and backing off to 16 ms.
  const uint32_t start = clock::tickCount();
  uint32_t pause = 1;
  for (;;) {
    if (tryLock()) return true;
    // Without a file the lock can never be taken, so it gives up at once instead of polling until
    // the time-out.
    if (fd_ < 0) return false;
    const uint32_t waited = clock::ticksSince(start);
    if (timeoutMs != kInfinite && waited >= timeoutMs) return false;
    // The last pause is cut to the time left. With a time-out of 10 ms the pauses are about 1, 2,
    // 4 and then 3 instead of 8, followed by a final try.
    const uint32_t left = timeoutMs == kInfinite ? pause : std::min(pause, timeoutMs - waited);
    clock::sleepMs(left);
    pause = std::min<uint32_t>(pause * 2, 16);
  }
}

// Keeps the file and its descriptor, so the same object can lock again.
void ProcessMutex::unlock() {
  if (fd_ < 0 || !locked_) return;
  flock(fd_, LOCK_UN);
  locked_ = false;
}

}  // namespace vok::sync
