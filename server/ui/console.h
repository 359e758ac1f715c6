// The direct input console (20015, class "VOKINPUTCLASS1.0"): a one-line strip above the monitor
// pane with which the operator sends a direct input/output text to the register's devices. To
// the server it is a local client: it registers, takes the peripherals' lock, sends VOK_DIRECTIO
// and writes what it sends and receives (its copy-data) to the monitor pane.
//
// Thread: the main thread.
#pragma once

#include <QFrame>
#include <QLineEdit>
#include <QToolButton>
#include <functional>

#include "server/ui/endpoint.h"

namespace vok::ui {

class MonitorPane;

inline constexpr const char* kConsoleClass = "VOKINPUTCLASS1.0";

class Console : public QFrame {
 public:
  // Registers with the core and takes the lock; the pane receives its lines.
  Console(QWidget* parent, win::HWND core, MonitorPane* pane);
  // Lets the lock go and unregisters.
  ~Console() override;

  win::HWND window() const { return endpoint_.hwnd(); }
  uint32_t lockId() const { return lockId_; }
  QLineEdit* edit() const { return edit_; }
  // What the send button does.
  void send();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  win::LRESULT handle(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l);

  win::HWND core_;
  MonitorPane* pane_;
  Endpoint endpoint_;
  jobs::ClientRecord record_;
  uint32_t lockId_ = 0;
  QLineEdit* edit_;
  QToolButton* button_;
};

}  // namespace vok::ui
