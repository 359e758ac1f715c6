// The main window against a real server on the simulated register, on Qt's offscreen platform.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "server/ui/console.h"
#include "server/ui/dialogs/message_dialog.h"
#include "server/ui/dialogs/report_dialog.h"
#include "server/ui/resources.h"
#include "server/ui/settings_dialogs.h"
#include "server/ui/strings.h"
#include "server/ui/testing/ui_server.h"
#include "server/ui/tile_column.h"

namespace vok::ui {
namespace {

using testing::answerModal;
using testing::OtherClient;
using testing::UiServer;
using testing::waitUntil;

// Reads the pane's byte buffer, not the widget's text: QPlainTextEdit gives line ends back as a
// plain LF, so the CR LF checks below would fail on it. The bytes are CP1252 and must be converted
// before they are compared with Italian text.
QString paneText(MainWindow& w) {
  return QString::fromStdString(text::cp1252ToUtf8(w.monitor()->buffer()));
}

// Copies the cell texts, so the result stays valid when a refresh replaces the list's items. The
// number of cells per row follows the column count at the time of the call.
std::vector<QStringList> rowsOf(MainWindow& w) {
  std::vector<QStringList> rows;
  for (int i = 0; i < w.list()->topLevelItemCount(); ++i) {
    QStringList r;
    for (int c = 0; c < w.list()->columnCount(); ++c) r << w.list()->topLevelItem(i)->text(c);
    rows.push_back(r);
  }
  return rows;
}

TEST(MainWindow, TilesTakeTheStartUpReportInTheReportsOrder) {
  UiServer s;
  ASSERT_TRUE(s.ok());
  MainWindow& w = s.window();
  TileColumn* tiles = w.tiles();
  // 15 tiles stand for a control and the last one for none, which makes 16. ASSERT ends the test
  // here on another count, before item() is called on rows that may not exist.
  ASSERT_EQ(tiles->count(), 16);
  EXPECT_EQ(tiles->item(0)->text(), "Cassetto");
  EXPECT_EQ(tiles->item(1)->text(), "Lettore Badge");
  EXPECT_EQ(tiles->controlAt(15), kNoControl);
  // The report comes with VOK_MW_COMPONENTS, posted at the end of the core's start-up.
  ASSERT_TRUE(waitUntil([&] { return tiles->stateAt(0) != kStatusConnectFailed; }));
  // Taken after the wait, so that it is the report the tiles have already been given.
  const startup::ComponentReport r = w.componentReport();
  for (int row = 0; row < 15; ++row) {
    // The report is indexed by control number and the column by row, so controlAt() has to
    // translate between them. Row 15 is left out of the loop because kNoControl is no index into
    // the report.
    EXPECT_EQ(tiles->stateAt(row), r.status[static_cast<size_t>(tiles->controlAt(row))]) << row;
  }
  EXPECT_EQ(tiles->stateAt(0), kStatusConnected);  // the simulated drawer answers
  EXPECT_FALSE(w.componentFailed());
  // The icon is created some time after the window, and tray() is null until then, so its tool tip
  // can't be read before this wait.
  ASSERT_TRUE(waitUntil([&] { return w.tray() != nullptr; }));
  // The comparison is exact: the blank at the end belongs to the tool tip.
  EXPECT_EQ(w.tray()->toolTip(), "VOK Manager 1.82.01 ");
  EXPECT_EQ(w.statusPart(1)->text(), "In esecuzione 0 lavoro/i");
}

TEST(MainWindow, WithoutAComponentListTheTileColumnIsEmpty) {
  // An ASSERT inside the lambda returns only from the lambda, so the test itself still goes on to
  // the check of ok().
  UiServer s([] { ASSERT_TRUE(config::setListIni("/nonexistent/VOKComponents.ini")); });
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.window().tiles()->count(), 0);
}

TEST(MainWindow, AFailedComponentTurnsTheTrayIconAndItsTile) {
  // A class that is registered but cannot be created: its library does not exist.
  UiServer s([] {
    constexpr std::string_view kBrokenClass = "0B0B0B0B-0000-4000-8000-000000000007";
    // The class is found in two steps: the ProgID's key gives the class id, and the class id's key
    // gives the library. Both keys are created before values are written into them.
    ASSERT_TRUE(reg::createKey(reg::Hive::ClassesRoot, config::progIdClassKey("VokSim.Broken")));
    ASSERT_TRUE(reg::createKey(reg::Hive::ClassesRoot, config::inprocServerKey(kBrokenClass)));
    // The value carries the class id in braces, while inprocServerKey() is given it without them.
    ASSERT_TRUE(reg::setValue(reg::Hive::ClassesRoot, config::progIdClassKey("VokSim.Broken"),
                              reg::textValue("", "{" + std::string(kBrokenClass) + "}")));
    ASSERT_TRUE(reg::setValue(reg::Hive::ClassesRoot, config::inprocServerKey(kBrokenClass),
                              reg::textValue("", "/nonexistent/libbroken.so")));
    // Control 7 needs both settings: the ProgID to create and the flag that puts the control in
    // use.
    ASSERT_TRUE(config::setCtrlProgId(7, "VokSim.Broken"));
    ASSERT_TRUE(config::setUseCtrl(7, true));
  });
  ASSERT_TRUE(s.ok());
  MainWindow& w = s.window();
  // Waits for both conditions, so the test does not depend on whether the icon or the component
  // report comes first.
  ASSERT_TRUE(waitUntil([&] { return w.tray() != nullptr && w.componentFailed(); }));
  EXPECT_EQ(w.tray()->toolTip(), "VOK Manager, vedere report di apertura...");
  const std::vector<Tile>& tiles = w.tileList();
  // A tile's row is not its control number, so the tile of control 7 is searched for and its
  // distance from the start of the list gives the row.
  const auto clock =
      std::find_if(tiles.begin(), tiles.end(), [](const Tile& t) { return t.control == 7; });
  // Must hold before the row is computed: with no match the distance would be the list's size, one
  // past the last tile.
  ASSERT_NE(clock, tiles.end());
  EXPECT_EQ(w.tiles()->stateAt(static_cast<int>(clock - tiles.begin())), kStatusCreateFailed);
  EXPECT_EQ(TileColumn::linesOf(7, kStatusCreateFailed).first, std::string("Stato: in errore"));
  // Refreshing the properties after a failed start is refused with message 133.
  const auto seen = answerModal([&] { w.command(res::kCmdRefreshProperties); }, kAnswerOk);
  // answerModal() returns an empty optional when it saw no dialog, so this check must come before
  // the text is read through it.
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->text, str(msg::kRefreshAfterFailure));
}

