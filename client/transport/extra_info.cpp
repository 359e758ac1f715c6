#include "client/transport/extra_info.h"

namespace vok::client {

void ExtraInfo::clear() {
  sync::MutexLock lock(mutex_);
  text_.clear();
  sync::ResetEvent(filled_);
}

void ExtraInfo::set(std::string_view text) {
  sync::MutexLock lock(mutex_);
  text_ = std::string(text.substr(0, std::min(text.find('\0'), kExtraInfoMax)));
  if (text_.empty()) {
    sync::ResetEvent(filled_);
  } else {
    sync::SetEvent(filled_);
  }
}

std::string ExtraInfo::get() const {
  sync::MutexLock lock(mutex_);
  return text_;
}

bool ExtraInfo::empty() const {
  sync::MutexLock lock(mutex_);
  return text_.empty();
}

}  // namespace vok::client
