/*
 * Keeps one text and its event in step: both change under the same mutex, so the event never
 * contradicts the text.
 */
#include "client/transport/extra_info.h"

namespace vok::client {

void ExtraInfo::clear() {
  ScopedLock lock(mutex_);
  text_.clear();
  sync::ResetEvent(filled_);
}

void ExtraInfo::set(std::string_view text) {
  ScopedLock lock(mutex_);
  // Without a NUL, find returns npos and the 512 limit decides the cut.
  text_ = std::string(text.substr(0, std::min(text.find('\0'), kExtraInfoMax)));
  if (text_.empty()) {
    sync::ResetEvent(filled_);
  } else {
    sync::SetEvent(filled_);
  }
}

std::string ExtraInfo::get() const {
  ScopedLock lock(mutex_);
  return text_;
}

bool ExtraInfo::empty() const {
  ScopedLock lock(mutex_);
  return text_.empty();
}

}  // namespace vok::client