TEST(MainWindow, TheSettingsCommandsOpenTheSharedSettingsDialogs) {
  UiServer s;
  ASSERT_TRUE(s.ok());
  const DialogContext context{&s.window(), s.core()};
  struct Case {
    int command;
    const char* dialog;
  };
  for (const Case& c : {Case{res::kCmdPorts, "167"}, Case{res::kCmdClientServer, "143"},
                        Case{res::kCmdLogSettings, "139"}}) {
    // The dialog is only built, never run, so nothing has to answer it. The pointer destroys it at
    // the end of each pass, while the window and core in the context still exist.
    const std::unique_ptr<QDialog> d = makeSettingsDialog(c.command, context);
    ASSERT_TRUE(d) << c.command;
    EXPECT_EQ(d->objectName().toStdString(), c.dialog) << c.command;
  }
  EXPECT_TRUE(makeSettingsDialog(res::kCmdTestJob, context)) << "the test job's own dialog";
}

TEST(MainWindow, JobListModeWithAnEmptyQueueShowsTheThreeColumns) {
  UiServer s;
  ASSERT_TRUE(s.ok());
  MainWindow& w = s.window();
  w.command(res::kCmdJobList);
  EXPECT_EQ(w.mode(), kModeJobs);
  // isHidden() tells whether the widget itself was hidden, whatever the state of its parents.
  // isVisible() would also depend on the main window being shown.
  EXPECT_FALSE(w.list()->isHidden());
  EXPECT_TRUE(w.monitor()->isHidden());
  ASSERT_EQ(w.list()->columnCount(), 3);
  EXPECT_EQ(w.list()->headerItem()->text(0), "Lavoro");
  EXPECT_EQ(w.list()->headerItem()->text(1), "Stato");
  EXPECT_EQ(w.list()->headerItem()->text(2), "File di origine");
  EXPECT_EQ(w.list()->topLevelItemCount(), 0);
  EXPECT_TRUE(w.action(res::kCmdJobList)->isChecked());
  EXPECT_FALSE(w.action(res::kCmdMonitor)->isChecked());
  // Mode 0 takes the list away again and clears the check mark of the mode that was left.
  w.command(res::kCmdMonitorOff);
  EXPECT_TRUE(w.list()->isHidden());
  EXPECT_FALSE(w.action(res::kCmdJobList)->isChecked());
}

