// The server applet's property sheet, and the factory of the server's settings dialogs.
#include "applets/pages/server_sheet.h"

#include <QCheckBox>
#include <QPushButton>

#include "applets/pages/resources.h"
#include "applets/pages/server_dialogs.h"
#include "applets/pages/testing/page_testing.h"
#include "lib/settings/config.h"
#include "platform/registry.h"

namespace vok::pages {
namespace {

using namespace testing;

// Gives each test a known start: start-up and network off, two retries, badge port 1 and control
// 10 in use. The tests compare against these values to tell a written setting from an untouched
// one.
class ServerSheetTest : public PagesTest {
 protected:
  ServerSheetTest() {
    EXPECT_TRUE(config::setAutoRun(false));
    EXPECT_TRUE(config::setNumRetryCmd(2));
    EXPECT_TRUE(config::setNetwork(0));
    EXPECT_TRUE(config::setBadgeComm(1));
    EXPECT_TRUE(config::setUseCtrl(10, true));
    EXPECT_TRUE(reg::setValue(reg::Hive::LocalMachine, config::key::kSerialComm,
                              reg::textValue("/dev/ttyS0", "COM1")));
  }
};

// Checks the captions and dialog numbers position by position, since other code addresses the
// pages by index.
TEST_F(ServerSheetTest, SevenPagesInOrderUnderTheirCaptions) {
  ServerSheet sheet(services());
  showAndSettle(&sheet);
  EXPECT_EQ(sheet.windowTitle(), "VOK-Manager Server");
  ASSERT_EQ(sheet.pageCount(), 7);
  const std::pair<const char*, int> pages[] = {{"Avvio di VOK-Manager", 185},
                                               {"Gestione eventi", 104},
                                               {"Porte / Dispositivi", 134},
                                               {"Cartelle di I/O", 112},
                                               {"Comunicazione con i Client", 103},
                                               {"File di log", 105},
                                               {"Versione", 111}};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(sheet.captions()->item(i)->text(), pages[i].first);
    EXPECT_EQ(sheet.page(i)->dialog(), pages[i].second);
  }
  EXPECT_EQ(sheet.currentPage(), 0);
  auto* apply = control<QPushButton>(&sheet, res::kIdApply);
  EXPECT_EQ(apply->text(), "Applica");
  EXPECT_FALSE(apply->isEnabled());  // it would write nothing
  // Choosing a row in the list, without showPage(), must move the stack through the signal
  // connection.
  sheet.captions()->setCurrentRow(3);
  EXPECT_EQ(sheet.currentPage(), 3);
}

// Only pages 0 and 4 are brought up, and each gets one change. After OK both changes must be
// stored, while the events page, never loaded, must leave its settings alone; writing it would
// store the contents of unfilled controls.
TEST_F(ServerSheetTest, OkWritesThePagesThatWereShownOnly) {
  ServerSheet sheet(services());
  showAndSettle(&sheet);
  EXPECT_TRUE(sheet.page(0)->loaded());
  EXPECT_FALSE(sheet.page(1)->loaded());
  // A page loads when it is shown, so the test settles after the switch before it touches the
  // controls of page 4.
  sheet.showPage(4);
  settle();
  EXPECT_TRUE(sheet.page(4)->loaded());
  click(control<QCheckBox>(sheet.page(0), res::kStartApplet.autoRun));
  control<QLineEdit>(sheet.page(4), res::kClientsApplet.port)->setText("6001");
  click(control<QPushButton>(&sheet, res::kIdOk));
  EXPECT_FALSE(sheet.isVisible());
  EXPECT_TRUE(config::autoRun());
  EXPECT_EQ(config::portNumber(), 6001u);
  // Not changed by the test: the clients page writes its other values along with the edited port.
  EXPECT_EQ(config::local(), 1u);
  // The events page was never shown: nothing of it written.
  EXPECT_EQ(config::readFlagText(config::setting::kKeyEvent), "");
  EXPECT_EQ(config::ecrType(), "");
  // Still the 2 set by the fixture, which shows that the retry count of the events page was not
  // written.
  EXPECT_EQ(config::numRetryCmd(), 2u);
}

// Separates two kinds of check box. Those that write on the click keep their effect after Cancel;
// the start-up box waits for OK, so its click is lost.
TEST_F(ServerSheetTest, CancelKeepsWhatTheBoxesWroteAtOnceAndNothingElse) {
  ServerSheet sheet(services());
  showAndSettle(&sheet);
  click(control<QCheckBox>(sheet.page(0), res::kStartApplet.autoRun));
  sheet.showPage(2);
  settle();
  click(control<QCheckBox>(sheet.page(2), res::kPortsApplet.badgeUse));
  click(control<QCheckBox>(sheet.page(2), res::kPortsApplet.barcodeUse));
  sheet.showPage(4);
  settle();
  click(control<QCheckBox>(sheet.page(4), res::kClientsApplet.network));
  click(control<QPushButton>(&sheet, res::kIdCancel));
  EXPECT_FALSE(sheet.isVisible());
  // The fixture stored 0, so the 1 can only come from the click itself, as Cancel writes nothing.
  EXPECT_EQ(config::network(), 1u);
  EXPECT_FALSE(config::useCtrl(6));
  // Control 10 starts in use, so false here proves that a click switched it off at once.
  EXPECT_FALSE(config::useCtrl(10));
  // The box was clicked on page 0, but its value would be stored only by OK, so the fixture's
  // false remains.
  EXPECT_FALSE(config::autoRun());
  EXPECT_EQ(config::badgeComm(), 1u);
}

// Takes each command through the three functions: it is recognised, its dialog is built with the
// right number, caption and owner, and it opens modally. The numbers are written out rather than
// taken from resources.h, so a changed constant fails the test.
TEST_F(ServerSheetTest, EachCommandOpensItsDialogAndTheTestJobIsNotHere) {
  const std::tuple<int, const char*, const char*> dialogs[] = {
      {32784, "167", "Porte di comunicazione"},
      {32785, "168", "Componenti VOK"},
      {32774, "143", "Gestione Client - Server"},
      {32795, "173", "Gestione file di scambio"},
      {32773, "139", "Gestione del file di log"},
      {32808, "142", "Opzioni di avvio"},
      {32811, "287", "Dispositivo per ricarica telefonica"},
      {32812, "288", "Servizio Chip Card"}};
  QWidget owner;
  for (const auto& [command, dialog, caption] : dialogs) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(isServerSettingsCommand(command));
    std::unique_ptr<QDialog> d = makeServerSettingsDialog(command, &owner, services());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->objectName(), dialog);
    EXPECT_EQ(d->windowTitle(), caption);
    EXPECT_EQ(d->parentWidget(), &owner);
    // The opening call blocks in exec(), so the second function has to close the dialog from
    // inside it. Rejecting it still gives true from the opener, and the returned name tells which
    // dialog appeared.
    const QString opened =
        answerModal([&] { EXPECT_TRUE(openServerSettingsDialog(command, &owner)); },
                    [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(opened, dialog);
  }
  // The test job's command, another number and zero have no row in the table, so the three
  // functions must turn them down without showing anything.
  for (int other : {32798, 32770, 0}) {
    EXPECT_FALSE(isServerSettingsCommand(other));
    EXPECT_EQ(makeServerSettingsDialog(other, &owner), nullptr);
    EXPECT_FALSE(openServerSettingsDialog(other, &owner));
  }
}

}  // namespace
}  // namespace vok::pages
