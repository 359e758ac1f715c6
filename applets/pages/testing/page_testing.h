// Fixtures of the settings windows' tests: the offscreen Qt application, a private registry
// holding every key of the system (the pages only write into keys that exist), a private
// runtime folder and desktop configuration folder, services that record the messages and
// answer the choosers, and the user's gestures (a click, a choice in a combo, a focus lost, an
// answer to a modal dialog). Tests only.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "applets/pages/page.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace vok::pages::testing {

// The application of the test program (offscreen), made on first use.
QApplication& application();

class PagesTest : public ::testing::Test {
 protected:
  PagesTest();

  // Services whose notifier records the messages and whose choosers answer as set below.
  PageServices services();
  std::vector<Message> messages;
  std::optional<QString> folderAnswer;
  std::optional<QString> fileAnswer;
  int folderAsked = 0;
  int fileAsked = 0;

  const std::string& dir() const { return dir_.path(); }
  std::string file(const std::string& name) const { return dir_.file(name); }

 private:
  vok::testing::TempDir dir_;
  vok::testing::ScopedEnv registry_;
  vok::testing::ScopedEnv runtime_;
  vok::testing::ScopedEnv desktop_;
};

// The control of that number inside the widget; the test fails when it is missing.
template <typename T>
T* control(QWidget* parent, int id) {
  T* found = parent->findChild<T*>(QString::number(id));
  EXPECT_NE(found, nullptr) << "no control " << id;
  return found;
}

// Shows the widget and lets its events run.
void showAndSettle(QWidget* w);
void settle();
// A click of the user (the button must be shown and enabled to take it).
void click(QAbstractButton* button);
// The user's choice of a combo's entry.
void choose(QComboBox* combo, int index);
void choose(QComboBox* combo, const QString& text);
// The edit loses the focus.
void loseFocus(QWidget* w);
// Runs the gesture and, when it opens a modal dialog, hands the dialog to answer (which must
// close it) within a bound; the name of the dialog answered, or "" when none came.
QString answerModal(const std::function<void()>& gesture,
                    const std::function<void(QWidget*)>& answer);
// Waits, running the events, until done() or 5 seconds have passed.
bool waitUntil(const std::function<bool()>& done);

// The server's main window as far as the pages look for it: a window of its class on the
// calling thread that notes the messages it receives.
class MainWindowStandIn {
 public:
  MainWindowStandIn();
  ~MainWindowStandIn();
  MainWindowStandIn(const MainWindowStandIn&) = delete;
  MainWindowStandIn& operator=(const MainWindowStandIn&) = delete;
  win::HWND hwnd() const { return hwnd_; }
  // Runs the calling thread's window messages until one with that message and wParam came.
  bool received(win::UINT message, win::WPARAM wParam);

 private:
  std::vector<std::pair<win::UINT, win::WPARAM>> received_;
  bool registered_ = false;
  win::HWND hwnd_ = 0;
};

// The texts of a combo's entries.
QStringList entries(QComboBox* combo);

}  // namespace vok::pages::testing
