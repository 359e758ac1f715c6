// The ordered, lockable list under the job queue and the client list. Positions are 1-based.
//
// Callers take Lock/Unlock (or a ListLock) around a find-then-use sequence; the single
// operations are safe on their own as well, so a reader never sees a half-changed list.
// GetAt hands out an entry the list keeps owning, so it needs the lock held for as long as the
// entry is used (VOK_REQUIRES: Clang's -Wthread-safety checks every caller). A position outside
// 1..Count is a miss that the caller sees: GetAt answers nullptr; RemoveAt answers an empty
// entry that belongs to no list.
//
// Thread: any.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/annotated_mutex.h"
#include "platform/thread_annotations.h"

namespace vok::jobs {

template <class Entry, bool (*Same)(const Entry&, const Entry&)>
class LockableList {
 public:
  LockableList() = default;
  LockableList(const LockableList&) = delete;
  LockableList& operator=(const LockableList&) = delete;

  bool IsValidIndex(int32_t position) const { return position >= 1 && position <= Count(); }

  // The list's lock (recursive): a holder may call every operation, RemoveJob included.
  void Lock() VOK_ACQUIRE(mutex_) {
    mutex_.lock();
    ++depth_;
  }
  void Unlock() VOK_RELEASE(mutex_) {
    --depth_;
    mutex_.unlock();
  }
  bool IsLocked() const { return depth_.load() > 0; }
  // The lock itself, so that callers and annotations can name it (VOK_REQUIRES(list.mutex())).
  RecursiveMutex& mutex() const VOK_RETURN_CAPABILITY(mutex_) { return mutex_; }

  int32_t Count() const { return count_.load(); }

  // Appends a copy at the tail.
  void Add(const Entry& entry) {
    ScopedLock guard(mutex_);
    entries_.push_back(std::make_unique<Entry>(entry));
    count_.store(static_cast<int32_t>(entries_.size()));
  }

  // The entry at that position, which the list keeps owning; nullptr outside 1..Count.
  [[nodiscard]] Entry* GetAt(int32_t position) VOK_REQUIRES(mutex_) {
    if (!IsValidIndex(position)) return nullptr;
    return entries_[static_cast<size_t>(position - 1)].get();
  }

  // Unlinks the entry and hands it over; outside the list a new empty entry, nothing removed.
  std::unique_ptr<Entry> RemoveAt(int32_t position) {
    ScopedLock guard(mutex_);
    if (!IsValidIndex(position)) return std::make_unique<Entry>();
    const auto at = entries_.begin() + (position - 1);
    std::unique_ptr<Entry> entry = std::move(*at);
    entries_.erase(at);
    count_.store(static_cast<int32_t>(entries_.size()));
    return entry;
  }

  // Position of the first entry that is the same as the given one; 0 when none. O(N): the
  // lists are short.
  int32_t Find(const Entry& entry) const {
    ScopedLock guard(mutex_);
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (Same(*entries_[i], entry)) return static_cast<int32_t>(i + 1);
    }
    return 0;
  }

 protected:
  // For the lists' own walks.
  const std::vector<std::unique_ptr<Entry>>& entries() const VOK_REQUIRES(mutex_) {
    return entries_;
  }

 private:
  mutable RecursiveMutex mutex_;
  std::atomic<int> depth_{0};      // how deep the holder has taken Lock(); 0 when not held
  std::atomic<int32_t> count_{0};  // the number of entries, readable without the lock
  std::vector<std::unique_ptr<Entry>> entries_ VOK_GUARDED_BY(mutex_);  // in list order
};

// Holds a list's lock for a scope.
template <class List>
class VOK_SCOPED_CAPABILITY ListLock {
 public:
  explicit ListLock(List& list) VOK_ACQUIRE(list.mutex()) : list_(list) { list_.Lock(); }
  ~ListLock() VOK_RELEASE() { list_.Unlock(); }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;

 private:
  List& list_;
};

}  // namespace vok::jobs
