/*
 * Keeps the unanswered ids of the process's controls in one vector behind mutex_. add appends an
 * entry, markQuestion changes it in place, and take or takeAllOf removes it. Results are copies,
 * so a caller holds nothing that points into the list once the lock is released.
 */
#include "client/transport/pending_list.h"

#include <algorithm>

namespace vok::client {

void PendingList::add(int32_t id, ModuleClient* owner, PendingKind kind) {
  ScopedLock lock(mutex_);
  // An id already listed is not looked for: status and take would then see the older entry first.
  entries_.push_back(PendingEntry{id, 0, owner, kPendingWaiting, kind});
}

int32_t PendingList::status(int32_t id) const {
  ScopedLock lock(mutex_);
  for (const PendingEntry& e : entries_) {
    if (e.id == id) return e.status;
  }
  return kPendingWaiting;
}

std::optional<PendingEntry> PendingList::take(int32_t id) {
  ScopedLock lock(mutex_);
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [id](const PendingEntry& e) { return e.id == id; });
  if (it == entries_.end()) return std::nullopt;
  PendingEntry taken = *it;
  entries_.erase(it);
  return taken;
}

std::optional<PendingEntry> PendingList::markQuestion(int32_t id, int32_t code) {
  ScopedLock lock(mutex_);
  for (PendingEntry& e : entries_) {
    if (e.id != id) continue;
    e.code = code;
    e.status = kPendingQuestion;
    return e;
  }
  return std::nullopt;
}

std::vector<int32_t> PendingList::takeAllOf(const ModuleClient* owner) {
  ScopedLock lock(mutex_);
  std::vector<int32_t> ids;
  // One pass collects and removes under one lock, so no entry of the owner can slip in between the
  // two.
  std::erase_if(entries_, [&](const PendingEntry& e) {
    if (e.owner != owner) return false;
    ids.push_back(e.id);
    return true;
  });
  return ids;
}

std::vector<int32_t> PendingList::jobsOf(const ModuleClient* owner) const {
  ScopedLock lock(mutex_);
  std::vector<int32_t> ids;
  for (const PendingEntry& e : entries_) {
    if (e.owner == owner && e.kind == PendingKind::Job) ids.push_back(e.id);
  }
  return ids;
}

size_t PendingList::size() const {
  ScopedLock lock(mutex_);
  return entries_.size();
}

}  // namespace vok::client
