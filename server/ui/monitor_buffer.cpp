/*
 * Bounds the pane's text: with 32000 bytes held, 800 more would pass 32767, so only the new 800
 * stay.
 */
#include "server/ui/monitor_buffer.h"

namespace vok::ui {

MonitorBuffer::Change MonitorBuffer::set(std::string_view text) {
  if (text.empty()) {
    text_.clear();
    return Change::Replaced;
  }
  if (text.size() > kTextMax) text = text.substr(text.size() - kTextMax);
  if (text_.size() + text.size() > kTextMax) {
    text_.assign(text);
    return Change::Replaced;
  }
  text_.append(text);
  return Change::Appended;
}

}  // namespace vok::ui
