// A mutex that Clang's thread-safety analysis knows as a lock, and the guard that holds it for a
// scope. The standard mutexes carry no annotations, so a field marked VOK_GUARDED_BY(m) can be
// checked only when m is one of these.
//
//   vok::Mutex lock_;
//   std::deque<Item> items_ VOK_GUARDED_BY(lock_);
//   void push(Item i) VOK_EXCLUDES(lock_) { vok::ScopedLock hold(lock_); items_.push_back(i); }
//   void pushLocked(Item i) VOK_REQUIRES(lock_);
//
// RecursiveMutex may be taken again by the thread that holds it; the analysis does not follow
// that (it reports a second ScopedLock in the same function), so take it once per function and
// let the callees that run both with and without it held carry no VOK_REQUIRES.
//
// Thread: any (the object is the lock).
#pragma once

#include <mutex>

#include "platform/thread_annotations.h"

namespace vok {

template <class Native>
class VOK_CAPABILITY("mutex") BasicMutex {
 public:
  BasicMutex() = default;
  BasicMutex(const BasicMutex&) = delete;
  BasicMutex& operator=(const BasicMutex&) = delete;

  void lock() VOK_ACQUIRE() { native_.lock(); }
  void unlock() VOK_RELEASE() { native_.unlock(); }
  [[nodiscard]] bool try_lock() VOK_TRY_ACQUIRE(true) { return native_.try_lock(); }

 private:
  Native native_;
};

using Mutex = BasicMutex<std::mutex>;
using RecursiveMutex = BasicMutex<std::recursive_mutex>;

// Holds the mutex from construction to the end of the scope.
template <class M>
class VOK_SCOPED_CAPABILITY ScopedLock {
 public:
  explicit ScopedLock(M& mutex) VOK_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~ScopedLock() VOK_RELEASE() { mutex_.unlock(); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;

 private:
  M& mutex_;
};

}  // namespace vok
