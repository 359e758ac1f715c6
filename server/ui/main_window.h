// The server's main window ("VOKUSERCLASS1.0", "VOK Manager"): menu 109 with the status-bar
// help of each item, accelerators 166, the three toolbars in one rebar, the status bar's three
// parts, the status monitor's tiles, the monitor pane or the job or client list (monitor modes
// 0 to 3), the direct input console, the tray icon, the close confirmation and dropped job files.
//
// It is a window of the window layer (other processes find it; the core posts its notices to
// it) whose procedure hands what it receives to this Qt window on the same thread. Its creation
// runs the main window's start-up (the core thread with the server); its close stops the core.
// Messages from other processes are taken only in the forms that carry plain numbers: the
// command that shows the window (32807) and the end of the session.
//
// Thread: the main thread.
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "server/app/ui_host.h"
#include "server/ui/components.h"
#include "server/ui/endpoint.h"
#include "server/ui/monitor_pane.h"

namespace vok::ui {

class Console;
class TileColumn;
class ReportDialog;
class AboutDialog;
class JobLoadWindow;

// The monitor modes.
inline constexpr int kModeOff = 0;
inline constexpr int kModeMonitor = 1;
inline constexpr int kModeJobs = 2;
inline constexpr int kModeClients = 3;

class MainWindow : public QMainWindow {
 public:
  // The wake-up of the monitor feed (a message of this window only).
  static constexpr win::UINT kMonitorLines = win::WM_APP + 2;
  static constexpr int kTrayRetryMs = 1000;
  static constexpr int kTrayRetryForMs = 30000;
  static constexpr int kMinWidth = 640;
  static constexpr int kMinHeight = 480;

  explicit MainWindow(startup::UiHost& host);
  ~MainWindow() override;

  // Creates the window of the window layer; its creation starts the server. False when the
  // server may not run (the program then ends).
  bool create();
  win::HWND window() const { return endpoint_.hwnd(); }

  // The commands, as the menu, the toolbars, the accelerators and the tray icon give them.
  void command(int id);
  QAction* action(int id) const;
  int mode() const { return mode_; }
  void setMode(int mode);
  // The user's close (menu, frame, 32771): asks first; true when the server closes.
  bool requestClose();
  // The close without the question (an accepted VOK_SHUTDOWN, a close signal): the core is
  // stopped and the window destroyed, which ends the program's loop.
  void closeServer();
  bool closing() const { return closing_; }
  // Files dropped on the window (paths of this machine).
  void dropFiles(const std::vector<std::string>& paths);

  // For tests and the screenshots.
  TileColumn* tiles() const { return tiles_; }
  MonitorPane* monitor() const { return monitor_; }
  QTreeWidget* list() const { return list_; }
  QLabel* refusedCount() const { return refused_; }
  Console* console() const { return console_; }
  QSystemTrayIcon* tray() const { return tray_; }
  QLabel* statusPart(int part) const { return parts_[static_cast<size_t>(part)]; }
  ReportDialog* report() const;
  JobLoadWindow* jobLoad() const;
  bool componentFailed() const { return componentFailed_; }
  bool smallIcons() const { return smallIcons_; }
  const std::vector<Tile>& tileList() const { return tileList_; }
  startup::ComponentReport componentReport() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  win::LRESULT handle(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l);
  void buildMenus();
  void buildRebar();
  void buildBody();
  void layoutBody();
  void applyIconSize();
  void refreshList();
  void refreshRefused();
  void setJobCount(int jobs);
  void onComponents(win::WPARAM statusList);
  void addTrayIcon();
  void tryTrayIcon();
  void updateTray();
  void deleteJobs(bool all);
  void registerProperties(bool refresh);
  void showReport();
  void showAbout();
  void toggleConsole();
  void toggleJobLoad();
  void showCentred();
  void startProgram(const char* name, const std::vector<std::string>& args);
  void openLogViewer();
  void openHelp();
  void openSettings(int id);
  void openControlProperties(int row);
  void later(std::function<void()> f);

  startup::UiHost& host_;
  Endpoint endpoint_;
  std::map<int, QAction*> actions_;
  QActionGroup* modeGroup_ = nullptr;
  QWidget* rebar_ = nullptr;
  std::vector<QToolBar*> toolbars_;
  QWidget* body_ = nullptr;
  TileColumn* tiles_ = nullptr;
  MonitorPane* monitor_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QLabel* refused_ = nullptr;  // the refused count, under the client list
  Console* console_ = nullptr;
  int consoleHeight_ = 0;  // fixed at the console's first layout
  std::array<QLabel*, 3> parts_{};
  QSystemTrayIcon* tray_ = nullptr;
  QTimer trayRetry_;
  int trayTries_ = 0;
  std::vector<Tile> tileList_;
  win::WPARAM statusList_ = 0;
  bool componentFailed_ = false;
  bool smallIcons_ = false;
  bool closing_ = false;
  int mode_ = kModeOff;
  std::shared_ptr<MonitorFeed> feed_;
  QPointer<ReportDialog> report_;
  QPointer<AboutDialog> about_;
  QPointer<JobLoadWindow> jobLoad_;
  uintptr_t timer_ = 0;
};

}  // namespace vok::ui
