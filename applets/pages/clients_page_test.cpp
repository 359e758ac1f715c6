// Communication with the clients: the applet's page (103), the server's dialog (143) and the
// client management dialogs (184, 206).
#include "applets/pages/clients_page.h"

#include <QPushButton>

#include <QSlider>
#include <QTest>
#include <algorithm>
#include "applets/pages/page_dialog.h"
#include "applets/pages/testing/page_testing.h"

#include "lib/settings/config.h"
#include "lib/settings/keys.h"
#include "platform/registry.h"

namespace vok::pages {
namespace {

using namespace testing;

// One program that hosts the page. Tests loop over both records, so behaviour the two share is
// checked with each one's control numbers.
struct Host {
  const char* name;
  res::ClientsIds ids;
  Program program;
  // Kept as text because it is compared with the string that answerModal() returns.
  const char* advanced;  // the client management dialog it opens
};
const Host kApplet{"applet", res::kClientsApplet, Program::ServerApplet, "184"};
const Host kServer{"server", res::kClientsServer, Program::Server, "206"};

class ClientsPageTest : public PagesTest {
 protected:
  // Starting values for each test. Local and Network start at 0 so that a write of 1 shows, and
  // the time-outs lie inside the slider ranges, 90 s and 30 s.
  ClientsPageTest() {
    EXPECT_TRUE(config::setLocal(0));
    EXPECT_TRUE(config::setNetwork(0));
    EXPECT_TRUE(config::setPortNumber(2001));
    // A name that resolves to the loopback address, which the address test expects to see.
    EXPECT_TRUE(config::setServerName("localhost"));
    EXPECT_TRUE(config::setTimeOutRequestClient(90000));
    EXPECT_TRUE(config::setTimeOutWorkSession(30000));
    EXPECT_TRUE(config::setEnableTimeOutSession(true));
    EXPECT_TRUE(config::setSingleClient(false));
  }
  // Opens the page as its program would, inside a PageDialog, whose OK and Cancel buttons the
  // tests click. The caller owns the dialog, and leaving the scope destroys it.
  std::unique_ptr<PageDialog> open(const Host& h) {
    auto d = std::make_unique<PageDialog>(new ClientsPage(h.ids, h.program, services()), nullptr);
    showAndSettle(d.get());
    return d;
  }
  std::unique_ptr<PageDialog> openManagement(Program program) {
    auto d = std::make_unique<PageDialog>(new ClientManagementPage(program, services()), nullptr);
    showAndSettle(d.get());
    return d;
  }
};

TEST_F(ClientsPageTest, OpeningShowsTheBoxesThePortAndTheServersAddress) {
  for (const Host& h : {kApplet, kServer}) {
    SCOPED_TRACE(h.name);
    auto d = open(h);
    auto* local = control<QCheckBox>(d.get(), h.ids.local);
    EXPECT_TRUE(local->isChecked());
    // A real click is needed here: the page restores the check mark in its clicked handler, which
    // setChecked() would not run.
    click(local);  // it cannot be unchecked
    EXPECT_TRUE(local->isChecked());
    EXPECT_FALSE(control<QCheckBox>(d.get(), h.ids.network)->isChecked());
    EXPECT_EQ(control<QLineEdit>(d.get(), h.ids.port)->text(), "2001");
    EXPECT_FALSE(control<QLineEdit>(d.get(), h.ids.port)->isEnabled());
    auto* address = control<QLineEdit>(d.get(), h.ids.address);
    EXPECT_TRUE(address->isReadOnly());
    // The lookup answers through the event loop after the page is shown, so the text has to be
    // waited for.
    EXPECT_TRUE(waitUntil([&] { return address->text() == "127.0.0.1"; }));
  }
}

TEST_F(ClientsPageTest, TheAppletWritesNetworkAtOnceAndOnOkLocalNetworkAndPort) {
  {
    // The inner scope destroys this dialog before the next one opens and loads the values afresh.
    auto d = open(kApplet);
    click(control<QCheckBox>(d.get(), kApplet.ids.network));
    EXPECT_TRUE(control<QLineEdit>(d.get(), kApplet.ids.port)->isEnabled());
    EXPECT_EQ(config::network(), 1u);
    click(control<QPushButton>(d.get(), res::kIdCancel));
    EXPECT_EQ(config::network(), 1u);  // kept after Cancel
    // Cancel never reached save(), which is where the applet sets Local to 1.
    EXPECT_EQ(config::local(), 0u);
  }
  auto d = open(kApplet);
  // Network is still 1 from the first dialog, so this click turns it off.
  click(control<QCheckBox>(d.get(), kApplet.ids.network));
  EXPECT_EQ(config::network(), 0u);
  // The port edit is disabled by now, but setText() still changes it, and the applet writes 5001
  // even with Network off.
  control<QLineEdit>(d.get(), kApplet.ids.port)->setText("5001");
  click(control<QPushButton>(d.get(), res::kIdOk));
  EXPECT_EQ(config::local(), 1u);
  EXPECT_EQ(config::network(), 0u);
  EXPECT_EQ(config::portNumber(), 5001u);
  EXPECT_TRUE(messages.empty());
}

TEST_F(ClientsPageTest, TheServersDialogWritesOnOkThePortOnlyWithNetworkThenMessage110) {
  {
    auto d = open(kServer);
    // In the server's dialog the click only enables the port edit.
    click(control<QCheckBox>(d.get(), kServer.ids.network));
    EXPECT_EQ(config::network(), 0u);  // written on OK
    control<QLineEdit>(d.get(), kServer.ids.port)->setText("3001");
    click(control<QPushButton>(d.get(), res::kIdCancel));
    EXPECT_EQ(config::network(), 0u);
    EXPECT_TRUE(messages.empty());
  }
  {
    auto d = open(kServer);
    // Network stays unchecked here, so the new port is typed into a disabled edit and OK must
    // ignore it.
    control<QLineEdit>(d.get(), kServer.ids.port)->setText("3001");
    click(control<QPushButton>(d.get(), res::kIdOk));
    EXPECT_EQ(config::network(), 0u);
    EXPECT_EQ(config::portNumber(), 2001u);  // not written without Network
  }
  auto d = open(kServer);
  click(control<QCheckBox>(d.get(), kServer.ids.network));
  control<QLineEdit>(d.get(), kServer.ids.port)->setText("3001");
  click(control<QPushButton>(d.get(), res::kIdOk));
  EXPECT_EQ(config::network(), 1u);
  EXPECT_EQ(config::portNumber(), 3001u);
  EXPECT_EQ(config::local(), 0u);  // the server's dialog leaves Local alone
  // Three dialogs were opened but only two closed with OK. The first of those two changed no
  // stored value and still brought the message.
  ASSERT_EQ(messages.size(), 2u);
  for (const Message& m : messages) {
    EXPECT_EQ(m.caption, "Avvertenza");
    EXPECT_EQ(m.number, 110);
    EXPECT_EQ(m.text,
              "Per non danneggiare l'esecuzione dei lavori in corso, le nuove impostazioni avranno "
              "effetto dal prossimo riavvio dell'applicazione.");
  }
}

TEST_F(ClientsPageTest, ThePortTakesOnlyAPortNumber) {
  // With Network on the port edit is enabled, which it must be to receive key presses.
  ASSERT_TRUE(config::setNetwork(1));
  auto d = open(kApplet);
  auto* port = control<QLineEdit>(d.get(), kApplet.ids.port);
  port->clear();
  // Key presses pass through the validator one by one, unlike setText(). The letter is refused,
  // 7000 is reached, and the last 0 and the 1 are refused because 70000 and 70001 are above 65535.
  QTest::keyClicks(port, "70a0001");
  EXPECT_EQ(port->text(), "7000");  // 70000 is no port
  port->clear();
  QTest::keyClicks(port, "65536");
  // 6553 is accepted on its own; the final 6 would make 65536, one above the highest port, and is
  // refused.
  EXPECT_EQ(port->text(), "6553");
  port->clear();
  QTest::keyClicks(port, "65535");
  EXPECT_EQ(port->text(), "65535");
}

TEST_F(ClientsPageTest, AvanzateOpensTheClientManagementDialogOfTheHost) {
  for (const Host& h : {kApplet, kServer}) {
    SCOPED_TRACE(h.name);
    auto d = open(h);
    auto* advanced = control<QPushButton>(d.get(), h.ids.advanced);
    EXPECT_EQ(advanced->text(), "Avanzate...");
    QString caption;
    // The click does not return until the management dialog closes, because openAdvanced() runs
    // exec(). The caption is therefore read while the dialog is open, and reject() ends it without
    // saving.
    const QString opened = answerModal([&] { click(advanced); },
                                       [&](QWidget* modal) {
                                         caption = modal->windowTitle();
                                         static_cast<QDialog*>(modal)->reject();
                                       });
    EXPECT_EQ(opened, h.advanced);
    EXPECT_EQ(caption,
              h.program == Program::Server ? "Impostazioni avanzate" : "Gestione dei client");
  }
}

// Reads the raw registry value, because the tests need its kind as well as its entries.
std::optional<reg::Value> storedAllowedClients() {
  return reg::getValue(reg::Hive::LocalMachine, config::key::kMessageServer,
                       config::name::kAllowedClients);
}

TEST_F(ClientsPageTest, AllowedClientsShowsEitherKindAndOkWritesTheCheckedEntriesAsAList) {
  using Words = std::vector<std::string>;
  // One round of opening the page, perhaps typing, and pressing OK.
  struct Case {
    reg::Value stored;
    const char* shown;  // the edit's text once opened
    const char* typed;  // nullptr: left as it is
    // Not looked at when typed is nullptr; the value is then compared with the stored one instead.
    Words written;      // REG_MULTI_SZ after OK, when typed
  };
  // The first typed text mixes leading, trailing and doubled blanks with a comma followed by a
  // blank; it must give three entries and no empty ones. The third clears the edit, which must
  // leave a value with an empty list rather than remove the value.
  const Case cases[] = {
      {reg::multiValue(config::name::kAllowedClients, {"192.168.1.0/24", "10.0.0.5"}),
       "192.168.1.0/24 10.0.0.5",
       " 10.0.0.1, 10.1.0.0/16  127.0.0.2 ",
       {"10.0.0.1", "10.1.0.0/16", "127.0.0.2"}},
      {reg::textValue(config::name::kAllowedClients, "10.0.0.1,10.0.0.2"),
       "10.0.0.1,10.0.0.2",
       "10.0.0.9",
       {"10.0.0.9"}},
      {reg::multiValue(config::name::kAllowedClients, {"10.0.0.5"}),
       "10.0.0.5",
       "",
       {}},  // everyone
      // Unchanged: nothing is written, the REG_SZ keeps its kind and its text.
      {reg::textValue(config::name::kAllowedClients, "10.0.0.1, 10.0.0.2"),
       "10.0.0.1, 10.0.0.2",
       nullptr,
       {}},
  };
  for (const Host& h : {kApplet, kServer}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(h.name) + " " + c.shown);
      // Stored before the dialog opens, since load() reads the value once and keeps its text for
      // the comparison in save().
      ASSERT_TRUE(reg::setValue(reg::Hive::LocalMachine, config::key::kMessageServer, c.stored));
      auto d = open(h);
      auto* edit = control<QLineEdit>(d.get(), h.ids.allowed);
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->text(), c.shown);
      if (c.typed != nullptr) edit->setText(c.typed);
      click(control<QPushButton>(d.get(), res::kIdOk));
      EXPECT_FALSE(d->isVisible());
      const std::optional<reg::Value> v = storedAllowedClients();
      ASSERT_TRUE(v);
      // For an untouched edit both kind and bytes must be the same. Comparing words alone would
      // miss a REG_SZ rewritten as a list.
      if (c.typed == nullptr) {
        EXPECT_EQ(v->kind, c.stored.kind);
        EXPECT_EQ(v->data, c.stored.data);
        continue;
      }
      EXPECT_EQ(v->kind, reg::kMultiSz);
      EXPECT_EQ(config::allowedClients().words, c.written);
    }
  }
  // The label comes from each program's own dialog, so the two texts are compared to keep them
  // alike.
  const QString label =
      dialogText(res::kDlgClientsServer, res::labelOf(res::kClientsServer.allowed));
  EXPECT_EQ(label, "Client ammessi (indirizzi o reti, separati da spazi o virgole):");
  EXPECT_EQ(dialogText(res::kDlgClientsApplet, res::labelOf(res::kClientsApplet.allowed)), label);
}

