// The extra-information text of the control module (512 characters at most): the local
// answers of the folder and DTD requests and the extra information of commands land here,
// from the listener window (copy-data) or from the receive thread (EXTRAINFO).
//
// Thread: any.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "platform/sync.h"

namespace vok::client {

inline constexpr size_t kExtraInfoMax = 512;

class ExtraInfo {
 public:
  ExtraInfo() : filled_(sync::CreateEvent(true, false)) {}
  void clear();
  // Replaces the text (cut to 512 characters); a non-empty text signals filled().
  void set(std::string_view text);
  std::string get() const;
  bool empty() const;
  // Set while the text is not empty.
  const sync::Handle& filled() const { return filled_; }

 private:
  mutable std::mutex mutex_;
  std::string text_;
  sync::Handle filled_;
};

}  // namespace vok::client
