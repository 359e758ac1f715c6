#include "server/ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "server/app/signals.h"
#include "server/core/dispatcher/test_result.h"
#include "server/ui/commands.h"
#include "server/ui/console.h"
#include "server/ui/dialogs/message_dialog.h"
#include "server/ui/dialogs/register_dialog.h"
#include "server/ui/dialogs/report_dialog.h"
#include "server/ui/dialogs/small_windows.h"
#include "server/ui/fonts.h"
#include "server/ui/icons.h"
#include "server/ui/job_drop.h"
#include "server/ui/resources.h"
#include "server/ui/settings_dialogs.h"
#include "server/ui/strings.h"
#include "server/ui/tile_column.h"

namespace vok::ui {

namespace {

constexpr int kTileTop = 30;       // the tile column starts this far below the rebar
constexpr int kConsoleShare = 10;  // the console takes 1/10 of the right-hand area's height
constexpr int kLargeIcons = 32;
constexpr int kSmallIcons = 16;
constexpr int kPart0Percent = 65;  // the status bar's parts end at 65 %, 90 % and the end
constexpr int kPart1Percent = 90;
constexpr int kColumnTenths[] = {1, 3, 6};   // the list view's column widths, tenths of the view
constexpr uint32_t kRegisterWaitMs = 60000;  // the register's description is read in this time
constexpr const char* kProbeProgram = "vokprobe";
constexpr const char* kViewerProgram = "vokview";
constexpr const char* kHelpPage = "help/vokserver_home.htm";
constexpr const char* kMessageFile = "VOKMessage.dat";
constexpr const char* kLogCopySuffix = "_";
constexpr const char* kInFolder = "IN";
constexpr std::string_view kJobExtension = ".xml";

QString u(const char* s) { return QString::fromUtf8(s); }
// Text from the core is in code page 1252, so it is converted to UTF-8 before Qt reads it; going
// straight to QString would garble accented letters.
QString fromAnsi(const std::string& s) { return QString::fromStdString(text::cp1252ToUtf8(s)); }

// The rebar: its bands side by side, on as many rows as the window's width needs (its height
// follows, and the window's layout with it).
class Rebar : public QFrame {
 public:
  // The policy flag and hasHeightForWidth() belong together: they make the enclosing layout ask
  // heightForWidth() again whenever the width changes.
  Rebar() {
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Fixed);
    p.setHeightForWidth(true);
    setSizePolicy(p);
  }
  void addBand(QWidget* band) {
    band->setParent(this);
    bands_.push_back(band);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return place(width, false); }
  QSize sizeHint() const override { return QSize(width(), place(width(), false)); }
  QSize minimumSizeHint() const override { return QSize(0, place(width(), false)); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    const int h = place(width(), true);
    // The rows have been laid out for the new width; if they need another height than the one
    // given, the layout is asked to run again.
    if (h != height()) updateGeometry();
  }

 private:
  static constexpr int kGap = 4;
  // Flows the bands from left to right and returns the height used; with move false it only
  // measures. For bands of 150x40 and 200x40 in a width of 300, the second would start at 158 and
  // end at 358, so it wraps to y 48 and the result is 92. In a width of 400 both fit in one row
  // and the result is 48.
  int place(int width, bool move) const {
    int x = kGap;
    int y = kGap;
    int row = 0;
    for (QWidget* b : bands_) {
      const QSize sz = b->sizeHint();
      // The test x > kGap keeps a band that is wider than the window on its row instead of
      // wrapping in front of it and leaving an empty row.
      if (x > kGap && x + sz.width() > width) {
        x = kGap;
        y += row + kGap;
        row = 0;
      }
      if (move) b->setGeometry(x, y, sz.width(), sz.height());
      x += sz.width() + kGap;
      row = std::max(row, sz.height());
    }
    return y + row + kGap;
  }
  std::vector<QWidget*> bands_;
};

// Replaces the text %s instead of formatting, so percent signs inside a path are not taken for
// format codes.
QString lineWith(const char* format, const std::string& path) {
  QString f = u(format);
  return f.replace(QStringLiteral("%s"), QString::fromStdString(path));
}

}  // namespace