TEST_F(ClientsPageTest, ABadAllowedClientIsNamedAndOkWritesNothing) {
  // The value both programs must leave in place, in kind and in data.
  const reg::Value before = reg::multiValue(config::name::kAllowedClients, {"10.0.0.5"});
  for (const Host& h : {kApplet, kServer}) {
    SCOPED_TRACE(h.name);
    ASSERT_TRUE(reg::setValue(reg::Hive::LocalMachine, config::key::kMessageServer, before));
    // The list belongs to the fixture and outlives a loop round, so without this the server's
    // round would also count the applet's message.
    messages.clear();
    auto d = open(h);
    click(control<QCheckBox>(d.get(), h.ids.network));
    // The applet's click writes Network at once; OK must write nothing more.
    if (h.program == Program::ServerApplet) {
      ASSERT_TRUE(config::setNetwork(0));
    }
    control<QLineEdit>(d.get(), h.ids.port)->setText("3001");
    // The second and third entries are both bad: 300 does not fit in an octet and 33 exceeds a
    // 32-bit prefix. Only the first of them may be reported.
    control<QLineEdit>(d.get(), h.ids.allowed)->setText("10.0.0.1 10.0.0.300,192.168.1.0/33");
    click(control<QPushButton>(d.get(), res::kIdOk));
    EXPECT_TRUE(d->isVisible());  // the dialog stays open for the correction
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Attenzione");
    EXPECT_EQ(messages[0].number, h.program == Program::Server ? 134 : 14);
    EXPECT_EQ(messages[0].text,
              "\"10.0.0.300\" non è un indirizzo IPv4 (192.168.1.20) né una rete (192.168.1.0/24): "
              "correggere l'elenco dei client ammessi.");
    const std::optional<reg::Value> v = storedAllowedClients();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->kind, before.kind);
    EXPECT_EQ(v->data, before.data);
    // The box is checked and the port reads 3001, so the old values here show that save() stopped
    // before its first write.
    EXPECT_EQ(config::network(), 0u);
    EXPECT_EQ(config::portNumber(), 2001u);
    EXPECT_EQ(config::local(), 0u);
  }
}

