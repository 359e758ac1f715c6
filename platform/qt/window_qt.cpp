#include "platform/qt/window_qt.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include "platform/window.h"

namespace vok::win::qt {

namespace {

// Messages dispatched per wake-up: the rest waits for the next turn of the loop (the descriptor
// stays readable), so Qt's own events are not starved.
constexpr int kMessagesPerTurn = 256;

void endEventLoop(int code) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app != nullptr && QThread::currentThread() == app->thread()) {
    QCoreApplication::exit(code);
  } else {
    QThread::currentThread()->exit(code);
  }
}

}  // namespace

QueuePump::QueuePump(QObject* parent, std::function<void(int)> onQuit)
    : QObject(parent),
      onQuit_(onQuit ? std::move(onQuit) : std::function<void(int)>(endEventLoop)) {
  const int fd = queueFd();
  if (fd < 0) return;
  notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { drain(); });
}

QueuePump::~QueuePump() = default;

void QueuePump::drain() {
  MSG msg;
  for (int i = 0; i < kMessagesPerTurn && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++i) {
    if (msg.message == WM_QUIT) {
      onQuit_(static_cast<int>(static_cast<int64_t>(msg.wParam)));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

}  // namespace vok::win::qt
