// A real server on the simulated register inside this process, with its operator's windows on
// Qt's offscreen platform: a private installation (registry, runtime folder, Root, simulator
// folder) in a temporary folder, the check window, the server's UiHost and the main window,
// whose creation starts the core. For the window tests and the screenshots.
//
// Thread: the test's main thread (Qt's).
#pragma once

#include <QApplication>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/qt/window_qt.h"
#include "platform/testing.h"
#include "server/app/server_ui_host.h"
#include "server/core/dispatcher/check_window.h"
#include "server/ui/endpoint.h"
#include "server/ui/main_window.h"

namespace vok::ui::testing {

// Qt's application on the offscreen platform (made once per process).
QApplication& application();

// Spins Qt's loop until the condition holds; false after timeoutMs.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000);

// What a modal dialog showed.
struct SeenDialog {
  QString name;     // its objectName (the dialog's resource number)
  QString caption;  // its title
  QString text;     // the message dialog's text
};
// Runs trigger; a modal dialog that opens meanwhile is recorded and closed with the button of
// that objectName. nullopt when none opened.
std::optional<SeenDialog> answerModal(const std::function<void()>& trigger, int button);

class UiServer {
 public:
  // beforeStart runs once the installation is there (the registry may be changed).
  explicit UiServer(const std::function<void()>& beforeStart = {});
  ~UiServer();
  UiServer(const UiServer&) = delete;
  UiServer& operator=(const UiServer&) = delete;

  bool ok() const { return ok_; }
  MainWindow& window() { return *window_; }
  startup::ServerUiHost& host() { return *host_; }
  win::HWND core() const { return host_->coreWindow(); }
  const std::string& root() const { return root_; }
  std::string ioRoot() const { return root_ + "/io"; }
  std::string tempFile(const std::string& name) const { return dir_.file(name); }

 private:
  vok::testing::TempDir dir_;
  vok::testing::ScopedEnv registry_;
  vok::testing::ScopedEnv runtime_;
  vok::testing::ScopedEnv sim_;
  std::string root_;
  std::unique_ptr<core::CheckWindow> check_;
  std::unique_ptr<startup::ServerUiHost> host_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<win::qt::QueuePump> pump_;
  bool ok_ = false;
};

// Another local client of the server: a window of this thread with its client record.
class OtherClient {
 public:
  explicit OtherClient(win::HWND core);
  ~OtherClient();
  bool registerClient();
  uint32_t lock();  // the lock id, 0 when refused
  void unlock();
  // Starts a job file already in IN under that name; the job id.
  int32_t startJob(const std::string& name);
  int32_t lastJob() const { return lastJob_; }
  win::HWND window() const { return endpoint_.hwnd(); }

 private:
  win::HWND core_;
  Endpoint endpoint_;
  jobs::ClientRecord record_;
  uint32_t lockId_ = 0;
  int32_t lastJob_ = 0;
  bool registered_ = false;
};

}  // namespace vok::ui::testing
