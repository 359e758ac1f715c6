// vok_utils_screenshots DIR: renders every window and dialog of the log viewer, the splash and
// the test utility into DIR/<program>_<window>.png, offscreen, with the very classes the
// programs use. It works in a temporary folder of its own (registry, runtime folder, a sample
// log), so it touches nothing of the user's. Run by scripts/screenshots.d/utils.sh.
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/files.h"
#include "platform/qt/window_qt.h"
#include "platform/text.h"
#include "tools/uikit/program.h"
#include "tools/uikit/widgets.h"
#include "tools/vokprobe/probe_window.h"
#include "tools/voksplash/splash_window.h"
#include "tools/vokview/viewer_dialogs.h"
#include "tools/vokview/viewer_window.h"

namespace {

using namespace vok;

// A log of a few runs, with the Italian letters the server writes (CP1252 in the file).
std::string sampleLog() {
  // Three blocks, numbered 1, 2 and 12. The last one has no //END-BLOCK line, so the sample also
  // holds a run that is still open.
  const char* lines[] = {
      "//START-BLOCK [1]: 04-03-2024 08:00.02",
      "08:00.02 , Start load component application",
      "08:00.02 , Load socket server success",
      "08:00.02 , Open socket listener success",
      "08:00.03 , Load library VOKCmd success",
      "08:00.03 , Load libray VOKXml sussess",
      "08:00.05 , Richiesta di esecuzione del lavoro: CASSA1-scontrino.xml",
      "08:00.06 , Lavoro terminato. Codice di uscita: 0",
      "//END-BLOCK",
      "//START-BLOCK [2]: 05-03-2024 08:01.10",
      "08:01.10 , Start load component application",
      "08:01.12 , Stampante fiscale: carta in esaurimento, perché il rotolo è finito",
      "08:01.20 , Città: Forlì, importo 1,20 €",
      "//END-BLOCK",
      "//START-BLOCK [12]: 05-03-2024 10:20.30",
      "10:20.30 , Start load component application",
      "10:20.31 , Lavoro in coda: 1",
  };
  // The source literals are UTF-8; the whole text is converted once, after joining, so each
  // accented letter and the euro sign become a single byte in the file.
  std::string log;
  for (const char* l : lines) log += std::string(l) + "\r\n";
  return text::utf8ToCp1252(log);
}

constexpr QSize kOpenDialogSize(720, 440);

// Renders windows one after another and remembers failure: ok_ only ever goes from true to false,
// so one picture that cannot be written does not stop the others but still reaches the exit code.
class Shots {
 public:
  explicit Shots(QString dir) : dir_(std::move(dir)) {}
  // Shows the window, lets it lay itself out and paint, and writes it.
  void take(QWidget& w, const char* name) {
    // No event loop runs here, so the layout and paint events that show() causes are handled by
    // hand; several rounds, because handling one event can post another.
    w.show();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    if (ui::saveShot(w, dir_, QString::fromLatin1(name))) {
      std::printf("%s/%s.png\n", dir_.toLocal8Bit().constData(), name);
    } else {
      std::fprintf(stderr, "vok_utils_screenshots: %s not written\n", name);
      ok_ = false;
    }
    w.hide();
  }
  bool ok() const { return ok_; }

 private:
  QString dir_;
  bool ok_ = true;
};

void viewer(Shots& shots, const std::string& folder) {
  // The log has to be on disk before the second viewer window and listBlocks are given its path.
  const std::string log = fs::join(folder, "VOKServer.log");
  (void)fs::writeFileAtomic(log, sampleLog());
  view::ViewerWindow empty("", view::chooseLogFile);
  shots.take(empty, "vokview_main_empty");
  view::ViewerWindow main(log, view::chooseLogFile);
  shots.take(main, "vokview_main");
  // The dialogs are children of main and are declared after it. Locals are destroyed in reverse
  // order, so each dialog leaves its parent first; otherwise main would delete a child that lives
  // on the stack.
  view::FilterDialog filter(&main);
  shots.take(filter, "vokview_132_filter");
  // Without a block list the dialog is still rendered, with no rows.
  const std::vector<view::BlockRow> rows =
      view::listBlocks(log).value_or(std::vector<view::BlockRow>{});
  view::BlockListDialog list(&main, rows);
  // Items count from 0, so this selects the second row; topLevelItem gives null when there are
  // fewer.
  list.list()->setCurrentItem(list.list()->topLevelItem(1));
  shots.take(list, "vokview_141_blocks");
  const std::unique_ptr<QMessageBox> notice = view::makeNoticeBox(&main);
  shots.take(*notice, "vokview_133_notice");
  view::AboutDialog about(&main);
  shots.take(about, "vokview_103_about");
  for (const bool withRange : {false, true}) {
    view::OpenLogDialog open(&main, withRange);
    // Points the dialog at the temporary folder, so that the picture lists the sample log and not
    // the folder the tool was started in.
    open.setDirectory(QString::fromStdString(folder));
    open.resize(kOpenDialogSize);
    shots.take(open, withRange ? "vokview_134_open_filtered" : "vokview_open");
  }
}

void splashWindow(Shots& shots) {
  splash::SplashWindow w(splash::releaseText("182"), 0);
  // No timer is waited for: the band is stepped by hand, so the shot is taken after exactly four
  // steps.
  for (int i = 0; i < 4; ++i) w.advanceBand();
  shots.take(w, "voksplash");
}

void probeWindows(Shots& shots) {
  probe::ProbeOptions options;
  // One day is 86,400,000 ms, which still fits a 32-bit int.
  options.startTimerMs = 24 * 3600 * 1000;  // never connects while it is rendered
  probe::ProbeWindow form(options);
  shots.take(form, "vokprobe_main");
  probe::AboutForm about(&form);
  shots.take(about, "vokprobe_about");
  // The boxes need no name: a temporary lives until the end of its full expression, which includes
  // the whole of take().
  shots.take(*probe::serverDownBox(&form), "vokprobe_server_down");
  shots.take(*probe::initErrorBox(&form, -5006), "vokprobe_init_error");
  shots.take(*probe::copyErrorBox(&form, -5010), "vokprobe_copy_error");
  shots.take(*probe::questionBox(&form, 17, 1011, QStringLiteral("Fine carta")),
             "vokprobe_question");
}

}  // namespace

// Exit code 0 means that every picture was written, 1 that there was no working folder or a
// picture failed, 2 a wrong number of arguments.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vok_utils_screenshots DIR\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // QApplication reads QT_QPA_PLATFORM while it is constructed, so the variable is set before this
  // line; the 0 given to setenv keeps a value the caller has chosen.
  const ui::QtApp app("vok_utils_screenshots");
  // Deletes the folder when main returns; by then the windows, local to the functions called
  // below, are gone.
  QTemporaryDir work;
  if (!work.isValid() || !QDir().mkpath(dir)) {
    std::fprintf(stderr, "vok_utils_screenshots: no working folder\n");
    return 1;
  }
  // Both variables replace the user's own values (last argument 1) and are set before the pump and
  // the first window exist.
  const std::string folder = work.path().toStdString();
  ::setenv("VOK_REGISTRY", fs::join(folder, "registry.db").c_str(), 1);
  ::setenv("VOK_RUNTIME_DIR", fs::join(folder, "run").c_str(), 1);
  const win::qt::QueuePump pump;
  Shots shots(dir);
  viewer(shots, folder);
  splashWindow(shots);
  probeWindows(shots);
  return shots.ok() ? 0 : 1;
}