// The order matters: buildBody() places the rebar made by buildRebar(), applyIconSize() ticks a
// menu action and resizes the toolbars, and setMode() needs the action group, the pane and the
// list. No monitor feed exists yet, which is why setMode() tests for it.
MainWindow::MainWindow(startup::UiHost& host) : host_(host) {
  setObjectName(QString::fromLatin1(core::kMainWindowClass));
  setWindowTitle(u(txt::kMainTitle));
  setWindowIcon(icon(res::kIconApplication));
  setMinimumSize(kMinWidth, kMinHeight);
  setAcceptDrops(true);
  smallIcons_ = config::minIcon();
  buildMenus();
  buildRebar();
  buildBody();
  auto* bar = statusBar();
  bar->setObjectName(QString::number(res::kStatusBar));
  bar->setSizeGripEnabled(true);
  for (size_t i = 0; i < parts_.size(); ++i) {
    parts_[i] = new QLabel;
    parts_[i]->setObjectName(QStringLiteral("%1-%2").arg(res::kStatusBar).arg(i));
    parts_[i]->setFrameShape(QFrame::Panel);
    parts_[i]->setFrameShadow(QFrame::Sunken);
    bar->addWidget(parts_[i]);
  }
  applyIconSize();
  tileList_ = tilesFor(componentNames(config::listIni()));
  tiles_->setTiles(tileList_);
  setMode(kModeOff);
  connect(&trayRetry_, &QTimer::timeout, this, [this] { tryTrayIcon(); });
  resize(800, 600);
}

// The monitor callback is withdrawn first. The console goes before the pane it was given, which
// dies later with the child widgets, and the native window is destroyed while the members its
// procedure uses still exist.
MainWindow::~MainWindow() {
  host_.setMonitor({});
  delete console_;
  console_ = nullptr;
  endpoint_.destroy();
}

// Returns false when the native window could not be created, which includes the case where
// handle() answers WM_CREATE with -1 because the server did not start. The timer and the ready
// notice need the window handle, so they come after it.
bool MainWindow::create() {
  if (!endpoint_.create(
          core::kMainWindowClass, txt::kMainTitle,
          [this](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
            return handle(h, m, w, l);
          },
          false)) {
    return false;
  }
  setJobCount(0);
  timer_ = win::SetTimer(endpoint_.hwnd(), res::kMainTimerId, res::kMainTimerPeriodMs);
  host_.mainWindowReady(endpoint_.hwnd());
  return true;
}

// --- The window procedure ----------------------------------------------------------------------

void MainWindow::later(std::function<void()> f) {
  // Dialogs and the close run from Qt's loop, never inside the queue's dispatch.
  QTimer::singleShot(0, this, std::move(f));
}

win::LRESULT MainWindow::handle(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
  if (win::messageFromOtherProcess()) {
    if (m == win::WM_COMMAND && (w & 0xFFFF) == static_cast<win::WPARAM>(res::kCmdActivate)) {
      later([this] { showCentred(); });
      return 0;
    }
    return m == win::WM_QUERYENDSESSION ? win::DefWindowProc(h, m, w, l) : 0;
  }
  switch (m) {
    case win::WM_CREATE:
      feed_ = std::make_shared<MonitorFeed>(h, kMonitorLines);
      return host_.startServer(h) ? 0 : -1;
    case win::WM_CLOSE:
      // lParam 1: an accepted VOK_SHUTDOWN, which closes without asking.
      if (l == 1) {
        later([this] { closeServer(); });
      } else {
        later([this] { (void)requestClose(); });
      }
      return 0;
    case startup::SignalWatcher::kCloseRequest:
      // A close signal's graceful stop has ended the work (signals.h): close without asking.
      later([this] { closeServer(); });
      return 0;
    case win::WM_DESTROY:
      win::PostQuitMessage(0);
      return 0;
    case win::WM_COMMAND:
      later([this, id = static_cast<int>(w & 0xFFFF)] { command(id); });
      return 0;
    case win::WM_TIMER:
      if (w == res::kMainTimerId) {
        setJobCount(host_.jobCount());
        // Refused datagrams change no list: the count follows the timer too.
        if (mode_ == kModeClients) refreshRefused();
      }
      return 0;
    case core::VOK_MW_COMPONENTS:
      onComponents(w);
      return 0;
    case core::VOK_MW_STATUSICON:
      if (w < parts_.size()) {
        parts_[w]->setPixmap(icon(static_cast<int>(l)).pixmap(kSmallIcons, kSmallIcons));
      }
      addTrayIcon();
      return 0;
    case core::VOK_MW_JOBRUNNING:
      host_.jobRunning(static_cast<uint32_t>(w), static_cast<int32_t>(l));
      if (mode_ == kModeJobs) refreshList();
      return 0;
    case core::VOK_MW_JOBLIST:
      if (mode_ == kModeJobs) refreshList();
      return 0;
    case core::VOK_MW_CLIENTLIST:
      if (mode_ == kModeClients) refreshList();
      return 0;
    case core::VOK_MW_STATUSTEXT:
      if (w < parts_.size() && l != 0) {
        parts_[w]->setText(fromAnsi(reinterpret_cast<const char*>(static_cast<uintptr_t>(l))));
      }
      return 0;
    case core::VOK_MW_TESTRESULT: {
      std::shared_ptr<core::TestResultRecord> record(
          reinterpret_cast<core::TestResultRecord*>(static_cast<uintptr_t>(w)));
      if (record) {
        later([this, record] {
          (void)showMessage(this, fromAnsi(record->title), record->message, record->type,
                            record->result);
        });
      }
      return 0;
    }
    case core::VOK_MW_JOBCOUNT:
      setJobCount(static_cast<int>(w));
      return 0;
    case kMonitorLines:
      if (feed_) {
        for (const std::string& line : feed_->take()) {
          if (mode_ == kModeMonitor) monitor_->setText(line);
        }
      }
      return 0;
    default:
      return win::DefWindowProc(h, m, w, l);
  }
}

