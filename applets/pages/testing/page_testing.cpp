/*
 * Gives the page tests a private environment and plays the user's part. The fixture first points
 * the registry, runtime and configuration variables into its temporary folder, then makes the
 * application and the registry keys. The gestures act on the widgets directly and run the pending
 * events before they return, so a test can check the result on its next line. Modal dialogs, which
 * block their caller, are answered from a timer instead.
 */
#include "applets/pages/testing/page_testing.h"

#include <QFocusEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "lib/settings/keys.h"
#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/window_testing.h"

namespace vok::pages::testing {

namespace {
constexpr int kWaitMs = 5000;
constexpr int kPollMs = 10;
}  // namespace

QApplication& application() {
  // Kept to the program's end (reachable), so no Qt object outlives it.
  static QApplication* app = [] {
    // Must come before the application is constructed, because Qt picks its platform plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they have to live as long as it does.
    static int argc = 1;
    static char name[] = "pages_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return *app;
}

PagesTest::PagesTest()
    : registry_("VOK_REGISTRY", dir_.file("registry.db")),
      runtime_("VOK_RUNTIME_DIR", dir_.file("run")),
      desktop_("XDG_CONFIG_HOME", dir_.file("config")) {
  application();
  namespace k = config::key;
  for (std::string_view key :
       {k::kMain, k::kUsbPid, k::kControls, k::kProgId, k::kMessageServer, k::kMessageClient,
        k::kIoFolder, k::kLogServer, k::kLogClient, k::kStartApplication, k::kPhoneCharge,
        k::kChipCard, k::kDictionary, k::kZefira, k::kZefiraHardware, k::kRun, k::kSerialComm}) {
    EXPECT_TRUE(reg::createKey(reg::Hive::LocalMachine, key)) << key;
  }
}

PageServices PagesTest::services() {
  PageServices s;
  // The callbacks write into this fixture, so a page that holds them must not be used after the
  // test object is gone.
  s.notify = [this](QWidget*, const Message& m) { messages.push_back(m); };
  s.chooseFolder = [this](QWidget*) {
    ++folderAsked;
    return folderAnswer;
  };
  s.chooseLogFile = [this](QWidget*, const QString&) {
    ++fileAsked;
    return fileAnswer;
  };
  return s;
}

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

void showAndSettle(QWidget* w) {
  w->show();
  settle();
}

void click(QAbstractButton* button) {
  ASSERT_NE(button, nullptr);
  // Near the left edge: a check box or radio button takes a click on its mark and its text
  // only, not on the empty width its layout gives it.
  constexpr int kMarkX = 8;
  // A button 100 wide is clicked at x = 8, one only 10 wide at its middle, x = 5.
  const QPoint at(std::min(kMarkX, button->width() / 2), button->height() / 2);
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
  settle();
}

void choose(QComboBox* combo, int index) {
  ASSERT_NE(combo, nullptr);
  ASSERT_GE(index, 0);
  ASSERT_LT(index, combo->count());
  combo->setCurrentIndex(index);
  // Setting the index from code does not emit activated(), which Qt reserves for the user's
  // choice, so it is sent by hand.
  emit combo->activated(index);
  settle();
}

void choose(QComboBox* combo, const QString& text) {
  ASSERT_NE(combo, nullptr);
  const int index = combo->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  choose(combo, index);
}

void loseFocus(QWidget* w) {
  QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(w, &event);
}

QString answerModal(const std::function<void()>& gesture,
                    const std::function<void(QWidget*)>& answer) {
  QString answered;
  const uint32_t start = clock::tickCount();
  QTimer poll;
  poll.setInterval(kPollMs);
  // The gesture does not return while a modal dialog runs its own event loop, but the timer still
  // fires inside that loop. That is where the dialog is found and answered.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      // Stopped before answering, since the answer may run events and another tick would answer
      // the same dialog twice.
      poll.stop();
      answered = modal->objectName();
      answer(modal);
      return;
    }
    if (clock::ticksSince(start) >= static_cast<uint32_t>(kWaitMs)) {
      poll.stop();
      // No dialog came, or it would not close: close whatever is modal so the test goes on.
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isModal()) w->close();
      }
    }
  });
  poll.start();
  gesture();
  poll.stop();
  return answered;
}

bool waitUntil(const std::function<bool()>& done) {
  const uint32_t start = clock::tickCount();
  while (!done()) {
    if (clock::ticksSince(start) >= static_cast<uint32_t>(kWaitMs)) return false;
    QTest::qWait(kPollMs);
  }
  return true;
}

MainWindowStandIn::MainWindowStandIn() {
  win::WNDCLASS wc;
  wc.lpfnWndProc = [this](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    received_.push_back({m, w});
    return win::DefWindowProc(h, m, w, l);
  };
  wc.lpszClassName = core::kMainWindowClass;
  registered_ = win::RegisterClass(wc) != 0;
  hwnd_ = registered_ ? win::CreateWindow(core::kMainWindowClass, "VOK Manager") : 0;
}

MainWindowStandIn::~MainWindowStandIn() {
  // The window goes before its class, which cannot be unregistered while a window still uses it.
  if (hwnd_ != 0) win::DestroyWindow(hwnd_);
  if (registered_) win::UnregisterClass(core::kMainWindowClass);
}

bool MainWindowStandIn::received(win::UINT message, win::WPARAM wParam) {
  return win::testing::pumpUntil([&] {
    return std::find(received_.begin(), received_.end(), std::pair{message, wParam}) !=
           received_.end();
  });
}

QStringList entries(QComboBox* combo) {
  QStringList out;
  for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
  return out;
}

}  // namespace vok::pages::testing
