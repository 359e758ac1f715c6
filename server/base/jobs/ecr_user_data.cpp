#include "server/base/jobs/ecr_user_data.h"

#include "platform/clock.h"
#include "server/base/log/log.h"

namespace vok::jobs {

namespace {
// The C runtime's generator: seed * 214013 + 2531011, bits 16..30 of the new seed, so every
// draw is 0..32767 as the lock ids always were.
uint32_t nextRand(uint32_t& seed) {
  seed = seed * 214013u + 2531011u;
  return (seed >> 16) & 0x7FFFu;
}
// A handful of draws always meets a non-zero one; the bound only guards the loop.
constexpr int kMaxDraws = 16;
}  // namespace

uint32_t EcrUserData::draw(bool reseed) {
  if (reseed) seed_ = clock::tickCount();
  for (int i = 0; i < kMaxDraws; ++i) {
    // 0 means "refused" to a client, so it is never handed out as a lock id.
    const uint32_t id = source_ ? source_() : nextRand(seed_);
    if (id != 0) return id;
  }
  return 1;
}

uint32_t EcrUserData::hook(bool redraw) {
  ScopedLock guard(hookLock_);
  log::WriteLogF(log::kLevelLockId, "ECRUserData:Hook(). ECRLockHook: %d",
                 static_cast<int>(lockHook.load()));
  if (redraw || lockHook.load() == 0) lockHook.store(draw(!redraw));
  const uint32_t id = lockHook.load();
  log::WriteLogF(log::kLevelLockId, "ECRUserData:Hook(). return ECRLockHook: %d",
                 static_cast<int>(id));
  return id;
}

uint32_t EcrUserData::Hook() { return hook(false); }

uint32_t EcrUserData::Redraw() { return hook(true); }

void EcrUserData::SetIdSource(IdSource source) {
  ScopedLock guard(hookLock_);
  source_ = std::move(source);
}

void EcrUserData::Reset() {
  locked.store(0);
  inUse.store(0);
  lockHook.store(0);
  sessionStart.store(0);
}

bool EcrUserData::SessionTimedOut(uint32_t now) const {
  return sessionTimeOut.load() < now - sessionStart.load();
}

EcrUserData& ecrUserData() {
  static EcrUserData data;
  return data;
}

}  // namespace vok::jobs
