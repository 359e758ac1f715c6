// The server applet's page "Versione" (111).
#include "applets/pages/version_page.h"

#include <QLabel>

#include "applets/pages/resources.h"
#include "applets/pages/testing/page_testing.h"
#include "lib/wire/messages.h"

namespace vok::pages {
namespace {

using namespace testing;

class VersionPageTest : public PagesTest {};

TEST_F(VersionPageTest, ShowsTheProductAndItsRelease) {
  VersionPage page(services());
  showAndSettle(&page);
  EXPECT_EQ(control<QLabel>(&page, res::kVersionProduct)->text(), "Vok Manager Server");
  // The trailing space belongs to the expected text.
  EXPECT_EQ(control<QLabel>(&page, res::kVersionRelease)->text(), "Release 1.82.01 ");
  EXPECT_FALSE(control<QLabel>(&page, res::kIconAbout)->pixmap().isNull());
  EXPECT_EQ(page.showButton()->text(), "Visualizza la finestra dell'applicazione");
}

TEST_F(VersionPageTest, TheButtonWorksWhileTheServersWindowExistsAndShowsIt) {
  VersionPage page(services());
  showAndSettle(&page);
  EXPECT_FALSE(page.showButton()->isEnabled());
  {
    MainWindowStandIn server;
    ASSERT_NE(server.hwnd(), 0u);
    // Looked at each time the page is shown.
    page.hide();
    showAndSettle(&page);
    ASSERT_TRUE(page.showButton()->isEnabled());
    click(page.showButton());
    EXPECT_TRUE(server.received(win::WM_COMMAND, core::kShowMainWindowCommand));
  }
  page.hide();
  showAndSettle(&page);
  EXPECT_FALSE(page.showButton()->isEnabled());
}

}  // namespace
}  // namespace vok::pages
