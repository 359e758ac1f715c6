// ECRUserData: the lock and work-session state of the register. One instance in the server.
//
// Thread: any. The fields are single 32-bit values that workers read without a lock; InUse is
// written by a worker only while it holds the mutex "VOKMutexThread1.0".
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/annotated_mutex.h"
#include "platform/thread_annotations.h"

namespace vok::jobs {

class EcrUserData {
 public:
  static constexpr uint32_t kDefaultSessionTimeOut = 3000;  // ms, until start-up reads the setting

  std::atomic<uint32_t> locked{0};    // 1 while a client holds the lock (or the server closes)
  std::atomic<uint32_t> inUse{0};     // 1 while a worker or an in-line command uses the register
  std::atomic<uint32_t> lockHook{0};  // the lock id, 0 when none
  std::atomic<uint32_t> sessionStart{0};  // tick count of the locked session's last activity
  std::atomic<uint32_t> sessionTimeOut{kDefaultSessionTimeOut};  // idle time that drops the lock
  // 1 once a stop signal came: no new job or lock is taken, and no waiting work takes the
  // peripherals any more. Never cleared (Reset leaves it): the server is on its way out.
  std::atomic<uint32_t> closing{0};

  // Where lock ids come from: 1..32767 (never 0) from the C runtime's generator, or a test's
  // own source (an empty one restores the generator).
  using IdSource = std::function<uint32_t()>;

  // The lock id; when there is none a new one is drawn (the generator seeded with the tick
  // count). Logs the id before and after at level 2.
  uint32_t Hook();
  // Draws a new lock id in place of the current one, the generator going on without a new seed
  // (so a second draw in the same millisecond differs), and logs as Hook does. The job queue
  // asks for it while the id it has is taken by another job.
  uint32_t Redraw();
  void SetIdSource(IdSource source);
  // No lock id.
  void ReleaseHook() { lockHook.store(0); }
  // Not locked, not in use, no lock id, no session start (the time-out and closing stay).
  void Reset();
  // True when more than sessionTimeOut ms passed since sessionStart (tick counts wrap).
  bool SessionTimedOut(uint32_t now) const;

 private:
  uint32_t hook(bool redraw) VOK_EXCLUDES(hookLock_);
  uint32_t draw(bool reseed) VOK_REQUIRES(hookLock_);

  Mutex hookLock_;                               // one Hook() at a time: a lock id is drawn once
  uint32_t seed_ VOK_GUARDED_BY(hookLock_) = 0;  // the generator's state
  IdSource source_ VOK_GUARDED_BY(hookLock_);    // a test's ids; empty: the generator
};

// The server's one instance.
EcrUserData& ecrUserData();

}  // namespace vok::jobs
