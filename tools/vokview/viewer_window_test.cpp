// The log viewer's window, offscreen: the command line's file shown and deleted at the end, the
// commands and their graying, the filter dialog's rules, the block list, the 64 KB notice, the
// accelerators; and the program itself, closed through the window layer from another process.
#include "tools/vokview/viewer_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "platform/text.h"
#include "platform/window_testing.h"
#include "tools/uikit/testing/ui_testing.h"
#include "tools/vokview/resources.h"

namespace vok::view {
namespace {

using ui::testing::ModalAnswerer;
using ui::testing::spinUntil;

// Builds one block with CR LF line ends: the marker with the number, a space and the start time,
// then the lines, then the end line. With no lines the end follows the first line directly.
std::string block(uint32_t n, const std::string& started, const std::vector<std::string>& lines) {
  std::string b = blockMarker(n) + " " + started + "\r\n";
  for (const std::string& l : lines) b += l + "\r\n";
  return b + "//END-BLOCK\r\n";
}

// What a pane shows for CP1252 text with CR LF line ends.
QString shown(const std::string& cp1252) {
  QString t = QString::fromStdString(text::cp1252ToUtf8(cp1252));
  // Turns CR LF pairs alone, whereas the pane also turns a lone CR, so it suits texts that have no
  // lone CR.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t;
}

// The fixture gives each test its own directory, a log in both encodings and a queue of prepared
// answers for the file chooser. gtest makes a new object for each test, so no choice or file name
// carries over from one to the next.
class Viewer : public ::testing::Test {
 protected:
  // A QApplication has to exist before the first widget is made, and one serves the whole suite.
  static void SetUpTestSuite() { ui::testing::ensureApp(); }

  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.file(name);
    EXPECT_TRUE(fs::writeFileAtomic(path, bytes));
    return path;
  }
  // A chooser that gives the next prepared choice.
  FileChooser chooser() {
    return [this](QWidget*, bool withRange) -> std::optional<OpenChoice> {
      // Noted before the queue is looked at, so a request that ends as a cancel is recorded too.
      askedWithRange_.push_back(withRange);
      // An empty queue acts as a user who cancels the dialog.
      if (choices_.empty()) return std::nullopt;
      OpenChoice c = choices_.front();
      choices_.erase(choices_.begin());
      return c;
    };
  }
  static QString button(QDialog& d, const QString& text) {
    for (QPushButton* b : d.findChildren<QPushButton*>()) {
      if (b->text() == text) return b->text();
    }
    return {};
  }
  bool enabled(const ViewerWindow& w, int command) { return w.action(command)->isEnabled(); }

  win::testing::RuntimeDir runtime_;
  vok::testing::TempDir dir_;
  std::vector<OpenChoice> choices_;
  std::vector<bool> askedWithRange_;
  // The numbers jump from 2 to 12, so the tests can ask for ranges that start or end at a block
  // the log does not have. The accented letter is two bytes in UTF-8 and one in CP1252, which
  // makes a missed conversion visible.
  const std::string log_ = block(1, "01-03-2024 08:00.01", {"08:00.01 , Avvio: città"}) +
                           block(2, "02-03-2024 09:10.20", {"09:10.20 , due"}) +
                           block(12, "05-03-2024 10:20.30", {"10:20.30 , dodici"});
  // Must stay below log_: members are initialized in the order of their declaration.
  const std::string ansiLog_ = text::utf8ToCp1252(log_);
};

TEST_F(Viewer, StartedWithAPathItShowsTheFileAndDeletesItAtTheEnd) {
  const std::string copy = write("VOKServer.log_", ansiLog_);
  const std::string later = write("altro.log", text::utf8ToCp1252("un altro file è qui\r\n"));
  // The range 1 to 1 has no effect here, since a plain open uses the path alone.
  choices_.push_back({later, 1, 1});
  // Set near the end of the callback, so the test fails if the callback did not get that far.
  bool checked = false;
  // run() blocks until the window closes, so the checks are queued beforehand and run inside its
  // loop. By then the constructor has already loaded the file.
  QTimer::singleShot(0, [&] {
    ViewerWindow* w = nullptr;
    // run() keeps its window to itself, so it is looked up among the application's top-level
    // widgets.
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* v = dynamic_cast<ViewerWindow*>(top)) w = v;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->pane()->toPlainText(), shown(ansiLog_));  // CP1252 shown as its characters
    EXPECT_TRUE(w->pane()->toPlainText().contains(QStringLiteral("città")));
    EXPECT_TRUE(w->pane()->isReadOnly());
    EXPECT_TRUE(QFontInfo(w->pane()->font()).fixedPitch());
    EXPECT_EQ(w->statusText(),
              QStringLiteral("In lettura il file ") + QString::fromStdString(copy));
    EXPECT_TRUE(w->published());
    EXPECT_EQ(win::FindWindow("LOGVIEWER", "Log viewer utility") != 0, true);
    for (int c : {kCmdCloseFile, kCmdFilter, kCmdBlockList}) EXPECT_TRUE(enabled(*w, c)) << c;
    // A file opened from the menu becomes the current file, and stays after the end.
    EXPECT_TRUE(w->runCommand(kCmdOpen));
    // Filter and List would now work on this file, while run() still deletes the one it was
    // started with.
    EXPECT_EQ(w->currentFile(), later);
    EXPECT_EQ(w->pane()->toPlainText(), QStringLiteral("un altro file è qui\n"));
    checked = true;
    // Exit closes the window, the accepted close calls the callback that run() set, and the loop
    // ends with 0, the value expected below.
    EXPECT_TRUE(w->runCommand(kCmdExit));
  });
  EXPECT_EQ(run(copy, chooser()), 0);
  EXPECT_TRUE(checked);
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(fs::exists(later));
}