// --- Building ----------------------------------------------------------------------------------

void MainWindow::buildMenus() {
  menuBar()->setObjectName(QString::number(res::kMainMenu));
  const std::map<int, QKeyCombination> keys = [] {
    std::map<int, QKeyCombination> k;
    for (const Accelerator& a : kAccelerators) k[a.command] = a.keys;
    return k;
  }();
  // Each action carries its command number as object name and as data: the status bar help reads
  // the data, while triggering goes through the captured id. actions_ keeps one action per number,
  // so a second one with the same number would replace the first there.
  auto makeAction = [this, &keys](int id, const char* text) {
    auto* a = new QAction(u(text), this);
    a->setObjectName(QString::number(id));
    a->setData(id);
    if (const auto k = keys.find(id); k != keys.end()) {
      a->setShortcut(QKeySequence(k->second));
      a->setShortcutContext(Qt::WindowShortcut);
    }
    connect(a, &QAction::triggered, this, [this, id] { command(id); });
    actions_[id] = a;
    return a;
  };
  for (const Menu& menu : kMainMenu) {
    QMenu* m = menuBar()->addMenu(u(menu.title));
    for (const MenuItem& item : menu.items) {
      // Command 0 marks a separator, in this table and in the tray menus.
      if (item.command == 0) {
        m->addSeparator();
        continue;
      }
      m->addAction(makeAction(item.command, item.text));
    }
    // The item under the cursor: its help in part 0 of the status bar.
    connect(m, &QMenu::hovered, this,
            [this](QAction* a) { parts_[0]->setText(str(a->data().toInt())); });
    connect(m, &QMenu::aboutToHide, this, [this] { parts_[0]->clear(); });
  }
  // setMode() and applyIconSize() tick these later; setChecked() has no effect on an action that
  // is not checkable.
  for (const int id :
       {res::kCmdMonitor, res::kCmdJobList, res::kCmdClientList, res::kCmdSmallIcons})
    actions_[id]->setCheckable(true);
  // The accelerators of commands that no menu item carries.
  for (const Accelerator& a : kAccelerators) {
    if (actions_.count(a.command) != 0) continue;
    QAction* extra = makeAction(a.command, "");
    // A shortcut works only when its action belongs to a widget, so actions without a menu item
    // are attached to the window itself.
    addAction(extra);
  }
}

