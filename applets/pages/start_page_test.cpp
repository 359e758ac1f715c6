// The start-up options: the server applet's page (185) and the server's dialog (142).
#include "applets/pages/start_page.h"

#include <QCheckBox>
#include <QPushButton>

#include "applets/pages/autostart.h"
#include "applets/pages/page_dialog.h"
#include "applets/pages/testing/page_testing.h"
#include "lib/settings/config.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace vok::pages {
namespace {

using namespace testing;

// Pairs a set of control numbers with a name for the failure trace, so that one test body covers
// both windows.
struct Host {
  const char* name;
  res::StartIds ids;
};
const Host kHosts[] = {{"applet", res::kStartApplet}, {"server", res::kStartServer}};

class StartPageTest : public PagesTest {
 protected:
  std::unique_ptr<PageDialog> open(const res::StartIds& ids) {
    auto dialog = std::make_unique<PageDialog>(new StartPage(ids, services()), nullptr);
    showAndSettle(dialog.get());
    return dialog;
  }
  // The Run entry holds the path without quotation marks, whereas the desktop's entry quotes the
  // path and leaves BOOT outside the quotes.
  std::string expectedCommand() const { return std::string(VOK_BIN_DIR) + "/vokserver BOOT"; }
};

TEST_F(StartPageTest, BoxesShowTheFlagsWhenOpened) {
  for (const Host& h : kHosts) {
    SCOPED_TRACE(h.name);
    ASSERT_TRUE(config::setAutoRun(true));
    ASSERT_TRUE(config::setShowSplash(false));
    // Written as raw text, past the setter, to show that a lower-case "yes" also counts as set.
    ASSERT_TRUE(
        reg::writeText(config::setting::kShowReport.key, config::setting::kShowReport.name, "yes"));
    auto dialog = open(h.ids);
    EXPECT_TRUE(control<QCheckBox>(dialog.get(), h.ids.autoRun)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(dialog.get(), h.ids.splash)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(dialog.get(), h.ids.report)->isChecked());
  }
}

TEST_F(StartPageTest, OkWritesTheFlagsTheRunEntryAndTheDesktopsAutostart) {
  for (const Host& h : kHosts) {
    SCOPED_TRACE(h.name);
    // Both hosts share one registry, so each round sets its own start. The flags begin as no, yes,
    // no, and one click on each box must turn them into yes, no, yes.
    ASSERT_TRUE(config::setAutoRun(false));
    ASSERT_TRUE(config::setShowSplash(true));
    ASSERT_TRUE(config::setShowReport(false));
    auto dialog = open(h.ids);
    click(control<QCheckBox>(dialog.get(), h.ids.autoRun));
    click(control<QCheckBox>(dialog.get(), h.ids.splash));
    click(control<QCheckBox>(dialog.get(), h.ids.report));
    click(control<QPushButton>(dialog.get(), res::kIdOk));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(config::autoRun());
    EXPECT_FALSE(config::showSplash());
    EXPECT_TRUE(config::showReport());
    EXPECT_EQ(config::starterVok(), expectedCommand());
    std::string entry;
    // The fixture points XDG_CONFIG_HOME at its own "config" folder, so the entry appears there
    // and not in the user's desktop configuration.
    ASSERT_TRUE(fs::readFile(file("config/autostart/vokserver.desktop"), entry));
    EXPECT_NE(entry.find("Exec=\"" + std::string(VOK_BIN_DIR) + "/vokserver\" BOOT\n"),
              std::string::npos)
        << entry;

    // Unchecked, the Run entry holds an empty text and the desktop's entry goes.
    auto again = open(h.ids);
    // The reopened dialog has loaded the stored flag and shows the box checked, so a single click
    // clears it.
    click(control<QCheckBox>(again.get(), h.ids.autoRun));
    click(control<QPushButton>(again.get(), res::kIdOk));
    EXPECT_FALSE(config::autoRun());
    EXPECT_EQ(config::starterVok(), "");
    EXPECT_FALSE(fs::exists(file("config/autostart/vokserver.desktop")));
  }
}

TEST_F(StartPageTest, CancelWritesNothing) {
  for (const Host& h : kHosts) {
    SCOPED_TRACE(h.name);
    ASSERT_TRUE(config::setAutoRun(false));
    // A marker that OK would replace in either case, by the command when the box is checked and by
    // an empty text when it is not. Finding it unchanged proves that Cancel did not touch the Run
    // entry.
    ASSERT_TRUE(config::setStarterVok("kept"));
    auto dialog = open(h.ids);
    click(control<QCheckBox>(dialog.get(), h.ids.autoRun));
    click(control<QPushButton>(dialog.get(), res::kIdCancel));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(config::autoRun());
    EXPECT_EQ(config::starterVok(), "kept");
    EXPECT_FALSE(fs::exists(file("config/autostart/vokserver.desktop")));
  }
}

}  // namespace
}  // namespace vok::pages
