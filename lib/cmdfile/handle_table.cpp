#include "lib/cmdfile/handle_table.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace vok::cmdfile {
namespace {

// A handle is (generation << 32) | (slot + 1): never 0, and a slot's generation changes each
// time its file is closed, so an old handle of a reused slot finds nothing.
struct Slot {
  uint32_t generation = 1;
  std::shared_ptr<CmdFile> file;
};

struct HandleTable {
  std::mutex mutex;
  std::vector<Slot> slots;
  std::vector<uint32_t> freeSlots;

  Slot* find(void* handle) {
    const auto value = reinterpret_cast<uintptr_t>(handle);
    const uint64_t slot = (value & 0xFFFFFFFFu) - 1;
    if (slot >= slots.size()) return nullptr;
    Slot& found = slots[slot];
    if (!found.file || found.generation != static_cast<uint32_t>(value >> 32)) return nullptr;
    return &found;
  }
};

static_assert(sizeof(uintptr_t) == 8, "a handle holds a 32-bit slot and a 32-bit generation");

HandleTable& table() {
  static HandleTable instance;
  return instance;
}

}  // namespace

void* addFile(std::unique_ptr<CmdFile> file) {
  HandleTable& t = table();
  std::lock_guard lock(t.mutex);
  uint32_t slot;
  if (!t.freeSlots.empty()) {
    slot = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    slot = static_cast<uint32_t>(t.slots.size());
    t.slots.emplace_back();
  }
  t.slots[slot].file = std::move(file);
  const uintptr_t handle = (uintptr_t{t.slots[slot].generation} << 32) | (uintptr_t{slot} + 1);
  return reinterpret_cast<void*>(handle);
}

std::shared_ptr<CmdFile> findFile(void* handle) {
  HandleTable& t = table();
  std::lock_guard lock(t.mutex);
  const Slot* found = t.find(handle);
  return found != nullptr ? found->file : nullptr;
}

bool removeFile(void* handle) {
  std::shared_ptr<CmdFile> closing;  // released after the table's lock
  HandleTable& t = table();
  std::lock_guard lock(t.mutex);
  Slot* found = t.find(handle);
  if (found == nullptr) return false;
  closing = std::move(found->file);
  found->file.reset();
  // Generation 0 is skipped so that no handle is ever null.
  if (++found->generation == 0) found->generation = 1;
  t.freeSlots.push_back(static_cast<uint32_t>(found - t.slots.data()));
  return true;
}

}  // namespace vok::cmdfile
