// vokui_screenshots DIR [--failed]: renders the server's windows against a real server on the
// simulated register (offscreen platform) to DIR/*.png: the main window in each monitor mode
// with a job queued and two clients registered, the console open, and every dialog of the
// windows; with --failed, a server whose first device opening fails (the simulator's fault), for
// the tile column, the report and the tray.
#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTreeWidget>
#include <cstdio>

#include "platform/files.h"
#include "platform/process.h"
#include "server/ui/console.h"
#include "server/ui/dialogs/message_dialog.h"
#include "server/ui/dialogs/register_dialog.h"
#include "server/ui/dialogs/report_dialog.h"
#include "server/ui/dialogs/small_windows.h"
#include "server/ui/dialogs/test_dialog.h"
#include "server/ui/resources.h"
#include "server/ui/strings.h"
#include "server/ui/testing/ui_server.h"
#include "server/ui/tile_column.h"

using namespace vok::ui;
namespace fs = vok::fs;
namespace uit = vok::ui::testing;

namespace {

constexpr int kSettleMs = 300;
constexpr int kFailingControl = 1;  // the drawer, the first device opened
constexpr int kSimctlMs = 10000;

QString g_dir;
int g_failures = 0;

// The condition is never true, so waitUntil runs its whole timeout and returns false, which is
// expected here. The time goes to layout, painting and queued messages; without it a grab could
// catch a window half drawn.
void settle() {
  (void)uit::waitUntil([] { return false; }, kSettleMs);
}

// Uses show() and not exec(), so a dialog opens without a nested loop and control comes straight
// back. A picture that can't be written is counted in g_failures and the run goes on with the next
// one; main turns the count into the exit code. The widget is left open.
void save(QWidget* w, const char* name) {
  w->show();
  w->raise();
  settle();
  const QString path = g_dir + "/" + name + ".png";
  if (!w->grab().save(path)) {
    std::fprintf(stderr, "vokui_screenshots: %s not written\n", path.toLocal8Bit().data());
    ++g_failures;
  }
}

// The steps build on each other: the first client's lock has to come before the second client's
// job, or the job could run and leave the list before its picture. The lock is held through the
// monitor modes and given back before the dialogs.
void mainWindows(uit::UiServer& s) {
  MainWindow& w = s.window();
  w.resize(1200, 800);
  (void)uit::waitUntil([&] { return w.tray() != nullptr; });
  uit::OtherClient first(s.core());
  uit::OtherClient second(s.core());
  (void)first.registerClient();
  (void)second.registerClient();
  // A job queued behind the first client's lock.
  std::string xml;
  (void)fs::readFile(s.root() + "/Template/Test-gen.xml", xml);
  (void)fs::writeFileAtomic(s.ioRoot() + "/IN/cassa-1.xml", xml);
  (void)first.lock();
  (void)second.startJob("cassa-1.xml");
  save(&w, "main-mode0-off");
  w.command(res::kCmdMonitor);
  {
    // Its registration and its leaving show in the monitor's log lines.
    uit::OtherClient third(s.core());
    (void)third.registerClient();
  }
  // The third client has unregistered in its destructor by now; the loop needs a turn for the
  // resulting lines to reach the monitor.
  settle();
  save(&w, "main-mode1-monitor");
  w.command(res::kCmdJobList);
  save(&w, "main-mode2-jobs");
  w.command(res::kCmdClientList);
  save(&w, "main-mode3-clients");
  w.command(res::kCmdSmallIcons);
  w.command(res::kCmdMonitorOff);
  save(&w, "main-small-icons");
  w.command(res::kCmdSmallIcons);
  // The queued job can't start while this lock is held, so it's released before waiting. The wait
  // ends when the host counts no jobs, or after 60 seconds, in which case the pictures go on
  // regardless.
  first.unlock();
  (void)uit::waitUntil([&] { return s.host().jobCount() == 0; }, 60000);

  w.command(res::kCmdConsole);
  // The first text is one that encodeConsoleText accepts, the second one it refuses because its
  // code 1A isn't all digits. The third is typed but not sent, so the picture also shows a filled
  // input line.
  if (Console* c = w.console()) {
    c->edit()->setText("12;AB;C");
    c->send();
    c->edit()->setText("1A;X");
    c->send();
    c->edit()->setText("1234");
  }
  save(&w, "main-console");
  w.command(res::kCmdConsole);

  MessageDialog close(&w, QString::fromUtf8(txt::kCloseCaption), messageText(msg::kCloseAsk),
                      kMessageYesNo);
  save(&close, "dialog-151-message");
  // No parent window, as when a second instance shows this message before it has a main window.
  MessageDialog second115(nullptr, QString::fromUtf8(txt::kServerCaption),
                          messageText(msg::kSecondInstance), kMessageOk);
  save(&second115, "dialog-151-second-instance");
  AboutDialog about(&w);
  save(&about, "dialog-103-about");
  w.command(res::kCmdShowReport);
  if (ReportDialog* r = w.report()) {
    save(r, "dialog-233-report");
    r->findChild<QAbstractButton*>(QString::number(res::kReportMore))->click();
    save(r, "dialog-233-report-more");
    // Closes the report before the next dialog is pictured.
    r->accept();
  }
  // The first 3 is a control number, the second a row of the tile list. They name the same
  // component because the report order begins 1, 6, 2, 3; for most other numbers the two differ.
  ControlPropertiesDialog props(&w, controlProperties(3, w.tileList()[3].name));
  save(&props, "dialog-258-control-properties");
  WaitWindow wait(&w, msg::kAskingInformation);
  save(&wait, "dialog-238-wait");
  JobLoadWindow load(&w);
  load.setJobs(2);
  save(&load, "dialog-286-job-load");
  TestDialog test(&w, s.core());
  save(&test, "dialog-203-test");
  RegisterDialog reg(&w, registerRows([&](int item, std::string_view format) {
    return s.host().registerRow(item, format);
  }));
  save(&reg, "dialog-211-register-properties");
}

// Needs the server that main sets up with --failed. It waits for the tray icon and for the failure
// to be known to the window, since both the tile and the icon are pictured in their failed state.
void failedComponent(uit::UiServer& s) {
  MainWindow& w = s.window();
  w.resize(1200, 800);
  (void)uit::waitUntil([&] { return w.tray() != nullptr && w.componentFailed(); });
  // The failed tile in view.
  for (int row = 0; row < w.tiles()->count(); ++row) {
    // Rows follow the report order and not the control numbers, so the row has to be searched for.
    // Control 7 sits in row 8, which puts its tile between 640 and 720 pixels down the column.
    if (w.tiles()->controlAt(row) == kFailingControl) w.tiles()->scrollToItem(w.tiles()->item(row));
  }
  save(&w, "main-failed-component");
  // Grabbing the child widget renders the column alone, without the rest of the main window.
  save(w.tiles(), "tiles-failed-component");
  w.command(res::kCmdShowReport);
  if (ReportDialog* r = w.report()) {
    r->findChild<QAbstractButton*>(QString::number(res::kReportMore))->click();
    save(r, "dialog-233-report-failed");
    r->accept();
  }
  // A tray icon is no widget that save() could grab, so its pixmap is written directly and a
  // failure counted here.
  QPixmap tray = w.tray()->icon().pixmap(32, 32);
  if (!tray.save(g_dir + "/tray-failed.png")) ++g_failures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vokui_screenshots DIR [--failed]\n");
    return 2;
  }
  (void)uit::application();
  g_dir = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(g_dir)) return 1;
  const bool failed = argc > 2 && std::string(argv[2]) == "--failed";
  uit::UiServer s([failed] {
    if (!failed) return;
    // A ProgID without a class would only leave its control unused: the device must fail.
    const pid_t simctl =
        vok::proc::startProgram(std::string(VOK_BIN_DIR) + "/voksimctl", {"fault", "devopen", "1"});
    if (simctl <= 0 || vok::proc::waitProgram(simctl, kSimctlMs) != 0) ++g_failures;
  });
  if (!s.ok()) {
    std::fprintf(stderr, "vokui_screenshots: the server did not start\n");
    return 1;
  }
  if (failed) {
    failedComponent(s);
  } else {
    mainWindows(s);
  }
  return g_failures == 0 ? 0 : 1;
}