// Builds one band per toolbar, a caption beside its buttons. The buttons get actions of their own
// that are not entered in actions_, so setMode() has to update the menu's and the toolbar's ticks
// separately.
void MainWindow::buildRebar() {
  auto* rebar = new Rebar;
  rebar_ = rebar;
  rebar_->setObjectName(QString::number(res::kRebar));
  modeGroup_ = new QActionGroup(this);
  modeGroup_->setExclusive(true);
  for (const Toolbar& t : kToolbars) {
    auto* band = new QFrame;
    band->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(band);
    row->setContentsMargins(6, 0, 2, 0);
    row->setSpacing(6);
    auto* label = new QLabel(u(t.band));
    label->setFont(sansFont());
    auto* bar = new QToolBar(u(t.band));
    bar->setObjectName(QString::number(t.id));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setMovable(false);
    for (const ToolButton& b : t.buttons) {
      QAction* a = bar->addAction(icon(b.command), u(b.text));
      a->setObjectName(QString::number(b.command));
      a->setData(b.command);
      // Buttons of the check group show the current mode; the exclusive group leaves one of them
      // pressed at a time.
      if (b.checkGroup) {
        a->setCheckable(true);
        modeGroup_->addAction(a);
      }
      connect(a, &QAction::triggered, this, [this, id = b.command] { command(id); });
    }
    row->addWidget(label);
    row->addWidget(bar);
    rebar->addBand(band);
    toolbars_.push_back(bar);
  }
}

void MainWindow::buildBody() {
  auto* central = new QWidget;
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(rebar_);
  auto* rule = new QFrame;
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  column->addWidget(rule);
  body_ = new QWidget;
  body_->installEventFilter(this);
  column->addWidget(body_, 1);
  setCentralWidget(central);
  tiles_ = new TileColumn(body_);
  connect(tiles_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { openControlProperties(tiles_->row(item)); });
  monitor_ = new MonitorPane(body_);
  list_ = new QTreeWidget(body_);
  list_->setObjectName(QString::number(res::kListView));
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setAllColumnsShowFocus(true);
  list_->setUniformRowHeights(true);
  list_->hide();
  refused_ = new QLabel(body_);
  refused_->setObjectName(QString::number(res::kRefusedCount));
  refused_->setFrameShape(QFrame::Panel);
  refused_->setFrameShadow(QFrame::Sunken);
  refused_->hide();
}

void MainWindow::layoutBody() {
  const int w = body_->width();
  const int h = body_->height();
  tiles_->setGeometry(0, kTileTop, kTileColumnWidth, std::max(0, h - kTileTop));
  const int right = kTileColumnWidth;
  const int rw = std::max(0, w - right);
  int top = 0;
  if (console_ != nullptr) {
    if (consoleHeight_ == 0) consoleHeight_ = h / kConsoleShare;
    console_->setGeometry(right, 0, rw, consoleHeight_);
    top = consoleHeight_;
  }
  monitor_->setGeometry(right, top, rw, std::max(0, h - top));
  // In the client list mode the refused count takes a line under the list.
  const int below = mode_ == kModeClients ? refused_->sizeHint().height() : 0;
  list_->setGeometry(right, top, rw, std::max(0, h - top - below));
  refused_->setGeometry(right, std::max(top, h - below), rw, below);
  const int vw = list_->viewport()->width();
  for (int c = 0; c < list_->columnCount() && c < static_cast<int>(std::size(kColumnTenths)); ++c)
    list_->setColumnWidth(c, vw * kColumnTenths[c] / 10);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
  if (watched == body_ && e->type() == QEvent::Resize) layoutBody();
  return QMainWindow::eventFilter(watched, e);
}

void MainWindow::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  const int w = statusBar()->width();
  // Part widths are differences between the end marks: a bar of 800 gives 520 for part 0 and 25 %,
  // or 200, for part 1. Part 2 gets only a minimum, enough for a small icon.
  parts_[0]->setFixedWidth(w * kPart0Percent / 100);
  parts_[1]->setFixedWidth(w * (kPart1Percent - kPart0Percent) / 100);
  parts_[2]->setMinimumWidth(kSmallIcons + 8);
}

void MainWindow::applyIconSize() {
  const int size = smallIcons_ ? kSmallIcons : kLargeIcons;
  for (QToolBar* bar : toolbars_) {
    bar->setIconSize(QSize(size, size));
    // Rebar::place() works from the bands' size hints, so the bands are adjusted to the new icon
    // size before the rebar asks the layout for a new height.
    bar->parentWidget()->adjustSize();
  }
  rebar_->updateGeometry();
  // setChecked() does not emit triggered, so ticking the item here does not run the command a
  // second time.
  actions_[res::kCmdSmallIcons]->setChecked(smallIcons_);
}

// --- Commands ----------------------------------------------------------------------------------

ReportDialog* MainWindow::report() const { return report_.data(); }
JobLoadWindow* MainWindow::jobLoad() const { return jobLoad_.data(); }