TEST_F(Viewer, WithoutACommandLineNothingIsOpenAndTheFileCommandsAreGrayed) {
  ViewerWindow w("", chooser());
  EXPECT_TRUE(w.pane()->toPlainText().isEmpty());
  EXPECT_EQ(w.statusText(), QStringLiteral("Ready..."));
  EXPECT_EQ(w.currentFile(), "");
  for (int c : {kCmdCloseFile, kCmdFilter, kCmdBlockList}) {
    EXPECT_FALSE(enabled(w, c)) << c;
    // runCommand() stops at the disabled action, so no dialog opens that would wait for an answer.
    EXPECT_FALSE(w.runCommand(c)) << c;  // a grayed command does nothing
  }
  for (int c : {kCmdOpen, kCmdOpenFiltered, kCmdExit, kCmdAbout}) EXPECT_TRUE(enabled(w, c)) << c;
  // The toolbar holds Apri, Apri filtrato, Filtra, Lista, a separator and About.
  auto* bar = w.findChild<QToolBar*>(QStringLiteral("1005"));
  ASSERT_NE(bar, nullptr);
  QStringList texts;
  // Separators become "|", so one list comparison checks the order, the texts and the place of the
  // separator.
  for (QAction* a : bar->actions())
    texts << (a->isSeparator() ? QStringLiteral("|") : a->iconText());
  EXPECT_EQ(texts, (QStringList{"Apri", "Apri filtrato", "Filtra", "Lista", "|", "About"}));
  EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
}

TEST_F(Viewer, OpenFailuresCloseAndTheMissingFirstBlock) {
  const std::string path = write("VOKServer.log", ansiLog_);
  ViewerWindow w("", chooser());
  // It would record a modal dialog that opened; the last line of the test checks that there was
  // none.
  ModalAnswerer answerer;
  // The filtered open from block 7: no such block, an empty pane, and the file is open.
  choices_.push_back({path, 7, 9});
  // The log has blocks 1, 2 and 12, so 7 to 9 matches nothing. The load still counts as Ok, which
  // is why Filter and List are enabled over an empty pane.
  EXPECT_TRUE(w.runCommand(kCmdOpenFiltered));
  EXPECT_EQ(askedWithRange_, (std::vector<bool>{true}));
  EXPECT_TRUE(w.pane()->toPlainText().isEmpty());
  for (int c : {kCmdCloseFile, kCmdFilter, kCmdBlockList}) EXPECT_TRUE(enabled(w, c)) << c;
  // A file that cannot be opened: empty pane, block commands grayed, no message.
  choices_.push_back({dir_.file("manca.log"), 1, 1});
  // Filter and List are grayed by afterLoad(), Close by afterOpen(), both because the result is
  // CannotOpen.
  EXPECT_TRUE(w.runCommand(kCmdOpen));
  EXPECT_TRUE(w.pane()->toPlainText().isEmpty());
  for (int c : {kCmdCloseFile, kCmdFilter, kCmdBlockList}) EXPECT_FALSE(enabled(w, c)) << c;
  // Opened again, then closed.
  choices_.push_back({path, 2, 11});  // up to block 12's start line
  // Block 11 does not exist, so the text runs through block 2 and stops before the marker of block
  // 12.
  EXPECT_TRUE(w.runCommand(kCmdOpenFiltered));
  EXPECT_EQ(w.pane()->toPlainText(),
            shown(text::utf8ToCp1252(block(2, "02-03-2024 09:10.20", {"09:10.20 , due"}))));
  EXPECT_TRUE(w.runCommand(kCmdCloseFile));
  EXPECT_TRUE(w.pane()->toPlainText().isEmpty());
  for (int c : {kCmdCloseFile, kCmdFilter, kCmdBlockList}) EXPECT_FALSE(enabled(w, c)) << c;
  EXPECT_TRUE(answerer.seen().empty());
}

