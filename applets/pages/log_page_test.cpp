// The server log's settings: the applet's page (105) and the server's dialog (139).
#include "applets/pages/log_page.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include "applets/pages/page_dialog.h"
#include "applets/pages/testing/page_testing.h"
#include "lib/settings/config.h"
#include "platform/registry.h"

namespace vok::pages {
namespace {

using namespace testing;
namespace s = config::setting;

// The same page under one host's control numbers. The name goes into the trace, so a failure tells
// which host it was.
struct Host {
  const char* name;
  res::LogIds ids;
};
const Host kHosts[] = {{"applet", res::kLogApplet}, {"server", res::kLogServer}};

class LogPageTest : public PagesTest {
 protected:
  // The fixture is built anew for each test, not for each host, so a pass of a host loop that
  // changes a setting may have to put it back for the next. EXPECT_TRUE is used because
  // googletest's ASSERT macros return from the function, which a constructor does not allow.
  LogPageTest() {
    EXPECT_TRUE(config::setUseLog(true));
    EXPECT_TRUE(config::setFileLog("/var/log/vok/server.log"));
    EXPECT_TRUE(config::setArchive(true));
    EXPECT_TRUE(config::setFolderArchive("/var/log/vok/archivio"));
    EXPECT_TRUE(config::setLogSizeKb(1024));
    EXPECT_TRUE(config::setNumberArchive(20));
  }
  // Settings must be written before this call: the page reads them when it is shown, and a later
  // change does not reach its controls. Each call makes a new page, owned by its dialog.
  std::unique_ptr<PageDialog> open(const Host& h) {
    auto d = std::make_unique<PageDialog>(new LogPage(h.ids, services()), nullptr);
    showAndSettle(d.get());
    return d;
  }
};

TEST_F(LogPageTest, OpeningShowsTheValuesTheSlidersAndTheirLabels) {
  for (const Host& h : kHosts) {
    SCOPED_TRACE(h.name);
    const res::LogIds& ids = h.ids;
    auto d = open(h);
    EXPECT_TRUE(control<QCheckBox>(d.get(), ids.useLog)->isChecked());
    EXPECT_EQ(control<QLineEdit>(d.get(), ids.file)->text(), "/var/log/vok/server.log");
    EXPECT_TRUE(control<QCheckBox>(d.get(), ids.archive)->isChecked());
    EXPECT_EQ(control<QLineEdit>(d.get(), ids.folder)->text(), "/var/log/vok/archivio");
    auto* size = control<QSlider>(d.get(), ids.size);
    auto* count = control<QSlider>(d.get(), ids.count);
    EXPECT_EQ(size->minimum(), 150);
    EXPECT_EQ(size->maximum(), 2500);
    EXPECT_EQ(size->value(), 1024);
    EXPECT_EQ(count->minimum(), 10);
    EXPECT_EQ(count->maximum(), 50);
    EXPECT_EQ(count->value(), 20);
    // A label number of 0 means the host has no such label, so the texts are checked only where
    // they exist. They must follow the sliders at once: 2000 gives "2000 KB" and 35 gives "35
    // Files".
    if (ids.sizeLabel != 0) {
      EXPECT_EQ(control<QLabel>(d.get(), ids.sizeLabel)->text(), "1024 KB");
      EXPECT_EQ(control<QLabel>(d.get(), ids.countLabel)->text(), "20 Files");
      size->setValue(2000);
      count->setValue(35);
      EXPECT_EQ(control<QLabel>(d.get(), ids.sizeLabel)->text(), "2000 KB");
      EXPECT_EQ(control<QLabel>(d.get(), ids.countLabel)->text(), "35 Files");
    }
  }
}

TEST_F(LogPageTest, TheBoxesReadYesExactlyAndEnableTheirControls) {
  // Written straight to the registry, since setUseLog takes a bool and could not store these
  // spellings. Neither "yes" nor "Yes" is the exact "YES", so both boxes must open unchecked.
  ASSERT_TRUE(reg::writeText(s::kUseLog.key, s::kUseLog.name, "yes"));
  ASSERT_TRUE(reg::writeText(s::kArchive.key, s::kArchive.name, "Yes"));
  ASSERT_TRUE(config::setLogSizeKb(9000));  // beyond the range: the slider's end
  ASSERT_TRUE(config::setNumberArchive(0));
  for (const Host& h : kHosts) {
    SCOPED_TRACE(h.name);
    const res::LogIds& ids = h.ids;
    auto d = open(h);
    auto* useLog = control<QCheckBox>(d.get(), ids.useLog);
    auto* archive = control<QCheckBox>(d.get(), ids.archive);
    EXPECT_FALSE(useLog->isChecked());
    EXPECT_FALSE(archive->isChecked());
    EXPECT_EQ(control<QSlider>(d.get(), ids.size)->value(), 2500);
    EXPECT_EQ(control<QSlider>(d.get(), ids.count)->value(), 10);
    for (int id : {ids.file, ids.fileBrowse, ids.folder, ids.folderBrowse, ids.size, ids.count}) {
      EXPECT_FALSE(control<QWidget>(d.get(), id)->isEnabled()) << id;
    }
    // The log's box enables the file and its browse button; the folder waits for the archive's
    // box.
    click(useLog);
    EXPECT_TRUE(control<QWidget>(d.get(), ids.file)->isEnabled());
    EXPECT_TRUE(control<QWidget>(d.get(), ids.fileBrowse)->isEnabled());
    EXPECT_FALSE(control<QWidget>(d.get(), ids.folder)->isEnabled());
    click(archive);
    for (int id : {ids.folder, ids.folderBrowse, ids.size, ids.count}) {
      EXPECT_TRUE(control<QWidget>(d.get(), id)->isEnabled()) << id;
    }
  }
}

TEST_F(LogPageTest, TheBrowseButtonsChooseTheFileAndTheFolder) {
  for (const Host& h : kHosts) {
    SCOPED_TRACE(h.name);
    auto d = open(h);
    fileAnswer = "/tmp/nuovo.log";
    folderAnswer = "/srv/archivio";
    click(control<QPushButton>(d.get(), h.ids.fileBrowse));
    click(control<QPushButton>(d.get(), h.ids.folderBrowse));
    EXPECT_EQ(control<QLineEdit>(d.get(), h.ids.file)->text(), "/tmp/nuovo.log");
    EXPECT_EQ(control<QLineEdit>(d.get(), h.ids.folder)->text(), "/srv/archivio");
    // An empty answer stands for a cancelled dialog: the path chosen before must stay in the edit.
    fileAnswer.reset();
    click(control<QPushButton>(d.get(), h.ids.fileBrowse));
    EXPECT_EQ(control<QLineEdit>(d.get(), h.ids.file)->text(), "/tmp/nuovo.log");
  }
  // Two hosts with two file clicks each make 4, the cancelled ones included; one folder click each
  // makes 2.
  EXPECT_EQ(fileAsked, 4);
  EXPECT_EQ(folderAsked, 2);
}

TEST_F(LogPageTest, OkWritesTheArchiveValuesOnlyWithArchivingAndCancelNothing) {
  for (const Host& h : kHosts) {
    SCOPED_TRACE(h.name);
    const res::LogIds& ids = h.ids;
    // The first host's pass ends with archiving off, 500 KB and the new folder, so these are put
    // back for the second.
    ASSERT_TRUE(config::setArchive(true));
    ASSERT_TRUE(config::setFolderArchive("/var/log/vok/archivio"));
    ASSERT_TRUE(config::setLogSizeKb(1024));
    {
      auto d = open(h);
      control<QLineEdit>(d.get(), ids.file)->setText("/altro.log");
      click(control<QPushButton>(d.get(), res::kIdCancel));
      EXPECT_EQ(config::fileLog(), "/var/log/vok/server.log");
    }
    {
      auto d = open(h);
      control<QSlider>(d.get(), ids.size)->setValue(500);
      control<QSlider>(d.get(), ids.count)->setValue(40);
      control<QLineEdit>(d.get(), ids.folder)->setText("/nuovo/archivio");
      click(control<QPushButton>(d.get(), res::kIdOk));
      EXPECT_EQ(config::readFlagText(s::kArchive), "YES");
      EXPECT_EQ(config::logSizeKb(), 500u);
      EXPECT_EQ(config::numberArchive(), 40u);
      EXPECT_EQ(config::folderArchive(), "/nuovo/archivio");
    }
    auto d = open(h);
    // Both boxes open checked, so these clicks turn them off. setValue moves the slider even while
    // it is disabled, which puts 800 in the control; with archiving off OK must not write it, and
    // the 500 of the dialog before stays. The file's path is written even with the log off.
    click(control<QCheckBox>(d.get(), ids.useLog));
    click(control<QCheckBox>(d.get(), ids.archive));
    control<QSlider>(d.get(), ids.size)->setValue(800);
    control<QLineEdit>(d.get(), ids.file)->setText("/nuovo.log");
    click(control<QPushButton>(d.get(), res::kIdOk));
    EXPECT_EQ(config::readFlagText(s::kUseLog), "NO");
    EXPECT_EQ(config::fileLog(), "/nuovo.log");
    EXPECT_EQ(config::readFlagText(s::kArchive), "NO");
    EXPECT_EQ(config::logSizeKb(), 500u);  // left as it was
    EXPECT_EQ(config::folderArchive(), "/nuovo/archivio");
    // The next pass expects this path after its cancel, and the log's box checked before its
    // click.
    ASSERT_TRUE(config::setUseLog(true));
    ASSERT_TRUE(config::setFileLog("/var/log/vok/server.log"));
  }
}

}  // namespace
}  // namespace vok::pages