// Seconds are not padded, so 60 gives 1,0, and 90 gives 1,30 rather than the decimal 1,5.
TEST(MinutesLabel, WholeMinutesAndTheSecondsLeft) {
  EXPECT_EQ(minutesLabel(60), " circa 1,0 minuti");
  EXPECT_EQ(minutesLabel(90), " circa 1,30 minuti");
  EXPECT_EQ(minutesLabel(300), " circa 5,0 minuti");
}

TEST_F(ClientsPageTest, TheManagementDialogShowsTheTimeOutsAndTheirLabelsFollowTheSliders) {
  // Both flags are set opposite to the fixture's, so the boxes must follow the stored values to
  // pass.
  ASSERT_TRUE(config::setEnableTimeOutSession(false));
  ASSERT_TRUE(config::setSingleClient(true));
  auto d = openManagement(Program::ServerApplet);
  EXPECT_TRUE(control<QCheckBox>(d.get(), res::kSingleClient)->isChecked());
  auto* request = control<QSlider>(d.get(), res::kRequestSlider);
  auto* session = control<QSlider>(d.get(), res::kSessionSlider);
  EXPECT_EQ(request->minimum(), 60);
  EXPECT_EQ(request->maximum(), 300);
  EXPECT_EQ(request->pageStep(), 10);
  EXPECT_EQ(request->tickInterval(), 30);
  EXPECT_EQ(request->value(), 90);
  EXPECT_EQ(session->minimum(), 1);
  EXPECT_EQ(session->maximum(), 60);
  EXPECT_EQ(session->pageStep(), 1);
  EXPECT_EQ(session->tickInterval(), 5);
  EXPECT_EQ(session->value(), 30);
  const QList<QLabel*> labels = d->findChildren<QLabel*>();
  // The label pointers are collected once, but their texts are read at each call, so the same
  // lookup serves before and after the sliders move.
  auto shown = [&](const QString& text) {
    return std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == text; });
  };
  EXPECT_TRUE(shown(" circa 1,30 minuti"));
  EXPECT_TRUE(shown(" circa 30 secondi"));
  // 150 s is two whole minutes and 30 seconds left.
  request->setValue(150);
  session->setValue(7);
  EXPECT_TRUE(shown(" circa 2,30 minuti"));
  EXPECT_TRUE(shown(" circa 7 secondi"));
  auto* off = control<QCheckBox>(d.get(), res::kSessionOff);
  // The box is the inverse of the stored flag: false in the configuration shows as checked and
  // disables the slider.
  EXPECT_TRUE(off->isChecked());
  EXPECT_FALSE(session->isEnabled());
  click(off);
  EXPECT_TRUE(session->isEnabled());
}