TEST_F(Viewer, TheFilterOneToAllShowsFromBlockOneToTheEnd) {
  // The line before the first marker is part of the whole file but of no block, so the filter from
  // block 1 must drop it even with no upper end.
  const std::string path = write("VOKServer.log", "prima del blocco\r\n" + ansiLog_);
  ViewerWindow w(path, chooser());
  ModalAnswerer answerer;  // OK with the dialog's own texts, 1 and "*"
  // Returns after the dialog has been answered, because the handler runs it with exec().
  EXPECT_TRUE(w.runCommand(kCmdFilter));
  ASSERT_EQ(answerer.seen().size(), 1u);
  EXPECT_EQ(answerer.seen()[0].objectName, QStringLiteral("132"));
  EXPECT_EQ(answerer.seen()[0].title, QStringLiteral("Filtra file di log"));
  EXPECT_EQ(w.pane()->toPlainText(), shown(ansiLog_));
}

TEST_F(Viewer, TheFilterDialogsFieldsAndTheirNumbers) {
  FilterDialog d(nullptr);
  auto* first = d.findChild<QLineEdit*>(QStringLiteral("1000"));
  auto* last = d.findChild<QLineEdit*>(QStringLiteral("1001"));
  ASSERT_TRUE(first && last);
  EXPECT_EQ(first->text(), QStringLiteral("1"));
  EXPECT_EQ(last->text(), QStringLiteral("*"));
  d.show();
  // The rule for the last field acts when the field loses the focus, and focus moves reliably only
  // in a window that is shown and active.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  d.activateWindow();
  struct Case {
    const char* typed;
    const char* kept;
  };
  // Text that is neither digits alone nor a single "*" falls back to "*". "007" stays as typed,
  // with its zeros.
  for (const Case& c : {Case{"12a", "*"}, Case{"12", "12"}, Case{"*", "*"}, Case{"", "*"},
                        Case{"a*", "*"}, Case{"007", "007"}}) {
    // The field must have the focus at the start of each round, or there would be none to lose two
    // lines below.
    last->setFocus();
    last->setText(QString::fromLatin1(c.typed));
    first->setFocus();  // edit 1001 loses the focus
    EXPECT_TRUE(spinUntil([&] { return first->hasFocus(); }, 2000));
    EXPECT_EQ(last->text(), QString::fromLatin1(c.kept)) << c.typed;
  }
  // Edit 1000 takes digits only.
  first->clear();
  // Sent as single keys, so the x is refused by itself and the digits around it stay: 3, x, 4
  // leaves "34".
  QTest::keyClicks(first, QStringLiteral("3x4"));
  EXPECT_EQ(first->text(), QStringLiteral("34"));
  struct Range {
    const char* first;
    const char* last;
    uint32_t from;
    uint32_t to;
  };
  // These texts are set without a change of focus, so the dialog reads them as they stand. Zero
  // and empty count as 1, a text that begins with "*" means all blocks, and "12a" gives its
  // leading number, 12.
  for (const Range& r : {Range{"1", "*", 1, FilterDialog::kAllBlocks}, Range{"0", "0", 1, 1},
                         Range{"", "*9", 1, FilterDialog::kAllBlocks}, Range{"5", "12a", 5, 12},
                         Range{"2", "3", 2, 3}}) {
    first->setText(QString::fromLatin1(r.first));
    last->setText(QString::fromLatin1(r.last));
    EXPECT_EQ(d.first(), r.from) << r.first;
    EXPECT_EQ(d.last(), r.to) << r.last;
  }
}

