// The pending list: the ids the server gave this process's controls (jobs, commands, direct
// I/O requests, locks) that still wait for their end notice, in arrival order. Ids are unique
// per server; every lookup takes the first entry with the id.
//
// Thread: any (its own lock; no call runs user code while holding it).
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace vok::client {

class ModuleClient;

inline constexpr int32_t kPendingWaiting = 1;   // pending
inline constexpr int32_t kPendingQuestion = 3;  // waiting for the application's ResumeJob

struct PendingEntry {
  int32_t id = 0;
  int32_t code = 0;  // the last error code the server reported for it
  ModuleClient* owner = nullptr;
  int32_t status = kPendingWaiting;
};

class PendingList {
 public:
  void add(int32_t id, ModuleClient* owner);
  // The entry's status; 1 when the id is not in the list.
  int32_t status(int32_t id) const;
  // Removes the first entry with the id; nullopt when there is none.
  std::optional<PendingEntry> take(int32_t id);
  // Keeps the code, sets status 3; the entry as it is now, or nullopt.
  std::optional<PendingEntry> markQuestion(int32_t id, int32_t code);
  // Removes every entry of owner and returns their ids in list order.
  std::vector<int32_t> takeAllOf(const ModuleClient* owner);
  size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::vector<PendingEntry> entries_;
};

}  // namespace vok::client
