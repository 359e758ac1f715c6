/*
 * Gives the operator a line edit whose text goes to the core as a direct input/output message,
 * with both directions echoed in the monitor pane. The constructor creates the message endpoint
 * first, because its window identifies this client in the record, then registers and asks for the
 * lock. Typed text passes through encodeConsoleText in send() and reaches the core by a blocking
 * send, while replies arrive in handle() as WM_COPYDATA. The destructor takes the steps back in
 * reverse order.
 */
#include "server/ui/console.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cstdio>

#include "lib/wire/messages.h"
#include "platform/text.h"
#include "server/ui/console_text.h"
#include "server/ui/fonts.h"
#include "server/ui/icons.h"
#include "server/ui/monitor_pane.h"
#include "server/ui/resources.h"
#include "server/ui/strings.h"

namespace vok::ui {

namespace {
constexpr win::LPARAM kLocalMode = jobs::kModeLocal;
constexpr int kEditLeft = 25;
constexpr int kEditTop = 5;
constexpr int kEditPad = 6;
constexpr int kCharsAtRight = 3;
constexpr int kRightPad = 20;
constexpr int kButtonGap = 8;
constexpr int kButtonWidth = 30;

// A pane line made of a format of the string table and a CP1252 text.
QString withText(const char* format, std::string_view cp1252) {
  // The text is inserted by replacement, not by printf, so percent signs inside it stay as they
  // are.
  QString f = QString::fromUtf8(format);
  return f.replace(QStringLiteral("%s"), QString::fromStdString(text::cp1252ToUtf8(cp1252)));
}
}  // namespace

Console::Console(QWidget* parent, win::HWND core, MonitorPane* pane)
    : QFrame(parent), core_(core), pane_(pane) {
  setObjectName(QString::number(res::kConsole));
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QString::number(res::kConsoleEdit));
  edit_->setFont(normalFont());
  edit_->setMaxLength(static_cast<int>(kConsoleEditMax));
  button_ = new QToolButton(this);
  button_->setObjectName(QString::number(res::kConsoleSend));
  button_->setAutoRaise(true);
  button_->setIcon(icon(res::kIconSend));
  connect(button_, &QToolButton::clicked, this, [this] { send(); });
  connect(edit_, &QLineEdit::returnPressed, this, [this] { send(); });

  (void)endpoint_.create(
      kConsoleClass, "",
      [this](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) { return handle(h, m, w, l); },
      true);
  // Needs the endpoint's window, so it follows create(). The record is a member because its
  // address goes to the core again with each text and with the unlock.
  record_ = localRecord(endpoint_.hwnd());
  if (core_ != 0) {
    (void)win::SendMessage(core_, core::VOK_REGCLIENT, endpoint_.hwnd(), kLocalMode);
    // The answer is the lock's id. Zero means no lock, which is also the state without a core.
    lockId_ =
        static_cast<uint32_t>(win::SendMessage(core_, core::VOK_LOCK, addressOf(&record_), 0));
  }
  if (lockId_ == 0) {
    pane_->writeLine(QString::fromUtf8(txt::kConsoleNoLock));
    edit_->setEnabled(false);
  } else {
    edit_->setFocus();
  }
}

Console::~Console() {
  if (core_ != 0) {
    // The lock is given back while the client is still registered, and the endpoint goes last
    // because the unregister message still names its window.
    if (lockId_ != 0) {
      (void)win::SendMessage(core_, core::VOK_UNLOCK, addressOf(&record_),
                             static_cast<win::LPARAM>(lockId_));
      lockId_ = 0;
    }
    (void)win::SendMessage(core_, core::VOK_UNREGCLIENT, endpoint_.hwnd(), kLocalMode);
  }
  endpoint_.destroy();
}

void Console::send() {
  std::string typed = text::ansi(edit_->text().toStdString());
  // The limit counts bytes, so the cut comes after the conversion from the edit's Unicode text.
  if (typed.size() > kConsoleReadMax) typed.resize(kConsoleReadMax);
  const std::optional<std::string> encoded = encodeConsoleText(typed);
  // A refused text stays in the edit, so the operator can correct it.
  if (!encoded) {
    pane_->writeLine(QString::fromUtf8(txt::kConsoleBadText));
    return;
  }
  if (core_ != 0) {
    (void)win::SendMessage(core_, core::VOK_DIRECTIO, addressOf(&record_),
                           static_cast<win::LPARAM>(addressOf(encoded->c_str())));
  }
  edit_->clear();
  // Shows the encoded form, length characters included, not the text as typed.
  pane_->writeLine(withText(txt::kConsoleSent, *encoded));
  edit_->setFocus();
}

win::LRESULT Console::handle(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
  if (m == win::WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const win::COPYDATASTRUCT*>(static_cast<uintptr_t>(l));
    if (cds == nullptr || cds->lpData == nullptr) return 1;
    // Copies at most kConsoleReadMax bytes and then cuts at the first NUL, so the data may come
    // with or without a terminator.
    std::string received(static_cast<const char*>(cds->lpData),
                         std::min<size_t>(cds->cbData, kConsoleReadMax));
    if (const size_t nul = received.find('\0'); nul != std::string::npos) received.resize(nul);
    pane_->writeLine(withText(txt::kConsoleReceived, received));
    return 1;
  }
  return win::DefWindowProc(h, m, w, l);
}

void Console::resizeEvent(QResizeEvent* e) {
  QFrame::resizeEvent(e);
  const QFontMetrics fm(edit_->font());
  const int height = fm.height() + kEditPad;
  // At 640 pixels wide with an average character of 7, the edit gets 640 - 21 - 20 - 8 - 30 = 561.
  // It ends at 586 and the button covers 594 to 624. The floor of 0 keeps a narrow strip from
  // giving a negative width.
  const int width = std::max(0, this->width() - kCharsAtRight * fm.averageCharWidth() - kRightPad -
                                    kButtonGap - kButtonWidth);
  edit_->setGeometry(kEditLeft, kEditTop, width, height);
  button_->setGeometry(kEditLeft + width + kButtonGap, kEditTop, kButtonWidth, height);
}

void Console::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QBrush(ownPicture(res::kBitmapMargin)));
  // The etched frame.
  const QRect r = rect().adjusted(0, 0, -1, -1);
  p.setPen(QColor(128, 128, 128));
  // Two one-pixel outlines, the white one shifted right and down by a pixel and drawn second, give
  // the etched look.
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.setPen(Qt::white);
  p.drawRect(r.adjusted(1, 1, 0, 0));
}

}  // namespace vok::ui