TEST_F(Viewer, TheOpenDialogsRangeFieldsStartAtOneAndFallBackToOne) {
  OpenLogDialog d(nullptr, true);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("File di log"));
  EXPECT_EQ(d.nameFilters(), (QStringList{"Log file (*.log)", "Text file (*.txt)"}));
  EXPECT_EQ(d.selectedNameFilter(), QStringLiteral("Log file (*.log)"));
  QLineEdit* first = d.rangeEdit(kEditFirst);
  QLineEdit* last = d.rangeEdit(kEditLast);
  ASSERT_TRUE(first && last);
  EXPECT_EQ(first->text(), QStringLiteral("1"));
  EXPECT_EQ(last->text(), QStringLiteral("1"));
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  d.activateWindow();
  last->setFocus();
  // The fallback here is "1", unlike the filter dialog, where the same kind of text becomes "*".
  last->setText(QStringLiteral("x3"));
  first->setFocus();
  EXPECT_TRUE(spinUntil([&] { return first->hasFocus(); }, 2000));
  EXPECT_EQ(last->text(), QStringLiteral("1"));
  const std::string path = write("scelto.log", ansiLog_);
  // Selects the file without running the dialog; choice() then joins the path with the numbers in
  // the two fields.
  d.selectFile(QString::fromStdString(path));
  first->setText(QStringLiteral("2"));
  last->setText(QStringLiteral("12"));
  const std::optional<OpenChoice> c = d.choice();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->path, path);
  EXPECT_EQ(c->first, 2u);
  EXPECT_EQ(c->last, 12u);
  // Without a range the dialog has no such fields, and the lookup gives null.
  EXPECT_EQ(OpenLogDialog(nullptr, false).rangeEdit(kEditFirst), nullptr);
}

TEST_F(Viewer, TheBlockListsRowOfBlock12LoadsThatBlock) {
  const std::string path = write("VOKServer.log", ansiLog_);
  ViewerWindow w(path, chooser());
  ModalAnswerer answerer;
  QStringList rows;
  int columnWidth = -1;
  int viewportWidth = -1;
  // Runs while the block list is open inside runCommand(). What it collects is kept in the
  // variables above and checked after the dialog has closed.
  answerer.onDialog([&](QDialog& d) {
    auto* list = d.findChild<QTreeWidget*>(QStringLiteral("1004"));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->topLevelItemCount(); ++i) rows << list->topLevelItem(i)->text(0);
    columnWidth = list->columnWidth(0);
    viewportWidth = list->viewport()->width();
    // "Seleziona" without a selected row keeps the dialog.
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Seleziona")) b->click();
    EXPECT_TRUE(d.isVisible());
    // Index 2 is the third row and holds block 12. Row and number differ, so loading by row
    // position would show the wrong text and fail the last check.
    list->setCurrentItem(list->topLevelItem(2));
    for (QPushButton* b : d.findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Seleziona")) b->click();
  });
  EXPECT_TRUE(w.runCommand(kCmdBlockList));
  ASSERT_EQ(answerer.seen().size(), 1u);
  EXPECT_EQ(answerer.seen()[0].title, QStringLiteral("Elenco dei blocchi"));
  EXPECT_EQ(rows,
            (QStringList{"Blocco 1, del  01-03-2024 08:00.01", "Blocco 2, del  02-03-2024 09:10.20",
                         "Blocco 12, del  05-03-2024 10:20.30"}));
  // The width is a multiple of 3 that falls short of the viewport by less than 3: with a viewport
  // of 200, 198 passes and 195 does not.
  EXPECT_EQ(columnWidth % 3, 0);
  EXPECT_GT(columnWidth, viewportWidth - 3);
  EXPECT_EQ(w.pane()->toPlainText(),
            shown(block(12, "05-03-2024 10:20.30", {"10:20.30 , dodici"})));
}

TEST_F(Viewer, AFileOver64KbThroughTheFilterShowsTheFirstPartAndTheNotice) {
  std::vector<std::string> lines;
  // Each line has 23 characters, the digits of its number and CR LF, in all about 86,000 bytes for
  // the 3000 lines.
  for (int i = 0; i < 3000; ++i) lines.push_back("08:00.01 , riga numero " + std::to_string(i));
  const std::string big = block(1, "01-03-2024 08:00.01", lines);
  ASSERT_GT(big.size(), kMaxFilteredText);
  const std::string path = write("grande.log", big);
  ViewerWindow w(path, chooser());
  EXPECT_EQ(w.pane()->toPlainText(), shown(big));  // the whole file has no limit
  ModalAnswerer answerer;
  EXPECT_TRUE(w.runCommand(kCmdFilter));
  // One command brings two dialogs: the filter, then the notice that afterLoad() shows before the
  // command returns.
  ASSERT_EQ(answerer.seen().size(), 2u);
  const ModalAnswerer::Seen& notice = answerer.seen()[1];
  EXPECT_EQ(notice.objectName, QStringLiteral("133"));
  EXPECT_EQ(notice.title, QStringLiteral("Avviso"));
  EXPECT_EQ(notice.text,
            QStringLiteral("La dimensione del file eccede i 64KB e non è possibile visualizzarlo "
                           "utilizzando l'editor. Scegliere l'apertura filtrata del file "
                           "selezionando la voce \"Apri filtrato...\" dal menu File.\nGrazie. "));
  EXPECT_EQ(notice.buttons, QStringList{"OK"});
  const QString part = w.pane()->toPlainText();
  EXPECT_TRUE(shown(big).startsWith(part));
  EXPECT_LT(part.size(), shown(big).size());
  // The pane has one character less per line than the file, since CR LF became LF. A cut near
  // 65,536 bytes holds about 2,300 lines, so some 63,200 characters are left.
  EXPECT_GT(part.size(), 60000);
  for (int c : {kCmdFilter, kCmdBlockList}) EXPECT_FALSE(enabled(w, c)) << c;
  // The filter does not touch Close, so it keeps the state it got when the file was opened at the
  // start.
  EXPECT_TRUE(enabled(w, kCmdCloseFile));
}