// A UDP port nobody holds now.
uint16_t freeUdpPort() {
  // The port stays 0 in the zeroed address, which makes bind() choose a free one; getsockname()
  // then reads it back. The socket is closed before the return so that the server can bind the
  // same port. A result of 0 means failure, which the caller must check.
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // getsockname() reads this length as the room available before it writes the real one, so it has
  // to be set beforehand.
  socklen_t len = sizeof a;
  const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
  if (fd >= 0) ::close(fd);
  return ok ? ntohs(a.sin_port) : 0;
}

// One datagram to the server's port on this PC from another loopback address (127.0.0.2).
bool sendFromOtherPc(uint16_t port, std::string_view text) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (fd < 0) return false;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  // The addition is done in host byte order, before htonl(): 0x7F000001 + 1 is 0x7F000002, that is
  // 127.0.0.2. Added after the conversion, it would change the wrong byte on a little-endian
  // machine.
  from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  // Binding first is what gives the datagram its sender address; otherwise the system would choose
  // one. True means only that the whole text was handed to the system, so the caller still has to
  // wait for the server to receive it.
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                  ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to),
                           sizeof to) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

TEST(MainWindow, ClientListShowsTheRegisteredClientsAndTheRefusedDatagrams) {
  // Chosen before the server is built, because the set-up lambda writes it into the configuration
  // and the datagrams below are sent to it.
  const uint16_t port = freeUdpPort();
  ASSERT_NE(port, 0);
  UiServer s([&] {
    ASSERT_TRUE(config::setNetwork(1));
    ASSERT_TRUE(config::setPortNumber(port));
    ASSERT_TRUE(config::setAllowedClients({"127.0.0.1"}));
  });
  ASSERT_TRUE(s.ok());
  MainWindow& w = s.window();
  EXPECT_TRUE(w.refusedCount()->isHidden());
  w.command(res::kCmdClientList);
  EXPECT_FALSE(w.refusedCount()->isHidden());
  EXPECT_EQ(w.refusedCount()->text(), "Datagrammi rifiutati: 0");
  EXPECT_EQ(w.refusedCount()->objectName(), "20025");
  // Two datagrams from a PC outside AllowedClients; the count shows at the list's next refresh.
  ASSERT_TRUE(sendFromOtherPc(port, "<REGCLIENT>"));
  ASSERT_TRUE(sendFromOtherPc(port, "<LOCK>"));
  // Sending does not wait for the server, so the test waits for its counter before it registers
  // the clients whose refresh will show the count.
  ASSERT_TRUE(waitUntil([&] { return s.host().refusedCount() == 2; }));
  OtherClient a(s.core());
  OtherClient b(s.core());
  // The order matters: a is registered first and is expected in row 0 as 00001. The refused
  // <REGCLIENT> above has used up no number.
  ASSERT_TRUE(a.registerClient());
  ASSERT_TRUE(b.registerClient());
  ASSERT_TRUE(waitUntil([&] { return w.list()->topLevelItemCount() == 2; }));
  const auto rows = rowsOf(w);
  EXPECT_EQ(rows[0][0], "00001");
  EXPECT_EQ(rows[1][0], "00002");
  EXPECT_EQ(rows[0][1], "Locale");
  // The handle is shown in decimal, as arg() formats an integer by default.
  EXPECT_EQ(rows[0][2], QString("Handle Window: %1").arg(a.window()));
  EXPECT_EQ(w.list()->headerItem()->text(2), "Identificativo");
  EXPECT_EQ(w.refusedCount()->text(), "Datagrammi rifiutati: 2");
  // The line sits under the list and leaves with the client list.
  EXPECT_LE(w.list()->geometry().bottom(), w.refusedCount()->geometry().top());
  w.command(res::kCmdJobList);
  EXPECT_TRUE(w.refusedCount()->isHidden());
}

