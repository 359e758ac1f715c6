#include "platform/fault.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace vok::fault {
namespace {

struct Arm {
  std::atomic<int> countdown{0};  // fail when it reaches 1 during a decrement
  std::atomic<bool> always{false};
  std::atomic<bool> filtered{false};  // only files whose path holds `part`
  std::mutex partLock;
  std::string part;
};

using ArmTable = std::array<Arm, static_cast<size_t>(Site::kCount)>;

ArmTable& ownTable() {
  static ArmTable table;
  return table;
}

}  // namespace
}  // namespace vok::fault

// The libraries that keep a private copy of the platform layer (vokcmd, vokxml, vokgen) find
// the program's table through this symbol, when the program exports its platform layer (the
// server and the tests do): a test then reaches the writes made inside those libraries too.
extern "C" __attribute__((visibility("default"))) void* vok_fault_arm_table() {
  return &vok::fault::ownTable();
}

namespace vok::fault {
namespace {

ArmTable& arms() {
  static ArmTable* const table = [] {
    using Lookup = void* (*)();
    const auto programs = reinterpret_cast<Lookup>(::dlsym(RTLD_DEFAULT, "vok_fault_arm_table"));
    return static_cast<ArmTable*>(programs != nullptr ? programs() : vok_fault_arm_table());
  }();
  return *table;
}

Arm& armOf(Site site) { return arms()[static_cast<size_t>(site)]; }

// The path an open descriptor names ("" when it cannot be told).
std::string pathOf(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

bool matchesFilter(Arm& arm, int fd) {
  if (!arm.filtered.load()) return true;
  std::string part;
  {
    std::lock_guard lock(arm.partLock);
    part = arm.part;
  }
  return pathOf(fd).find(part) != std::string::npos;
}

}  // namespace

void failNth(Site site, int n) { armOf(site).countdown.store(n < 0 ? 0 : n); }

void failAlways(Site site, bool on) { armOf(site).always.store(on); }

void onlyFor(Site site, std::string part) {
  Arm& arm = armOf(site);
  std::lock_guard lock(arm.partLock);
  arm.filtered.store(!part.empty());
  arm.part = std::move(part);
}

bool shouldFail(Site site) {
  Arm& arm = armOf(site);
  if (arm.always.load(std::memory_order_relaxed)) return true;
  int current = arm.countdown.load(std::memory_order_relaxed);
  while (current > 0) {
    if (arm.countdown.compare_exchange_weak(current, current - 1)) return current == 1;
  }
  return false;
}

bool shouldFailOn(Site site, int fd) {
  Arm& arm = armOf(site);
  // Disarmed (the usual case): no look at the descriptor.
  if (!arm.always.load(std::memory_order_relaxed) &&
      arm.countdown.load(std::memory_order_relaxed) == 0) {
    return false;
  }
  return matchesFilter(arm, fd) && shouldFail(site);
}

void reset() {
  for (Arm& arm : arms()) {
    arm.countdown.store(0);
    arm.always.store(false);
    std::lock_guard lock(arm.partLock);
    arm.filtered.store(false);
    arm.part.clear();
  }
}

}  // namespace vok::fault