QAction* MainWindow::action(int id) const {
  // Looks the number up with find(), because operator[] would insert a null action for an unknown
  // one.
  const auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::command(int id) {
  // Deferred commands can still arrive while the server is stopping; they are dropped here.
  if (closing_) return;
  if (isSettingsCommand(id)) {
    openSettings(id);
    return;
  }
  switch (id) {
    case res::kCmdAbout:
    case res::kCmdTrayAbout:
      showAbout();
      break;
    case res::kCmdExit:
    case res::kCmdTrayExit:
      (void)requestClose();
      break;
    case res::kCmdMonitorOff:
      setMode(kModeOff);
      break;
    case res::kCmdMonitor:
      setMode(kModeMonitor);
      break;
    case res::kCmdJobList:
      setMode(kModeJobs);
      break;
    case res::kCmdClientList:
      setMode(kModeClients);
      break;
    case res::kCmdClearMonitor:
      monitor_->clearText();
      break;
    case res::kCmdDeleteRunningJob:
      deleteJobs(false);
      break;
    case res::kCmdDeleteAllJobs:
      deleteJobs(true);
      break;
    case res::kCmdHide:
      hide();
      break;
    case res::kCmdRegisterProperties:
      registerProperties(false);
      break;
    case res::kCmdRefreshProperties:
      registerProperties(true);
      break;
    case res::kCmdShowReport:
      showReport();
      break;
    case res::kCmdTestProgram:
      startProgram(kProbeProgram, {});
      break;
    case res::kCmdHelp:
      openHelp();
      break;
    case res::kCmdConsole:
      toggleConsole();
      break;
    case res::kCmdSmallIcons:
      smallIcons_ = !smallIcons_;
      applyIconSize();
      (void)config::setMinIcon(smallIcons_);
      break;
    case res::kCmdActivate:
      showCentred();
      break;
    case res::kCmdLogViewer:
      openLogViewer();
      break;
    case res::kCmdJobLoad:
      toggleJobLoad();
      break;
    default:
      break;
  }
}

void MainWindow::openSettings(int id) {
  DialogContext context;
  context.owner = this;
  context.core = host_.coreWindow();
  // A number for which no dialog is made gives a null pointer and nothing happens. The dialog is
  // modal and is destroyed when it returns.
  if (std::unique_ptr<QDialog> d = makeSettingsDialog(id, context)) (void)d->exec();
}

void MainWindow::setMode(int mode) {
  mode_ = mode;
  const bool lists = mode == kModeJobs || mode == kModeClients;
  monitor_->setVisible(!lists);
  list_->setVisible(lists);
  refused_->setVisible(mode == kModeClients);
  if (!lists) monitor_->clearText();
  if (feed_) (void)feed_->take();
  if (mode == kModeMonitor && feed_) {
    host_.setMonitor([feed = feed_](std::string_view line) { feed->push(line); });
  } else {
    host_.setMonitor({});
  }
  const int checked[] = {res::kCmdMonitorOff, res::kCmdMonitor, res::kCmdJobList,
                         res::kCmdClientList};
  for (QAction* a : modeGroup_->actions()) a->setChecked(a->data().toInt() == checked[mode]);
  actions_[res::kCmdMonitor]->setChecked(mode == kModeMonitor);
  actions_[res::kCmdJobList]->setChecked(mode == kModeJobs);
  actions_[res::kCmdClientList]->setChecked(mode == kModeClients);
  if (lists) {
    if (mode == kModeJobs) {
      list_->setHeaderLabels({u(txt::kColJob), u(txt::kColState), u(txt::kColSource)});
    } else {
      list_->setHeaderLabels({u(txt::kColClient), u(txt::kColConnection), u(txt::kColId)});
    }
    refreshList();
    layoutBody();
  }
}

void MainWindow::refreshList() {
  if (mode_ != kModeJobs && mode_ != kModeClients) return;
  const std::vector<startup::ListRow> rows =
      mode_ == kModeJobs ? host_.jobRows() : host_.clientRows();
  list_->clear();
  for (const startup::ListRow& r : rows) {
    auto* item = new QTreeWidgetItem(list_);
    for (size_t c = 0; c < r.size(); ++c) item->setText(static_cast<int>(c), fromAnsi(r[c]));
  }
  if (mode_ == kModeClients) refreshRefused();
}

void MainWindow::refreshRefused() {
  refused_->setText(QString::asprintf(txt::kRefusedDatagrams, host_.refusedCount()));
}

void MainWindow::setJobCount(int jobs) {
  parts_[1]->setText(QString::asprintf(txt::kJobsRunning, jobs));
  // The job load window is a guarded pointer that becomes null when the window is deleted, so the
  // test is enough.
  if (jobLoad_) jobLoad_->setJobs(jobs);
}

// --- Components and the tray icon --------------------------------------------------------------

startup::ComponentReport MainWindow::componentReport() const {
  // statusList_ is the handle from the latest report and stays 0 until the first one has come.
  if (statusList_ != 0) return host_.componentReport(statusList_);
  // Before the core's first report every component is still waiting for its connection.
  startup::ComponentReport r;
  r.status.fill(kStatusConnectFailed);
  return r;
}

void MainWindow::onComponents(win::WPARAM statusList) {
  // Zero means no new list: showReport() posts the stored value, which may still be 0, and an
  // earlier list must not be lost.
  if (statusList != 0) statusList_ = statusList;
  const startup::ComponentReport r = componentReport();
  tiles_->applyReport(r.status);
  // Without a real report nothing counts as failed, so the tray does not show the failure icon
  // while components are still waiting at start-up.
  componentFailed_ = statusList_ != 0 && r.summary != 0;
  updateTray();
}

void MainWindow::addTrayIcon() {
  if (tray_ != nullptr) return;
  tray_ = new QSystemTrayIcon(this);
  tray_->setObjectName(QString::number(res::kTrayIcon));
  auto* menu = new QMenu(this);
  menu->setObjectName(QString::number(res::kTrayMenu));
  const std::span<const MenuItem> items = config::embeddedEdition()
                                              ? std::span<const MenuItem>(kTrayMenuEmbedded)
                                              : std::span<const MenuItem>(kTrayMenu);
  for (const MenuItem& item : items) {
    if (item.command == 0) {
      menu->addSeparator();
      continue;
    }
    QAction* a = menu->addAction(u(item.text));
    a->setData(item.command);
    connect(a, &QAction::triggered, this, [this, id = item.command] { command(id); });
  }
  tray_->setContextMenu(menu);
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    if (r == QSystemTrayIcon::DoubleClick) command(res::kCmdShowReport);
  });
  // A component report may have come before the icon existed, when updateTray() did nothing, so
  // the stored state is applied now.
  updateTray();
  trayTries_ = 0;
  tryTrayIcon();
}