TEST(MainWindow, TheJobListFollowsAJobThatRunsUnderAnotherClientsLock) {
  UiServer s;
  ASSERT_TRUE(s.ok());
  MainWindow& w = s.window();
  w.command(res::kCmdJobList);
  // Declared after s, so it is destroyed before the server it talks to. The same holds for the
  // other clients in these tests.
  OtherClient holder(s.core());
  ASSERT_NE(holder.lock(), 0u);
  std::string xml;
  ASSERT_TRUE(fs::readFile(s.root() + "/Template/Test-gen.xml", xml));
  // The file has to be in the IN folder before startJob(), which is given only its name.
  ASSERT_TRUE(fs::writeFileAtomic(s.ioRoot() + "/IN/ui-job.xml", xml));
  OtherClient client(s.core());
  ASSERT_NE(client.startJob("ui-job.xml"), 0);
  // The job waits for the lock to go.
  ASSERT_TRUE(waitUntil([&] { return rowsOf(w).size() == 2; }));
  auto rows = rowsOf(w);
  // The lock itself counts as a job and has the first row, without a source file. That is why one
  // started job makes two rows here and "2 lavoro/i" in the status bar.
  EXPECT_EQ(rows[0][1], "Lavoro Esclusivo");
  EXPECT_EQ(rows[0][2], "no source file");
  EXPECT_EQ(rows[1][1], "In attesa per esecuzione");
  EXPECT_EQ(rows[1][2], "ui-job.xml");
  // The job number is padded to five digits: job 7 would show as 00007.
  EXPECT_EQ(rows[1][0], QString::asprintf("%05d", client.lastJob()));
  EXPECT_EQ(w.statusPart(1)->text(), "In esecuzione 2 lavoro/i");
  // Once it runs (VOK_MW_JOBRUNNING) its row says so, and when it ends the row goes.
  QStringList states;
  // Connected before the unlock because the running state may be short: a wait that polls the rows
  // could miss it, while this signal records each change of the row's text.
  QObject::connect(w.list()->model(), &QAbstractItemModel::dataChanged, [&] {
    for (const QStringList& r : rowsOf(w))
      if (r.size() == 3 && r[2] == "ui-job.xml") states << r[1];
  });
  holder.unlock();
  // Given a limit of its own, since the whole job has to run before the list is empty.
  ASSERT_TRUE(waitUntil([&] { return w.list()->topLevelItemCount() == 0; }, 60000));
  EXPECT_TRUE(states.contains("Lavoro in esecuzione")) << states.join(", ").toStdString();
}

TEST(MainWindow, CloseIsRefusedWhileAJobIsQueuedAndAskedOtherwise) {
  UiServer s;
  ASSERT_TRUE(s.ok());
  MainWindow& w = s.window();
  {
    // The lock counts as a queued job, which is enough to have the close refused. The block ends
    // this client, and its lock with it; otherwise the next requestClose() would meet the same
    // refusal instead of the question.
    OtherClient holder(s.core());
    ASSERT_NE(holder.lock(), 0u);
    const auto refused = answerModal([&] { EXPECT_FALSE(w.requestClose()); }, kAnswerOk);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->caption, "Conferma di chiusura");
    EXPECT_EQ(refused->text, str(msg::kCloseRefused));
    EXPECT_FALSE(w.closing());
    // A refused close must leave the core running, so its window can still be found.
    EXPECT_NE(win::FindWindow(core::kCoreWindowClass, nullptr), 0u);
  }
  const auto asked = answerModal([&] { EXPECT_FALSE(w.requestClose()); }, kAnswerNo);
  ASSERT_TRUE(asked.has_value());
  EXPECT_EQ(asked->text, str(msg::kCloseAsk));
  EXPECT_FALSE(w.closing());
  const auto yes = answerModal([&] { EXPECT_TRUE(w.requestClose()); }, kAnswerYes);
  ASSERT_TRUE(yes.has_value());
  EXPECT_TRUE(w.closing());
  // After "yes" the window of the window layer is gone, but the MainWindow object lives on in s,
  // so closing() can still be asked.
  EXPECT_EQ(win::FindWindow(core::kMainWindowClass, nullptr), 0u);
}

