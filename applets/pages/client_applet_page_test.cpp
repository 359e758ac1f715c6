// The client applet's dialog (101) and its about box (106).
#include "applets/pages/client_applet_page.h"

#include <QLabel>
#include <QTest>

#include "applets/pages/page_dialog.h"
#include "applets/pages/resources.h"
#include "applets/pages/testing/page_testing.h"
#include "lib/settings/config.h"
#include "platform/registry.h"

namespace vok::pages {
namespace {

using namespace testing;

// Opens the page inside a real PageDialog, so the tests go through the same OK and Cancel buttons
// as a user.
class ClientAppletTest : public PagesTest {
 protected:
  std::unique_ptr<PageDialog> open() {
    auto d = std::make_unique<PageDialog>(new ClientAppletPage(services()), nullptr);
    showAndSettle(d.get());
    return d;
  }
  QLineEdit* host(const std::unique_ptr<PageDialog>& d) {
    return control<QLineEdit>(d.get(), res::kClientHost);
  }
  QLineEdit* port(const std::unique_ptr<PageDialog>& d) {
    return control<QLineEdit>(d.get(), res::kClientPort);
  }
  // Writes straight to the registry so that a test can choose the exact spelling of the value's
  // name. The assertion ends only this helper when it fails, not the calling test.
  void put(std::string_view name, std::string_view text) {
    ASSERT_TRUE(reg::setValue(reg::Hive::LocalMachine, config::key::kMessageClient,
                              reg::textValue(name, text)));
  }
};

TEST_F(ClientAppletTest, OpeningReadsTheValuesWhoseNamesMatchExactly) {
  put("RemoteHostName", "cassa1");
  // Differs from RemotePortNumber only in case, so the port field below must open empty.
  put("remoteportnumber", "4001");  // another name for this reader
  auto d = open();
  EXPECT_EQ(d->windowTitle(), "VOK-Manager Interface");
  EXPECT_EQ(host(d)->text(), "cassa1");
  EXPECT_EQ(port(d)->text(), "");
  EXPECT_EQ(host(d)->maxLength(), 255);
  EXPECT_EQ(port(d)->maxLength(), 255);
}

TEST_F(ClientAppletTest, OkStoresBothAsTextsAndCancelNothing) {
  put("RemoteHostName", "cassa1");
  {
    // The inner scope destroys this dialog before the next one opens, so the second starts from
    // the stored values and not from the abandoned edit.
    auto d = open();
    host(d)->setText("altro");
    click(control<QPushButton>(d.get(), res::kIdCancel));
    EXPECT_EQ(config::remoteHostName(), "cassa1");
  }
  auto d = open();
  host(d)->setText("server.negozio");
  port(d)->clear();
  // Typed key by key, because setText would bypass the validator. The "x" is refused and the other
  // keys still arrive, leaving 5001.
  QTest::keyClicks(port(d), "50x01");  // digits only
  EXPECT_EQ(port(d)->text(), "5001");
  click(control<QPushButton>(d.get(), res::kIdOk));
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(config::remoteHostName(), "server.negozio");
  // Read as a raw value, since the kind matters here: the port must be stored as text, not as a
  // number.
  const std::optional<reg::Value> stored = reg::getValue(
      reg::Hive::LocalMachine, config::key::kMessageClient, config::name::kRemotePortNumber);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->kind, reg::kSz);
  EXPECT_EQ(stored->data, "5001");
  EXPECT_EQ(config::remotePortNumber(), 5001);  // as the client control reads it
}

TEST_F(ClientAppletTest, WithTheKeyMissingBothOpenEmptyAndOkWritesNothing) {
  // Removed before the dialog opens, so both loading and saving meet the missing key.
  ASSERT_TRUE(reg::deleteKey(reg::Hive::LocalMachine, config::key::kMessageClient));
  auto d = open();
  EXPECT_EQ(host(d)->text(), "");
  EXPECT_EQ(port(d)->text(), "");
  host(d)->setText("server");
  port(d)->setText("5001");
  // The dialog must close as after a normal OK, although neither setter has a key to write to.
  click(control<QPushButton>(d.get(), res::kIdOk));
  EXPECT_FALSE(d->isVisible());
  // Saving must not create the key as a side effect.
  EXPECT_FALSE(reg::keyExists(reg::Hive::LocalMachine, config::key::kMessageClient));
}

TEST_F(ClientAppletTest, AboutShowsTheAboutBox) {
  auto d = open();
  auto* about = control<QPushButton>(d.get(), res::kClientAbout);
  EXPECT_EQ(about->text(), "About...");
  QStringList texts;
  const QString opened =
      answerModal([&] { click(about); },
                  [&](QWidget* box) {
                    texts << box->windowTitle();
                    for (int id : {res::kClientAboutProduct, res::kClientAboutRelease}) {
                      texts << control<QLabel>(box, id)->text();
                    }
                    click(control<QPushButton>(box, res::kIdOk));
                  });
  // The object name of the window that opened, which the about box sets to its dialog number.
  EXPECT_EQ(opened, "106");
  // The comparison is exact and includes the trailing space of the release text.
  EXPECT_EQ(texts, (QStringList{"About...", "VOK Manager Interface", "Relese 1.82.01 "}));
}

}  // namespace
}  // namespace vok::pages
