// Pumps the calling thread's window-message queue from Qt's event loop: a QSocketNotifier on the
// queue's descriptor runs the sent messages, dispatches the posted ones and the timers, so a Qt
// window and windows of platform/window live on one thread and one loop.
//
// Thread: make it on the thread whose queue it pumps (that thread runs a Qt event loop); use it
// there only.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace vok::win::qt {

class QueuePump : public QObject {
 public:
  // onQuit receives the WM_QUIT exit code; by default the thread's event loop ends with it
  // (QCoreApplication::exit on the application's thread).
  explicit QueuePump(QObject* parent = nullptr, std::function<void(int)> onQuit = {});
  ~QueuePump() override;
  bool active() const { return notifier_ != nullptr; }

 private:
  void drain();

  QSocketNotifier* notifier_ = nullptr;
  std::function<void(int)> onQuit_;
};

}  // namespace vok::win::qt