// The first call comes from addTrayIcon(), later ones from the timer. The limit is 30000 / 1000 =
// 30: failed tries 1 to 30 leave the timer running, and the 31st, about 30 seconds after the
// first, stops it.
void MainWindow::tryTrayIcon() {
  if (tray_ == nullptr) return;
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    trayRetry_.stop();
    tray_->show();
    return;
  }
  // No notification area yet: again every second, for at most 30 seconds.
  if (++trayTries_ > kTrayRetryForMs / kTrayRetryMs) {
    trayRetry_.stop();
    return;
  }
  if (!trayRetry_.isActive()) trayRetry_.start(kTrayRetryMs);
}

void MainWindow::updateTray() {
  if (tray_ == nullptr) return;
  tray_->setIcon(icon(componentFailed_ ? res::kIconTrayFailed : res::kIconTray));
  tray_->setToolTip(u(componentFailed_ ? txt::kTrayTipFailed : txt::kTrayTip));
}

// --- Closing -----------------------------------------------------------------------------------

void MainWindow::closeEvent(QCloseEvent* e) {
  // The frame's close button never closes the Qt window by itself; requestClose() decides, and
  // closeServer() hides the window.
  e->ignore();
  if (!closing_) (void)requestClose();
}

// Refuses while jobs exist, with a different text if the console is open, and otherwise asks. A
// close signal can be handled while the question is open; closeServer() then finds closing_ set
// and does nothing the second time.
bool MainWindow::requestClose() {
  if (closing_) return false;
  const QString caption = u(txt::kCloseCaption);
  if (host_.jobCount() != 0) {
    (void)showMessage(this, caption,
                      console_ != nullptr ? msg::kCloseConsoleFirst : msg::kCloseRefused,
                      kMessageOk);
    return false;
  }
  if (showMessage(this, caption, msg::kCloseAsk, kMessageYesNo) != kAnswerYes) return false;
  closeServer();
  return true;
}

