// The monitor pane (20005): a read-only text of the 32768-byte buffer in "Courier New", with a
// left margin 20 pixels wide painted with the pattern of bitmap 147 and showing cursor 104; a
// click in the margin selects the whole line at that height. Other parts of the server write to
// it: the log's lines in monitor mode 1 (through a MonitorFeed, from any thread), the
// drag-and-drop report and the console.
//
// Thread: the pane on the main thread; MonitorFeed::push from any thread.
#pragma once

#include <QPlainTextEdit>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window.h"
#include "server/ui/monitor_buffer.h"

namespace vok::ui {

inline constexpr int kMonitorMarginWidth = 20;
inline constexpr int kMonitorTextLeft = 21;

class MonitorPane : public QPlainTextEdit {
 public:
  explicit MonitorPane(QWidget* parent);
  // Sets a text (CP1252): appended to the buffer; an empty text empties it.
  void setText(std::string_view cp1252);
  // A line of the server's own (UTF-8), followed by CR LF.
  void writeLine(const QString& line);
  void clearText();
  const std::string& buffer() const { return buffer_.text(); }
  // Selects the line at that height of the view (what a click in the margin does).
  void selectLineAt(int y);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  MonitorBuffer buffer_;
  QWidget* margin_;
};

// The log lines on their way to the pane: writers push them (any thread); a push into an empty
// feed posts `wake` to the main window, which takes them. At most one buffer's worth waits.
class MonitorFeed {
 public:
  MonitorFeed(win::HWND window, win::UINT wake) : window_(window), wake_(wake) {}
  void push(std::string_view line);
  std::vector<std::string> take();

 private:
  const win::HWND window_;
  const win::UINT wake_;
  std::mutex lock_;
  std::deque<std::string> lines_;  // guarded by lock_
  size_t bytes_ = 0;               // guarded by lock_
};

}  // namespace vok::ui
