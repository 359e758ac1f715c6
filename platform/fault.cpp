#include "platform/fault.h"

#include <array>
#include <atomic>

namespace vok::fault {
namespace {

struct Arm {
  std::atomic<int> countdown{0};  // fail when it reaches 1 during a decrement
  std::atomic<bool> always{false};
};

std::array<Arm, static_cast<size_t>(Site::kCount)>& arms() {
  static std::array<Arm, static_cast<size_t>(Site::kCount)> table;
  return table;
}

Arm& armOf(Site site) { return arms()[static_cast<size_t>(site)]; }

}  // namespace

void failNth(Site site, int n) { armOf(site).countdown.store(n < 0 ? 0 : n); }

void failAlways(Site site, bool on) { armOf(site).always.store(on); }

bool shouldFail(Site site) {
  Arm& arm = armOf(site);
  if (arm.always.load(std::memory_order_relaxed)) return true;
  int current = arm.countdown.load(std::memory_order_relaxed);
  while (current > 0) {
    if (arm.countdown.compare_exchange_weak(current, current - 1)) return current == 1;
  }
  return false;
}

void reset() {
  for (Arm& arm : arms()) {
    arm.countdown.store(0);
    arm.always.store(false);
  }
}

}  // namespace vok::fault
