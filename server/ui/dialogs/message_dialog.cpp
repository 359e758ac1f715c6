/*
 * Turns a message number into text and shows it in a modal box whose buttons return fixed answers.
 * showMessage() runs the whole path: messageText() finds and formats the text, the dialog lays it
 * out, centreOn() places it and exec() returns the code that a button passed to done(). centreOn()
 * also serves the other dialogs.
 */
#include "server/ui/dialogs/message_dialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <cstdio>
#include <string>

#include "lib/catalogue/vokgen.h"
#include "platform/text.h"
#include "server/ui/icons.h"
#include "server/ui/resources.h"
#include "server/ui/strings.h"

namespace vok::ui {

namespace {
constexpr int kCatalogueFrom = 500;  // message numbers from here are result codes
constexpr int kTextMax = 1024;
constexpr int kTextWidth = 380;
}  // namespace

QString resultText(int32_t code) {
  char buffer[kTextMax] = {};
  // Carries the buffer's capacity into the call. The buffer starts zeroed, so a call that writes
  // nothing gives an empty text.
  int32_t length = sizeof buffer;
  (void)GetDescriptionError(code, buffer, &length);
  return QString::fromStdString(text::cp1252ToUtf8(buffer));
}

QString messageText(int number, int32_t n) {
  // Catalogue texts are returned unformatted, so n has no effect from 500 on.
  if (number >= kCatalogueFrom) return resultText(number);
  const std::string format(strView(number));
  // Zero means "no number": the string is returned as it stands, with any conversion in it left
  // visible.
  if (n == 0) return QString::fromStdString(format);
  char buffer[kTextMax] = {};
  if (format.find("%s") != std::string::npos) {
    const std::string description = resultText(n).toStdString();
    // The arguments have a fixed order, number then description, so a string with %s must have its
    // integer conversion before it. Longer results are cut to the buffer.
    std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<int>(n), description.c_str());
  } else {
    std::snprintf(buffer, sizeof buffer, format.c_str(), static_cast<int>(n));
  }
  return QString::fromUtf8(buffer);
}

MessageDialog::MessageDialog(QWidget* parent, const QString& caption, const QString& text, int type)
    : QDialog(parent) {
  setObjectName(QString::number(res::kDlgMessage));
  setWindowTitle(caption);
  auto* group = new QGroupBox(QString::fromUtf8(txt::kMessageGroup));
  group->setObjectName(QString::number(res::kMessageGroup));
  auto* iconLabel = new QLabel;
  iconLabel->setPixmap(icon(res::kIconMessage).pixmap(32, 32));
  iconLabel->setAlignment(Qt::AlignTop);
  auto* label = new QLabel(text);
  label->setObjectName(QString::number(res::kMessageText));
  label->setWordWrap(true);
  label->setMinimumWidth(kTextWidth);
  auto* inner = new QHBoxLayout(group);
  inner->addWidget(iconLabel);
  inner->addWidget(label, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto addButton = [this, buttons](const char* title, int answer) {
    auto* b = new QPushButton(QString::fromUtf8(title));
    b->setObjectName(QString::number(answer));
    // The answer becomes the dialog's result code, so exec() hands it straight back.
    connect(b, &QPushButton::clicked, this, [this, answer] { done(answer); });
    buttons->addWidget(b);
    return b;
  };
  if (type == kMessageYesNo) {
    addButton(txt::kYes, kAnswerYes)->setDefault(true);
    addButton(txt::kNo, kAnswerNo);
  } else {
    addButton(txt::kOk, kAnswerOk)->setDefault(true);
  }
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
}

void centreOn(QWidget* dialog, QWidget* owner) {
  // Settles the size first, since the move below depends on it. For an owner centred at (500,
  // 400), a 301 x 201 dialog has its own centre at (150, 100) and moves to (350, 300).
  dialog->adjustSize();
  QRect area;
  if (owner != nullptr && owner->isVisible() && !owner->isMinimized()) {
    area = owner->frameGeometry();
  } else if (const QScreen* s = dialog->screen(); s != nullptr) {
    area = s->availableGeometry();
  }
  if (area.isValid()) dialog->move(area.center() - dialog->rect().center());
}

int showMessage(QWidget* parent, const QString& caption, int number, int type, int32_t n) {
  MessageDialog d(parent, caption, messageText(number, n), type);
  centreOn(&d, parent);
  // The answers run from 1 to 3 and QDialog::Rejected is 0, so a dismissed box cannot be confused
  // with a pressed button. Escape ends there as well.
  const int answer = d.exec();
  // Closing the box by its frame counts as the last button (NO or OK).
  if (answer == QDialog::Rejected) return type == kMessageYesNo ? kAnswerNo : kAnswerOk;
  return answer;
}

}  // namespace vok::ui
