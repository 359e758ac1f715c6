/*
 * Starts a whole server with its windows inside a test process and plays further clients against
 * it. UiServer goes from installation to check window, host, main window and queue pump, and
 * returns at the first step that fails, leaving ok() false. OtherClient then talks to the core
 * window by synchronous messages, as a separate local client would. Everything shares one thread,
 * so tests have to turn Qt's loop through waitUntil for queued work to get done.
 */
#include "server/ui/testing/ui_server.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTimer>
#include <atomic>
#include <cstdlib>

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/process.h"
#include "server/app/version_info.h"
#include "server/ui/resources.h"

namespace vok::ui::testing {

namespace {
constexpr int kInstallMs = 60000;
constexpr int kPollMs = 20;
constexpr int kModalWaitMs = 5000;
}  // namespace

// QApplication keeps references to argc and argv, so both are static and outlive this call. The
// platform variable has to be set before the constructor reads it. The object is never deleted,
// which avoids tearing Qt down during static destruction.
QApplication& application() {
  static int argc = 1;
  static char name[] = "vokserver-ui-test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto* a = new QApplication(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return a;
  }();
  return *app;
}

// The condition is tested before the deadline, so one that already holds gives true even with a
// timeout of 0, and events handled in the last pass still count. timeoutMs is not exact: a pass
// may overrun it.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, kPollMs);
  }
  return true;
}

// trigger may block inside a dialog's own exec(), so the answer has to come from a timer, which
// keeps firing in that nested loop. The timer is therefore started before trigger is called.
std::optional<SeenDialog> answerModal(const std::function<void()>& trigger, int button) {
  std::optional<SeenDialog> seen;
  QTimer poll;
  QDeadlineTimer deadline(kModalWaitMs);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      if (deadline.hasExpired()) poll.stop();
      return;
    }
    // Name, title and text are copied before the click, since the click may close and destroy the
    // dialog.
    SeenDialog d;
    d.name = modal->objectName();
    d.caption = modal->windowTitle();
    if (auto* label = modal->findChild<QLabel*>(QString::number(res::kMessageText)))
      d.text = label->text();
    seen = d;
    if (auto* b = modal->findChild<QAbstractButton*>(QString::number(button))) {
      b->click();
    } else {
      // Without a button of that number the dialog is closed all the same; otherwise trigger would
      // stay in its nested loop.
      modal->close();
    }
    poll.stop();
  });
  poll.start(kPollMs);
  trigger();
  // A dialog opened later by the trigger's own deferred work.
  (void)waitUntil([&] { return seen.has_value() || !poll.isActive(); }, kModalWaitMs);
  poll.stop();
  return seen;
}

UiServer::UiServer(const std::function<void()>& beforeStart)
    : registry_("VOK_REGISTRY", dir_.file("registry.db")),
      runtime_("VOK_RUNTIME_DIR", dir_.file("run")),
      sim_("VOK_SIM_DIR", dir_.file("sim")),
      root_(dir_.file("root")) {
  (void)application();
  const pid_t install =
      proc::startProgram(std::string(VOK_BIN_DIR) + "/vokinstall", {"--root", root_});
  if (install <= 0 || proc::waitProgram(install, kInstallMs) != 0) return;
  // Local clients only: no UDP port is taken.
  (void)config::setNetwork(0);
  // Runs after the network setting above, so a test can override it, and before the check window
  // starts.
  if (beforeStart) beforeStart();
  check_ = std::make_unique<core::CheckWindow>(startup::serverBuildNumber());
  if (!check_->start()) return;
  host_ = std::make_unique<startup::ServerUiHost>(check_->window(), false);
  window_ = std::make_unique<MainWindow>(*host_);
  if (!window_->create()) return;
  pump_ = std::make_unique<win::qt::QueuePump>(nullptr, [](int) {});
  ok_ = true;
}

// Takes things down in reverse order: the window holds a reference to the host, and the host was
// made from the check window. closeServer is skipped when the start failed or a test has already
// closed the server.
UiServer::~UiServer() {
  if (window_ && ok_ && !window_->closing()) window_->closeServer();
  pump_.reset();
  window_.reset();
  host_.reset();
  if (check_) check_->stop();
}

OtherClient::OtherClient(win::HWND core) : core_(core) {
  (void)endpoint_.create(
      "VOKTESTCLIENTCLASS", "",
      [](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
        return win::DefWindowProc(h, m, w, l);
      },
      true);
  record_ = localRecord(endpoint_.hwnd());
}

// The lock goes back before the client leaves. Both steps do nothing if the lock or the
// registration was never obtained.
OtherClient::~OtherClient() {
  unlock();
  if (registered_)
    (void)win::SendMessage(core_, core::VOK_UNREGCLIENT, endpoint_.hwnd(), jobs::kModeLocal);
}

bool OtherClient::registerClient() {
  registered_ =
      win::SendMessage(core_, core::VOK_REGCLIENT, endpoint_.hwnd(), jobs::kModeLocal) == 1;
  return registered_;
}

uint32_t OtherClient::lock() {
  lockId_ = static_cast<uint32_t>(win::SendMessage(core_, core::VOK_LOCK, addressOf(&record_), 1));
  return lockId_;
}

void OtherClient::unlock() {
  if (lockId_ == 0) return;
  (void)win::SendMessage(core_, core::VOK_UNLOCK, addressOf(&record_),
                         static_cast<win::LPARAM>(lockId_));
  // Zero marks that no lock is held, so the destructor's unlock after an explicit one sends
  // nothing.
  lockId_ = 0;
}

// The name travels as a bare address. That works because SendMessage returns only after the
// message is handled, while the caller's string is still alive.
int32_t OtherClient::startJob(const std::string& name) {
  lastJob_ =
      static_cast<int32_t>(win::SendMessage(core_, core::VOK_STARTEXECUTE, addressOf(&record_),
                                            static_cast<win::LPARAM>(addressOf(name.c_str()))));
  return lastJob_;
}

}  // namespace vok::ui::testing
