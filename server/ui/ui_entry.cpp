// The entry points of libvokserver-ui.so (server/app/ui_host.h): the operator's windows on the
// main thread, Qt's event loop pumping the window layer's queue.
#include <QApplication>

#include "platform/qt/window_qt.h"
#include "server/app/ui_host.h"
#include "server/ui/dialogs/message_dialog.h"
#include "server/ui/main_window.h"
#include "server/ui/strings.h"

extern "C" __attribute__((visibility("default"))) int VokServerUiRun(vok::startup::UiHost* host,
                                                                     int argc, char** argv,
                                                                     int* exitCode) {
  if (host == nullptr || exitCode == nullptr) return 0;
  int qtArgc = argc;
  QApplication app(qtArgc, argv);
  // The window hides and shows; only the close ends the program.
  QApplication::setQuitOnLastWindowClosed(false);
  vok::ui::MainWindow window(*host);
  *exitCode = 0;
  // Refused by the host platform: the program ends, as without a window.
  if (!window.create()) return 1;
  vok::win::qt::QueuePump pump(&app);
  *exitCode = QApplication::exec();
  return 1;
}

extern "C" __attribute__((visibility("default"))) int VokServerUiSecondInstance(int argc,
                                                                                char** argv) {
  int qtArgc = argc;
  QApplication app(qtArgc, argv);
  (void)vok::ui::showMessage(nullptr, QString::fromUtf8(vok::ui::txt::kServerCaption),
                             vok::ui::msg::kSecondInstance, vok::ui::kMessageOk);
  return 1;
}
