/*
 * Lets a window test run on one thread with no display and nobody at the keyboard. ensureApp()
 * makes the offscreen application and must come first, since the loops and widgets need it.
 * spinUntil() turns the Qt loop in short slices until a condition holds. ModalAnswerer polls with
 * a timer, which also fires inside the nested loop of a dialog's exec(), so a dialog opened by the
 * tested code is recorded and closed while the test itself is blocked in that call.
 */
#include "tools/uikit/testing/ui_testing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>

namespace vok::ui::testing {

namespace {
constexpr int kLookMs = 20;
constexpr int kSpinSliceMs = 10;
}  // namespace

void ensureApp() {
  // QApplication keeps references to argc and argv, so they must live as long as it does: hence
  // static.
  static int argc = 1;
  static char name[] = "vok-window-test";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance() != nullptr) return;
  // Every window test renders offscreen, whatever display the machine has.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Made once and left to the process's end: destroyed among the static objects at exit, after
  // Qt's own, it would crash.
  new QApplication(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
}

bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    QApplication::processEvents(QEventLoop::AllEvents, kSpinSliceMs);
    // processEvents() does not carry out deleteLater(); without this line done() could wait in
    // vain for an object to go.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (done()) return true;
    if (clock.elapsed() >= timeoutMs) return false;
    // Waits in a nested loop for one slice instead of spinning the processor; events that arrive
    // meanwhile are still handled.
    QTimer wake;
    QEventLoop loop;
    QObject::connect(&wake, &QTimer::timeout, &loop, &QEventLoop::quit);
    wake.start(kSpinSliceMs);
    loop.exec();
  }
}

void spinFor(int ms) {
  spinUntil([] { return false; }, ms);
}

class ModalAnswerer::Timer : public QTimer {};

ModalAnswerer::ModalAnswerer() : timer_(new Timer) {
  QObject::connect(timer_, &QTimer::timeout, [this] { look(); });
  timer_->start(kLookMs);
}

ModalAnswerer::~ModalAnswerer() { delete timer_; }

bool ModalAnswerer::waitForCount(size_t n, int timeoutMs) const {
  return spinUntil([&] { return seen_.size() >= n; }, timeoutMs);
}

void ModalAnswerer::look() {
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (dialog == nullptr) {
    current_ = nullptr;
    return;
  }
  // The timer comes round again while the same dialog is open, and current_ keeps it from being
  // recorded twice. Being a QPointer it turns null when the dialog is destroyed, so a later dialog
  // at the same address counts as new.
  if (!dialog->isVisible() || dialog == current_.data()) return;
  current_ = dialog;
  Seen s;
  s.objectName = dialog->objectName();
  s.title = dialog->windowTitle();
  auto* box = qobject_cast<QMessageBox*>(dialog);
  if (box != nullptr) {
    s.text = box->text();
    s.icon = box->icon();
    for (QAbstractButton* b : box->buttons()) s.buttons << b->text();
  }
  seen_.push_back(s);
  if (act_) act_(*dialog);
  if (!dialog->isVisible()) return;  // the action answered it
  if (box != nullptr) {
    QAbstractButton* button = box->defaultButton();
    // When an answer is set that the box does not have, button becomes null and the box's first
    // button is clicked, not its default one.
    if (boxAnswer_ != QMessageBox::NoButton) button = box->button(boxAnswer_);
    if (button == nullptr && !box->buttons().isEmpty()) button = box->buttons().front();
    if (button != nullptr) {
      button->click();
      return;
    }
  }
  dialog->accept();
}

}  // namespace vok::ui::testing
