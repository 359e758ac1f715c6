// A mutex of one process that Clang's thread-safety analysis knows: std::mutex under a
// capability, and its scoped lock. Fields guarded by it are declared VOK_GUARDED_BY(mutex), so
// that -Wthread-safety finds every read or write made without it. Not recursive; no time-outs
// (the Win32-shaped mutexes of platform/sync.h are the ones with those).
//
// Thread: any.
#pragma once

#include <mutex>

#include "platform/thread_annotations.h"

namespace vok::sync {

class VOK_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() VOK_ACQUIRE() { mutex_.lock(); }
  void unlock() VOK_RELEASE() { mutex_.unlock(); }
  [[nodiscard]] bool try_lock() VOK_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  std::mutex mutex_;
};

// Holds the mutex for its scope.
class VOK_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) VOK_ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() VOK_RELEASE() { mutex_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

}  // namespace vok::sync
