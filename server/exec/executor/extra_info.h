// ExtraInfo: the one process-wide text holding the data the last executed command returned
// (or the box's last direct-I/O answer). The command executor and the box's event sink write
// it on the core thread; the worker that asked for the line, or the dispatcher after the
// worker's end notice, reads it before the next line runs.
//
// Owner: this module (one instance per process, extraInfo()). Thread: writes on the core
// thread; text() and empty() from any thread, under the lock. The raw buffer is for the
// core thread alone (the box's sink writes into it and the integration exchange waits on its
// first character).
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace vok::exec {

class ExtraInfo {
 public:
  // 512 bytes: at most 511 characters and the terminating NUL.
  static constexpr size_t kCapacity = 512;
  static constexpr size_t kMaxChars = kCapacity - 1;

  ExtraInfo() = default;
  ExtraInfo(const ExtraInfo&) = delete;
  ExtraInfo& operator=(const ExtraInfo&) = delete;

  void clear();
  // The text, cut to 511 characters (and at a NUL inside it).
  void set(std::string_view text);
  std::string text() const;
  bool empty() const;

  // The buffer itself (NUL-terminated, kCapacity bytes), core thread only.
  char* buffer() { return buffer_; }

 private:
  mutable std::mutex lock_;
  char buffer_[kCapacity] = {};
};

// The process's ExtraInfo.
ExtraInfo& extraInfo();

}  // namespace vok::exec