void MainWindow::closeServer() {
  if (closing_) return;
  // Set before anything is stopped, so that commands and close requests arriving during the
  // shutdown are ignored.
  closing_ = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (timer_ != 0) (void)win::KillTimer(endpoint_.hwnd(), res::kMainTimerId);
  timer_ = 0;
  // The console works with the core window, so it goes before the core is stopped, as do the timer
  // that reads the job count and the monitor callback.
  delete console_;
  console_ = nullptr;
  host_.setMonitor({});
  host_.stopServer();
  if (tray_ != nullptr) tray_->hide();
  QApplication::restoreOverrideCursor();
  hide();
  // Its WM_DESTROY ends the program's loop.
  endpoint_.destroy();
}

// --- Operator actions --------------------------------------------------------------------------

void MainWindow::deleteJobs(bool all) {
  const QString caption = u(txt::kAttentionCaption);
  const int32_t jobs = host_.jobCount();
  if (jobs == 0) {
    (void)showMessage(this, caption, msg::kNoJobsToDelete, kMessageOk);
    return;
  }
  // The job count is passed for the question's text. Any answer but yes, including closing the
  // box, leaves the jobs alone.
  if (showMessage(this, caption, msg::kDeleteJobsAsk, kMessageYesNo, jobs) != kAnswerYes) return;
  if (all) {
    (void)host_.abortAllJobs(endpoint_.hwnd());
  } else {
    (void)host_.endRunningJob(endpoint_.hwnd());
  }
  // Shows the new count at once instead of waiting for the next timer tick.
  setJobCount(host_.jobCount());
}

void MainWindow::registerProperties(bool refresh) {
  // Only a refresh is refused after a component failure; the plain display still opens.
  if (refresh && componentFailed_) {
    (void)showMessage(this, u(txt::kAttentionCaption), msg::kRefreshAfterFailure, kMessageOk);
    return;
  }
  {
    // The block's end removes the wait window before the register dialog appears.
    WaitWindow wait(this, msg::kAskingInformation);
    wait.show();
    // Input to the main window is blocked before events are processed, so the operator cannot
    // start another command here. Processing them lets the wait window be painted before the send
    // below blocks this thread.
    setEnabled(false);
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    // The outcome is not used: after a timeout the dialog still opens, with whatever rows the host
    // can give.
    win::LRESULT ignored = 0;
    (void)win::SendMessageTimeout(host_.coreWindow(), core::VOK_USER_GETECRINFO, refresh ? 1 : 0, 0,
                                  win::SMTO_NORMAL, kRegisterWaitMs, &ignored);
    setEnabled(true);
  }
  RegisterDialog d(this, registerRows([this](int item, std::string_view format) {
                     return host_.registerRow(item, format);
                   }));
  (void)d.exec();
}

void MainWindow::showReport() {
  // One report window at a time. It deletes itself on closing, which clears the guarded pointer,
  // so the next call makes a new one.
  if (report_) {
    report_->raise();
    report_->activateWindow();
  } else {
    report_ = new ReportDialog(
        this, host_.coreWindow(), tileList_, [this] { return componentReport(); },
        fs::join(config::root(), kMessageFile));
    report_->setAttribute(Qt::WA_DeleteOnClose);
    report_->show();
  }
  // Posted to this window itself, so that onComponents() applies the latest component state again
  // from the message queue.
  win::PostMessage(endpoint_.hwnd(), core::VOK_MW_COMPONENTS, statusList_, 0);
}

void MainWindow::showAbout() {
  if (about_) {
    about_->raise();
    about_->activateWindow();
    return;
  }
  about_ = new AboutDialog(this);
  about_->setAttribute(Qt::WA_DeleteOnClose);
  about_->show();
}

void MainWindow::toggleConsole() {
  if (console_ != nullptr) {
    delete console_;
    console_ = nullptr;
    // Closing the console leaves monitoring off, whatever mode was active before it was opened.
    setMode(kModeOff);
  } else {
    // Monitor mode first: its switch empties the pane, which then shows the console's lines.
    setMode(kModeMonitor);
    console_ = new Console(body_, host_.coreWindow(), monitor_);
    console_->show();
  }
  // The console has no layout of its own in the body, so the pane must be moved to make room for
  // it or to take its space back.
  layoutBody();
}

