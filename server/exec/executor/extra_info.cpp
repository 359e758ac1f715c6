/*
 * Each function here that touches the shared text holds the lock, and text() hands out a copy that
 * later writes cannot change.
 */
#include "server/exec/executor/extra_info.h"

#include <cstring>

#include "platform/text.h"

namespace vok::exec {

void ExtraInfo::clear() {
  std::lock_guard<std::mutex> g(lock_);
  buffer_[0] = '\0';
}

void ExtraInfo::set(std::string_view text) {
  std::lock_guard<std::mutex> g(lock_);
  text::copyCString(buffer_, kCapacity, text);
}

std::string ExtraInfo::text() const {
  std::lock_guard<std::mutex> g(lock_);
  // The bounded length keeps the read inside the buffer even without a NUL.
  return std::string(buffer_, ::strnlen(buffer_, kCapacity));
}

bool ExtraInfo::empty() const {
  std::lock_guard<std::mutex> g(lock_);
  return buffer_[0] == '\0';
}

ExtraInfo& extraInfo() {
  static ExtraInfo info;
  return info;
}

}  // namespace vok::exec
