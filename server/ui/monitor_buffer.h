// The monitor pane's text: a buffer of 32768 bytes (CP1252, with room for the terminating
// NUL). Setting a text appends it; an empty text empties the buffer; a text that would not fit
// empties the buffer first (and a text longer than the whole buffer keeps only its end).
//
// Thread: the main thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vok::ui {

class MonitorBuffer {
 public:
  static constexpr size_t kBufferBytes = 32768;
  static constexpr size_t kTextMax = kBufferBytes - 1;

  enum class Change { Appended, Replaced };
  // Appended: the text went after what was there; Replaced: the buffer now holds only it.
  Change set(std::string_view text);
  void clear() { text_.clear(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace vok::ui