void MainWindow::toggleJobLoad() {
  if (jobLoad_) {
    // Deleting the window also clears the guarded pointer, so the next call opens a new one.
    delete jobLoad_;
    return;
  }
  jobLoad_ = new JobLoadWindow(this);
  jobLoad_->setJobs(host_.jobCount());
  jobLoad_->show();
}

void MainWindow::showCentred() {
  if (const QScreen* s = screen(); s != nullptr) {
    const QRect area = s->availableGeometry();
    // Subtracts the window's half size from the screen's centre: on a free area of 1920x1080 at
    // the origin, a window of 800x600 moves to 560, 240.
    move(area.center() - rect().center());
  }
  // Brings the window back from the hidden state of kCmdHide as well as from a minimised one.
  showNormal();
  raise();
  activateWindow();
}

void MainWindow::startProgram(const char* name, const std::vector<std::string>& args) {
  // The programs stand beside the server's own.
  const std::string self = proc::executablePath();
  const std::string program = fs::join(fs::dirName(self), name);
  // A program that is not there is passed over without a message.
  if (fs::exists(program)) (void)proc::startProgram(program, args);
}

void MainWindow::openLogViewer() {
  const std::string log = config::fileLog();
  if (log.empty()) return;
  // The viewer gets a copy, not the log in use: server.log is copied to server.log_. If copying
  // fails, no viewer starts.
  const std::string copy = log + kLogCopySuffix;
  if (fs::copyFile(log, copy)) startProgram(kViewerProgram, {copy});
}

void MainWindow::openHelp() {
  const std::string page = fs::join(config::root(), kHelpPage);
  (void)QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page)));
}

void MainWindow::openControlProperties(int row) {
  // Tile rows and tileList_ share their index, because the column was filled from this list; a row
  // outside it, such as -1, is ignored.
  if (row < 0 || row >= static_cast<int>(tileList_.size())) return;
  const Tile& t = tileList_[static_cast<size_t>(row)];
  ControlProperties p;
  // A tile without a control has no further properties to look up, so the dialog gets its name
  // alone.
  if (t.control == kNoControl) {
    p.name = t.name;
  } else {
    p = controlProperties(t.control, t.name);
  }
  ControlPropertiesDialog d(this, p);
  (void)d.exec();
}

// --- Dropped files -----------------------------------------------------------------------------

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
  // Qt delivers the drop only if the drag was accepted here.
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e) {
  std::vector<std::string> paths;
  for (const QUrl& url : e->mimeData()->urls()) {
    // Links that do not point to local files are skipped; if none remain, dropFiles() just writes
    // its opening and closing lines.
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  }
  e->acceptProposedAction();
  dropFiles(paths);
}

void MainWindow::dropFiles(const std::vector<std::string>& paths) {
  // Comes first because the switch empties the pane, which would wipe out the lines written below.
  setMode(kModeMonitor);
  monitor_->writeLine(u(txt::kDropBegin));
  const std::string in = fs::join(config::ioRoot(), kInFolder);
  const std::string dtd = fs::join(config::root(), config::ioDtdFile());
  for (const std::string& path : paths) {
    // A file that is turned down or cannot be copied gets its own line, and the loop goes on with
    // the next one.
    if (path.find(kJobExtension) == std::string::npos) {
      monitor_->writeLine(lineWith(txt::kDropInvalid, path));
      continue;
    }
    // Its address goes to the core in the message below. SendMessage returns only after the
    // message has been handled, so a local string lives long enough; posting the message instead
    // would leave the core with a dangling address.
    const std::string name(fs::baseName(path));
    const std::string destination = fs::join(in, name);
    // A file that needs the job header is written anew with it, naming the DTD; others are copied
    // as they are, replacing a file of the same name in the input folder.
    const bool copied = needsJobHeader(path) ? writeWithJobHeader(path, destination, dtd)
                                             : fs::copyFile(path, destination, true);
    if (!copied) {
      monitor_->writeLine(lineWith(txt::kDropCopyError, path));
      continue;
    }
    // The server's own job: a local client without a window.
    const jobs::ClientRecord self = localRecord(0);
    (void)win::SendMessage(host_.coreWindow(), core::VOK_STARTEXECUTE, addressOf(&self),
                           static_cast<win::LPARAM>(addressOf(name.c_str())));
    monitor_->writeLine(lineWith(txt::kDropExecute, path));
  }
  monitor_->writeLine(u(txt::kDropEnd));
}

}  // namespace vok::ui
