// The ordered, lockable list under the job queue and the client list. Positions are 1-based.
//
// Callers take Lock/Unlock (or a ListLock) around a find-then-use sequence; the single
// operations are safe on their own as well, so a reader never sees a half-changed list.
// A position outside 1..Count never fails: look-ups answer with an empty entry that belongs to
// no list.
//
// Thread: any.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vok::jobs {

// An entry answered by GetAt: either one the list keeps owning, or an empty one that the
// reference owns (position outside the list).
template <class Entry>
class EntryRef {
 public:
  explicit EntryRef(Entry* inList) : entry_(inList) {}
  explicit EntryRef(std::unique_ptr<Entry> empty) : own_(std::move(empty)), entry_(own_.get()) {}

  bool inList() const { return own_ == nullptr; }
  Entry& operator*() const { return *entry_; }
  Entry* operator->() const { return entry_; }

 private:
  std::unique_ptr<Entry> own_;
  Entry* entry_;
};

template <class Entry, bool (*Same)(const Entry&, const Entry&)>
class LockableList {
 public:
  LockableList() = default;
  LockableList(const LockableList&) = delete;
  LockableList& operator=(const LockableList&) = delete;

  bool IsValidIndex(int32_t position) const { return position >= 1 && position <= Count(); }

  // The list's lock (recursive): a holder may call every operation, RemoveJob included.
  void Lock() {
    mutex_.lock();
    ++depth_;
  }
  void Unlock() {
    --depth_;
    mutex_.unlock();
  }
  bool IsLocked() const { return depth_.load() > 0; }

  int32_t Count() const { return count_.load(); }

  // Appends a copy at the tail.
  void Add(const Entry& entry) {
    std::lock_guard guard(mutex_);
    entries_.push_back(std::make_unique<Entry>(entry));
    count_.store(static_cast<int32_t>(entries_.size()));
  }

  EntryRef<Entry> GetAt(int32_t position) {
    std::lock_guard guard(mutex_);
    if (!IsValidIndex(position)) return EntryRef<Entry>(std::make_unique<Entry>());
    return EntryRef<Entry>(entries_[static_cast<size_t>(position - 1)].get());
  }

  // Unlinks the entry and hands it over; outside the list a new empty entry, nothing removed.
  std::unique_ptr<Entry> RemoveAt(int32_t position) {
    std::lock_guard guard(mutex_);
    if (!IsValidIndex(position)) return std::make_unique<Entry>();
    const auto at = entries_.begin() + (position - 1);
    std::unique_ptr<Entry> entry = std::move(*at);
    entries_.erase(at);
    count_.store(static_cast<int32_t>(entries_.size()));
    return entry;
  }

  // Position of the first entry that is the same as the given one; 0 when none.
  int32_t Find(const Entry& entry) const {
    std::lock_guard guard(mutex_);
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (Same(*entries_[i], entry)) return static_cast<int32_t>(i + 1);
    }
    return 0;
  }

 protected:
  // For the lists' own walks; the caller holds mutex_.
  const std::vector<std::unique_ptr<Entry>>& entries() const { return entries_; }
  std::recursive_mutex& mutex() const { return mutex_; }

 private:
  mutable std::recursive_mutex mutex_;
  std::atomic<int> depth_{0};
  std::atomic<int32_t> count_{0};
  std::vector<std::unique_ptr<Entry>> entries_;
};

// Holds a list's lock for a scope.
template <class List>
class ListLock {
 public:
  explicit ListLock(List& list) : list_(list) { list_.Lock(); }
  ~ListLock() { list_.Unlock(); }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;

 private:
  List& list_;
};

}  // namespace vok::jobs
