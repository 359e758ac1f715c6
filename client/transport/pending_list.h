// The pending list: the ids the server gave this process's controls (jobs, commands, direct
// I/O requests, locks) that still wait for their end notice, in arrival order. Ids are unique
// per server; every lookup takes the first entry with the id.
//
// Thread: any (its own lock; no call runs user code while holding it).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/annotated_mutex.h"

namespace vok::client {

class ModuleClient;

inline constexpr int32_t kPendingWaiting = 1;   // pending
inline constexpr int32_t kPendingQuestion = 3;  // waiting for the application's ResumeJob

// What the id stands for: a job file (Execute), whose outcome the server keeps, or anything
// else (a command, a direct I/O request, a lock).
enum class PendingKind : uint32_t { Other = 0, Job = 1 };

struct PendingEntry {
  int32_t id = 0;                    // the job, command, direct I/O or lock id the server gave
  int32_t code = 0;                  // the last error code the server reported for it
  ModuleClient* owner = nullptr;     // the control that made the request (not owned)
  int32_t status = kPendingWaiting;  // kPendingWaiting, or kPendingQuestion after QRYCLIENT
  PendingKind kind = PendingKind::Other;
};

class PendingList {
 public:
  void add(int32_t id, ModuleClient* owner, PendingKind kind = PendingKind::Other)
      VOK_EXCLUDES(mutex_);
  // The entry's status; 1 when the id is not in the list.
  int32_t status(int32_t id) const VOK_EXCLUDES(mutex_);
  // Removes the first entry with the id; nullopt when there is none.
  std::optional<PendingEntry> take(int32_t id) VOK_EXCLUDES(mutex_);
  // Keeps the code, sets status 3; the entry as it is now, or nullopt.
  std::optional<PendingEntry> markQuestion(int32_t id, int32_t code) VOK_EXCLUDES(mutex_);
  // Removes every entry of owner and returns their ids in list order.
  std::vector<int32_t> takeAllOf(const ModuleClient* owner) VOK_EXCLUDES(mutex_);
  // The ids of owner's job files still waiting for their end, in list order.
  std::vector<int32_t> jobsOf(const ModuleClient* owner) const VOK_EXCLUDES(mutex_);
  size_t size() const VOK_EXCLUDES(mutex_);

 private:
  mutable Mutex mutex_;
  // In arrival order; O(N) look-ups, the list holds the few ids still waiting.
  std::vector<PendingEntry> entries_ VOK_GUARDED_BY(mutex_);
};

}  // namespace vok::client
