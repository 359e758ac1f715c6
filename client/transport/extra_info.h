// The extra-information text of the control module (512 characters at most): the local
// answers of the folder and DTD requests and the extra information of commands land here,
// from the listener window (copy-data) or from the receive thread (EXTRAINFO).
//
// Thread: any.
#pragma once

#include <string>
#include <string_view>

#include "platform/annotated_mutex.h"
#include "platform/sync.h"

namespace vok::client {

inline constexpr size_t kExtraInfoMax = 512;

class ExtraInfo {
 public:
  ExtraInfo() : filled_(sync::CreateEvent(true, false)) {}
  void clear() VOK_EXCLUDES(mutex_);
  // Replaces the text (cut to 512 characters); a non-empty text signals filled().
  void set(std::string_view text) VOK_EXCLUDES(mutex_);
  std::string get() const VOK_EXCLUDES(mutex_);
  bool empty() const VOK_EXCLUDES(mutex_);
  // Set while the text is not empty.
  const sync::Handle& filled() const { return filled_; }

 private:
  mutable Mutex mutex_;
  std::string text_ VOK_GUARDED_BY(mutex_);  // the text, CP1252
  // Manual-reset event, set and reset with the text under the mutex; the handle itself is
  // made by the constructor and never changes.
  const sync::Handle filled_;
};

}  // namespace vok::client