TEST(MainWindow, DroppedFilesAreReportedAndXmlJobsStarted) {
  UiServer s;
  ASSERT_TRUE(s.ok());
  MainWindow& w = s.window();
  const std::string txt = s.tempFile("note.txt");
  const std::string job = s.tempFile("dropped.xml");
  ASSERT_TRUE(fs::writeFileAtomic(txt, "x"));
  std::string xml;
  ASSERT_TRUE(fs::readFile(s.root() + "/Template/Test-gen.xml", xml));
  ASSERT_TRUE(fs::writeFileAtomic(job, xml));
  w.dropFiles({txt, job});
  EXPECT_EQ(w.mode(), kModeMonitor);
  // Read without a wait: the whole report is written before dropFiles() returns.
  const QString pane = paneText(w);
  EXPECT_TRUE(pane.startsWith("//////////////DRAG AND DROP REPORT///////////////\r\n"));
  EXPECT_TRUE(pane.contains(QString::fromStdString("  >>No valid file, " + txt + "\r\n")));
  EXPECT_TRUE(pane.contains(QString::fromStdString("  >>Execute file, " + job + "\r\n")));
  EXPECT_TRUE(pane.endsWith("////////////FINE DRAG AND DROP REPORT////////////\r\n"));
  // The server's own job ends with the test result in the message dialog.
  std::optional<testing::SeenDialog> result;
  ASSERT_TRUE(waitUntil(
      [&] {
        // The empty function starts nothing; the call only looks for a dialog that the finished
        // job has opened by itself. It is repeated until one is found, and the answer is kept
        // outside the lambda for the checks below.
        result = answerModal([] {}, kAnswerOk);
        return result.has_value();
      },
      60000));
  EXPECT_EQ(result->caption, "Risultato del test");
  EXPECT_TRUE(result->text.startsWith(
      "Il test di funzionamento è terminato. Il risultato del test è: 1000 , "));
}

TEST(MainWindow, ConsoleSendsValidTextsAndRefusesTheOthers) {
  UiServer s;
  ASSERT_TRUE(s.ok());
  MainWindow& w = s.window();
  w.command(res::kCmdConsole);
  Console* console = w.console();
  ASSERT_NE(console, nullptr);
  // Opening the console switches the monitor on, because the console writes its messages to that
  // pane.
  EXPECT_EQ(w.mode(), kModeMonitor);
  EXPECT_NE(console->lockId(), 0u);
  EXPECT_TRUE(console->edit()->isEnabled());
  EXPECT_EQ(console->edit()->maxLength(), 230);
  QTest::keyClicks(console->edit(), "1234");
  // The button is found by its resource number as object name, here "1010".
  QTest::mouseClick(console->findChild<QAbstractButton*>(QString::number(res::kConsoleSend)),
                    Qt::LeftButton);
  EXPECT_TRUE(console->edit()->text().isEmpty());
  EXPECT_TRUE(paneText(w).contains(">>Invio del comando: $1234"));
  // The first text is the accepted "1234" with one character more; the second has the accepted
  // length but other characters. Both have to be refused, so neither length nor content alone
  // decides.
  for (const char* bad : {"12345", "1A;X"}) {
    // Emptied for each text, since the line of the command sent above would otherwise make the
    // second check fail.
    w.command(res::kCmdClearMonitor);
    console->edit()->setText(bad);
    console->send();
    EXPECT_TRUE(paneText(w).contains(">>Errore nella stringa di comando")) << bad;
    EXPECT_FALSE(paneText(w).contains(">>Invio del comando")) << bad;
  }
  // Closing the window is refused while the console is open.
  const auto refused = answerModal([&] { EXPECT_FALSE(w.requestClose()); }, kAnswerOk);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->text, str(msg::kCloseConsoleFirst));
  // The same command closes the open console and brings the mode back to off, as it was before.
  w.command(res::kCmdConsole);
  EXPECT_EQ(w.console(), nullptr);
  EXPECT_EQ(w.mode(), kModeOff);
  // The console's lock went with it.
  OtherClient other(s.core());
  EXPECT_NE(other.lock(), 0u);
}

TEST(MainWindow, ConsoleWhileAnotherClientHoldsTheLock) {
  UiServer s;
  ASSERT_TRUE(s.ok());
  MainWindow& w = s.window();
  OtherClient holder(s.core());
  ASSERT_NE(holder.lock(), 0u);
  w.command(res::kCmdConsole);
  ASSERT_NE(w.console(), nullptr);
  // Without the lock the console still opens, but its id is 0 and the input stays disabled.
  EXPECT_EQ(w.console()->lockId(), 0u);
  EXPECT_FALSE(w.console()->edit()->isEnabled());
  EXPECT_TRUE(paneText(w).contains(">>Impossibile allocare l'accesso alle risorse"));
  w.command(res::kCmdConsole);
}

