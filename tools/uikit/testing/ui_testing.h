// What the window tests share: one Qt application per test program on the offscreen platform,
// bounded waiting in the Qt loop, and an answerer of the modal dialogs a window opens.
// Tests only.
//
// Thread: the test's main thread (the GUI thread).
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QDialog;
class QWidget;

namespace vok::ui::testing {

// The test program's QApplication on the offscreen platform, made on first use.
void ensureApp();

// Runs the Qt loop until done() or the time is up; false on time-out.
bool spinUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// Runs the Qt loop for a while.
void spinFor(int ms);

// Watches for modal dialogs while it lives: each one is recorded and answered, from inside the
// nested loop of its exec(). The default answer accepts a dialog; a message box gets the button
// set with answerBoxWith (its default button otherwise).
class ModalAnswerer {
 public:
  struct Seen {
    QString objectName;
    QString title;
    QString text;  // a message box's text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;  // a message box's button texts
  };

  ModalAnswerer();
  ~ModalAnswerer();
  ModalAnswerer(const ModalAnswerer&) = delete;
  ModalAnswerer& operator=(const ModalAnswerer&) = delete;

  // Called with each dialog before the answer; may act on it (type into it, click).
  void onDialog(std::function<void(QDialog&)> act) { act_ = std::move(act); }
  void answerBoxWith(QMessageBox::StandardButton button) { boxAnswer_ = button; }
  const std::vector<Seen>& seen() const { return seen_; }
  // Waits until at least n dialogs were seen.
  bool waitForCount(size_t n, int timeoutMs = 10000) const;

 private:
  void look();

  class Timer;
  Timer* timer_;
  std::function<void(QDialog&)> act_;
  QMessageBox::StandardButton boxAnswer_ = QMessageBox::NoButton;
  std::vector<Seen> seen_;
  QPointer<QDialog> current_;  // the dialog being answered
};

}  // namespace vok::ui::testing