TEST_F(ClientsPageTest, TheManagementDialogsOkWritesTheSessionTimeOutAsEachHostSays) {
  for (const Host& h : {kApplet, kServer}) {
    SCOPED_TRACE(h.name);
    // The round before turned the time-out off and, for the server, may change its length; both
    // are set again so that each program starts alike.
    ASSERT_TRUE(config::setEnableTimeOutSession(true));
    ASSERT_TRUE(config::setTimeOutWorkSession(30000));
    auto d = openManagement(h.program);
    control<QSlider>(d.get(), res::kRequestSlider)->setValue(120);
    control<QSlider>(d.get(), res::kSessionSlider)->setValue(45);
    click(control<QCheckBox>(d.get(), res::kSingleClient));
    // The box loads unchecked, so this click turns the time-out off. The slider keeps the 45 set
    // just before.
    click(control<QCheckBox>(d.get(), res::kSessionOff));
    click(control<QPushButton>(d.get(), res::kIdOk));
    EXPECT_EQ(config::timeOutRequestClient(), 120000u);
    EXPECT_TRUE(config::singleClient());
    EXPECT_FALSE(config::enableTimeOutSession());
    // With the session time-out off, the applet leaves its value; the server writes it always.
    EXPECT_EQ(config::timeOutWorkSession(), h.program == Program::Server ? 45000u : 30000u);
    // The click on this box toggles it, so the next program must again start from false to end up
    // with true.
    ASSERT_TRUE(config::setSingleClient(false));
  }
  auto d = openManagement(Program::ServerApplet);
  // The loop left the time-out off, so the box loads checked and this click unchecks it. The
  // applet then writes the session length too, 12 s as 12000.
  click(control<QCheckBox>(d.get(), res::kSessionOff));  // back on
  control<QSlider>(d.get(), res::kSessionSlider)->setValue(12);
  click(control<QPushButton>(d.get(), res::kIdOk));
  EXPECT_TRUE(config::enableTimeOutSession());
  EXPECT_EQ(config::timeOutWorkSession(), 12000u);
}

TEST_F(ClientsPageTest, TheManagementDialogsCancelWritesNothing) {
  auto d = openManagement(Program::Server);
  // Moves the slider well away from the stored 90 s, so a write on Cancel would show as 200000.
  control<QSlider>(d.get(), res::kRequestSlider)->setValue(200);
  click(control<QCheckBox>(d.get(), res::kSessionOff));
  click(control<QPushButton>(d.get(), res::kIdCancel));
  EXPECT_EQ(config::timeOutRequestClient(), 90000u);
  EXPECT_TRUE(config::enableTimeOutSession());
}

}  // namespace
}  // namespace vok::pages