TEST(MainWindow, DeletingJobsAsksFirstAndSaysWhenThereIsNone) {
  UiServer s;
  ASSERT_TRUE(s.ok());
  MainWindow& w = s.window();
  const auto none = answerModal([&] { w.command(res::kCmdDeleteAllJobs); }, kAnswerOk);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->caption, "Attenzione");
  EXPECT_EQ(none->text, str(msg::kNoJobsToDelete));
  OtherClient holder(s.core());
  ASSERT_NE(holder.lock(), 0u);
  const auto keep = answerModal([&] { w.command(res::kCmdDeleteAllJobs); }, kAnswerNo);
  ASSERT_TRUE(keep.has_value());
  // The one job counted in the question is the exclusive job of the holder's lock.
  EXPECT_EQ(keep->text, messageText(msg::kDeleteJobsAsk, 1));
  EXPECT_EQ(s.host().jobCount(), 1);
  const auto go = answerModal([&] { w.command(res::kCmdDeleteAllJobs); }, kAnswerYes);
  ASSERT_TRUE(go.has_value());
  // "Yes" deletes the lock's job too, although its client is still there, and the count is already
  // 0 when the command returns.
  EXPECT_EQ(s.host().jobCount(), 0);
}

TEST(MainWindow, MonitorModeMirrorsTheLogAndSmallIconsAreStored) {
  UiServer s;
  ASSERT_TRUE(s.ok());
  MainWindow& w = s.window();
  // Switched on before the client registers, so that the log line of the registration reaches the
  // pane.
  w.command(res::kCmdMonitor);
  OtherClient client(s.core());
  ASSERT_TRUE(client.registerClient());
  // The core's log line, without its time stamp.
  ASSERT_TRUE(waitUntil([&] { return paneText(w).contains("Ricevuto VOK_REGCLIENT"); }));
  // The blank that followed the time stamp in the log line stays at its start.
  EXPECT_TRUE(paneText(w).startsWith(" "));
  w.command(res::kCmdMonitorOff);
  EXPECT_TRUE(w.monitor()->buffer().empty());
  // Compared with the state found at the start, so the test holds whichever icon size was stored.
  const bool before = w.smallIcons();
  w.command(res::kCmdSmallIcons);
  EXPECT_EQ(config::minIcon(), !before);
  EXPECT_EQ(w.action(res::kCmdSmallIcons)->isChecked(), !before);
}

TEST(MainWindow, StartUpReportHoldsTheLockAndExplainsTheStatus) {
  UiServer s;
  ASSERT_TRUE(s.ok());
  MainWindow& w = s.window();
  ASSERT_TRUE(waitUntil([&] { return w.tray() != nullptr; }));
  w.command(res::kCmdShowReport);
  ReportDialog* report = w.report();
  // The dialog does not block: the command has returned and the report is still open, so its
  // controls can be used directly.
  ASSERT_NE(report, nullptr);
  EXPECT_NE(report->lockId(), 0u);
  EXPECT_EQ(s.host().jobCount(), 1);  // the lock's exclusive job
  auto* text = report->findChild<QPlainTextEdit*>(QString::number(res::kReportText));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->toPlainText().startsWith("Tutti i componenti del VOK Manager"));
  auto* tree = report->findChild<QTreeWidget*>(QString::number(res::kReportTree));
  ASSERT_NE(tree, nullptr);
  // One entry for each control, so one less than the 16 tiles, whose last has no control.
  EXPECT_EQ(tree->topLevelItemCount(), 15);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "Cassetto");
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), str(msg::kControlLoaded));
  // With every component working, "Riprova" has nothing to do.
  const auto cancelled = answerModal(
      [&] { report->findChild<QAbstractButton*>(QString::number(res::kReportRetry))->click(); },
      kAnswerOk);
  ASSERT_TRUE(cancelled.has_value());
  EXPECT_EQ(cancelled->caption, "Funzione annullata");
  report->accept();
  // The lock's job may go a little after the dialog closes, so the count is waited for.
  ASSERT_TRUE(waitUntil([&] { return s.host().jobCount() == 0; }));
}

}  // namespace
}  // namespace vok::ui
