/*
 * Shows the monitor text in a read-only editor and brings log lines to it from other threads. A
 * text enters the buffer first, and the buffer's answer decides whether the editor is extended or
 * refilled, which keeps the two in step. The feed gathers lines under a mutex and posts one
 * message when it stops being empty, so the receiver must take the batch or no further message
 * follows.
 */
#include "server/ui/monitor_pane.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>

#include "platform/text.h"
#include "server/ui/fonts.h"
#include "server/ui/icons.h"
#include "server/ui/resources.h"

namespace vok::ui {

namespace {

// The hot spot is in the picture's own pixels and shrinks with it: a picture 32 wide gives a
// factor of 0.625 and a hot spot of 17, 10.
constexpr int kCursorHotX = 28;
constexpr int kCursorHotY = 16;
constexpr int kCursorSize = 20;

// A LF alone breaks the line in the editor, so the CR is dropped for display and kept in the
// buffer.
QString shown(std::string_view cp1252) {
  QString s = QString::fromStdString(text::cp1252ToUtf8(cp1252));
  s.remove(QChar('\r'));
  return s;
}

class Margin : public QWidget {
 public:
  explicit Margin(MonitorPane* pane) : QWidget(pane), pane_(pane) {
    const QPixmap cursor = ownPicture(res::kCursorMargin);
    const qreal scale = static_cast<qreal>(kCursorSize) / cursor.width();
    setCursor(QCursor(
        cursor.scaled(kCursorSize, kCursorSize, Qt::KeepAspectRatio, Qt::SmoothTransformation),
        static_cast<int>(kCursorHotX * scale), static_cast<int>(kCursorHotY * scale)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QBrush(ownPicture(res::kBitmapMargin)));
  }
  void mousePressEvent(QMouseEvent* e) override {
    pane_->selectLineAt(static_cast<int>(e->position().y()));
  }

 private:
  MonitorPane* pane_;
};

}  // namespace

MonitorPane::MonitorPane(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QString::number(res::kMonitorPane));
  setReadOnly(true);
  setFont(monitorFont());
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setViewportMargins(kMonitorTextLeft, 0, 0, 0);
  margin_ = new Margin(this);
}

void MonitorPane::setText(std::string_view cp1252) {
  if (buffer_.set(cp1252) == MonitorBuffer::Change::Replaced) {
    setPlainText(shown(buffer_.text()));
  } else {
    // A separate cursor does the insertion, so a line the user has selected stays selected.
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    c.insertText(shown(cp1252));
  }
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void MonitorPane::writeLine(const QString& line) {
  setText(text::ansi(line.toStdString()) + "\r\n");
}

void MonitorPane::clearText() { setText({}); }

void MonitorPane::selectLineAt(int y) {
  QTextCursor c = cursorForPosition(QPoint(0, y));
  c.movePosition(QTextCursor::StartOfBlock);
  c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  setTextCursor(c);
}

void MonitorPane::resizeEvent(QResizeEvent* e) {
  QPlainTextEdit::resizeEvent(e);
  const QRect r = contentsRect();
  margin_->setGeometry(r.left(), r.top(), kMonitorMarginWidth, viewport()->height());
}

void MonitorFeed::push(std::string_view line) {
  bool wasEmpty = false;
  {
    std::lock_guard hold(lock_);
    wasEmpty = lines_.empty();
    lines_.emplace_back(line);
    // One line longer than the limit is kept, as the loop stops at a single line; the buffer cuts
    // it later.
    bytes_ += line.size();
    // A flood keeps only what the pane could show.
    while (bytes_ > MonitorBuffer::kTextMax && lines_.size() > 1) {
      bytes_ -= lines_.front().size();
      lines_.pop_front();
    }
  }
  // Posted after the lock is released, so the receiver does not have to wait for it.
  if (wasEmpty) win::PostMessage(window_, wake_, 0, 0);
}

std::vector<std::string> MonitorFeed::take() {
  std::lock_guard hold(lock_);
  std::vector<std::string> out(std::make_move_iterator(lines_.begin()),
                               std::make_move_iterator(lines_.end()));
  lines_.clear();
  bytes_ = 0;
  return out;
}

}  // namespace vok::ui