TEST_F(Viewer, TheAcceleratorsAndTheAboutDialog) {
  ViewerWindow w("", chooser());
  // Shortcuts answer in an active window, so this one has to be shown, unlike in the tests that
  // call runCommand().
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  ModalAnswerer answerer;
  QStringList labels;
  answerer.onDialog([&](QDialog& d) {
    for (QLabel* l : d.findChildren<QLabel*>())
      if (!l->text().isEmpty()) labels << l->text();
  });
  // A running total: the answerer must have seen one dialog after the first key and two after the
  // second.
  size_t expected = 0;
  for (const Qt::Key key : {Qt::Key_Slash, Qt::Key_Question}) {
    // Repeated for each key, because the About dialog of the round before took the activation
    // away.
    w.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == &w; }, 2000));
    QTest::keyClick(&w, key, Qt::AltModifier);
    EXPECT_TRUE(answerer.waitForCount(++expected, 5000)) << key;
  }
  ASSERT_EQ(answerer.seen().size(), 2u);
  for (const ModalAnswerer::Seen& s : answerer.seen()) {
    EXPECT_EQ(s.objectName, QStringLiteral("103"));
    EXPECT_EQ(s.title, QStringLiteral("About"));
  }
  EXPECT_TRUE(labels.contains(
      QStringLiteral("Utility di visualizzazione  il file di log per VOK-Manager  Server")));
  EXPECT_TRUE(labels.contains(QStringLiteral("Rel. 1.30")));
}

TEST_F(Viewer, ThePaneSitsInTheClientAreaBelowTheToolbar) {
  ViewerWindow w("", chooser());
  w.resize(700, 500);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  const QWidget* client = w.centralWidget();
  // The pane is a child of the client, so its position counts from the client's corner. The size
  // is derived from the client's real one, as the bars take part of the window's height.
  EXPECT_EQ(w.pane()->geometry(), QRect(20, 2, client->width() - 24, client->height() - 4));
}

// The program: vokview PATH under the offscreen platform, ended from this process through its
// "LOGVIEWER" window, by WM_CLOSE or by the command "Esci"; the file goes with it.
TEST_F(Viewer, TheProgramEndsThroughItsWindowAndDeletesItsFile) {
  // The child process inherits this setting; the QApplication of this process already exists and
  // is not changed by it.
  vok::testing::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
  struct Ending {
    win::UINT msg;
    win::WPARAM wp;
  };
  for (const Ending e : {Ending{win::WM_CLOSE, 0}, Ending{win::WM_COMMAND, kCmdExit}}) {
    // Written again in each round, since the program of the round before has deleted it.
    const std::string copy = write("VOKServer.log_", ansiLog_);
    const pid_t pid = proc::startProgram(std::string(VOK_BIN_DIR) + "/vokview", {copy});
    ASSERT_GT(pid, 0);
    win::HWND viewer = 0;
    // The program starts on its own time, so its window is looked for until it appears, at most 20
    // seconds. Any title will do here.
    spinUntil([&] { return (viewer = win::FindWindow("LOGVIEWER", nullptr)) != 0; }, 20000);
    ASSERT_NE(viewer, 0u);
    // Shows that the file outlives the start, so its absence below is due to the program's end.
    EXPECT_TRUE(fs::exists(copy));
    // Posting does not wait for the viewer, so the result says nothing about the close; the exit
    // code on the next line does.
    EXPECT_TRUE(win::PostMessage(viewer, e.msg, e.wp, 0));
    // The wait also ensures that this viewer has ended before the next round looks for a window of
    // the same class.
    EXPECT_EQ(proc::waitProgram(pid, 20000), 0) << e.msg;
    EXPECT_FALSE(fs::exists(copy)) << e.msg;
  }
}

}  // namespace
}  // namespace vok::view
