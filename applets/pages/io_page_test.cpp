// The exchange folders' root: the applet's page (112) and the server's dialog (173).
#include "applets/pages/io_page.h"

#include <sys/stat.h>

#include <QPushButton>

#include "applets/pages/page_dialog.h"
#include "applets/pages/testing/page_testing.h"
#include "lib/settings/config.h"
#include "platform/files.h"

namespace vok::pages {
namespace {

using namespace testing;

// Each test starts with IORoot at "old", which holds only IN, with no pending change and with a
// folder-move script that works.
class IoPageTest : public PagesTest {
 protected:
  // Uses EXPECT throughout, since the ASSERT macros return from the function and cannot be used in
  // a constructor.
  IoPageTest() {
    // The page looks for the folder-move program in Root, so Root has to be the directory where
    // the script is written.
    EXPECT_TRUE(config::setRoot(dir()));
    EXPECT_TRUE(config::setIoRoot(oldRoot));
    EXPECT_TRUE(config::setIoRootNew(""));
    EXPECT_TRUE(config::setIoRootChange(false));
    EXPECT_TRUE(fs::makeDirs(oldRoot + "/IN"));
    // A folder-move program that writes down its arguments.
    EXPECT_TRUE(fs::writeFileAtomic(file("mover.sh"),
                                    "#!/bin/sh\nprintf '%s\\n%s\\n' \"$1\" \"$2\" > \"$(dirname "
                                    "\"$0\")/moved.tmp\"\nmv \"$(dirname \"$0\")/moved.tmp\" "
                                    "\"$(dirname \"$0\")/moved.txt\"\n"));
    // The script is started as a program, so it needs the execute permission.
    EXPECT_EQ(::chmod(file("mover.sh").c_str(), 0755), 0);
    EXPECT_TRUE(config::setIoBatchFile("mover.sh"));
  }
  // Builds a new page at each call, so settings changed beforehand show up in it.
  std::unique_ptr<PageDialog> open(const res::IoIds& ids, Program program) {
    auto dialog = std::make_unique<PageDialog>(new IoPage(ids, program, services()), nullptr);
    showAndSettle(dialog.get());
    return dialog;
  }
  // Setting the text from code also emits textChanged, so the folder edits follow as they do for
  // typing.
  void setRoot(const std::unique_ptr<PageDialog>& d, const res::IoIds& ids, const QString& root) {
    control<QLineEdit>(d.get(), ids.root)->setText(root);
  }
  void ok(const std::unique_ptr<PageDialog>& d) {
    click(control<QPushButton>(d.get(), res::kIdOk));
  }

  // Member initialisers run before the constructor's body, which already needs oldRoot.
  std::string oldRoot = file("old");
  std::string newRoot = file("new");
};

TEST_F(IoPageTest, TheInputAndOutputFoldersFollowTheEditAndTheBrowseButton) {
  for (const auto& [ids, program] : {std::pair{res::kIoApplet, Program::ServerApplet},
                                     std::pair{res::kIoServer, Program::Server}}) {
    auto d = open(ids, program);
    auto* root = control<QLineEdit>(d.get(), ids.root);
    EXPECT_EQ(root->text().toStdString(), oldRoot);
    EXPECT_EQ(control<QLineEdit>(d.get(), ids.in)->text().toStdString(), oldRoot + "/IN");
    EXPECT_EQ(control<QLineEdit>(d.get(), ids.out)->text().toStdString(), oldRoot + "/OUT");
    EXPECT_TRUE(control<QLineEdit>(d.get(), ids.in)->isReadOnly());
    root->setText("/srv/vok");
    EXPECT_EQ(control<QLineEdit>(d.get(), ids.in)->text(), "/srv/vok/IN");
    EXPECT_EQ(control<QLineEdit>(d.get(), ids.out)->text(), "/srv/vok/OUT");
    // folderAnswer is what the fixture's folder dialog returns; no value stands for Cancel.
    folderAnswer = std::nullopt;
    click(control<QToolButton>(d.get(), ids.browse));
    EXPECT_EQ(root->text(), "/srv/vok");  // cancelled
    folderAnswer = "/media/disk/scambio";
    click(control<QToolButton>(d.get(), ids.browse));
    EXPECT_EQ(root->text(), "/media/disk/scambio");
    EXPECT_EQ(control<QLineEdit>(d.get(), ids.out)->text(), "/media/disk/scambio/OUT");
  }
  // Two clicks on the browse button for each of the two programs.
  EXPECT_EQ(folderAsked, 4);
}

TEST_F(IoPageTest, TheServersDialogStoresTheRootForTheNextStartAndMovesNothing) {
  auto d = open(res::kIoServer, Program::Server);
  setRoot(d, res::kIoServer, QString::fromStdString(newRoot));
  ok(d);
  EXPECT_EQ(config::ioRootNew(), newRoot);
  EXPECT_TRUE(config::ioRootChange());
  // The root in use stays the old one; only the pending values above have changed.
  EXPECT_EQ(config::ioRoot(), oldRoot);
  EXPECT_TRUE(fs::isDirectory(oldRoot + "/IN"));
  EXPECT_FALSE(fs::exists(file("moved.txt")));
  EXPECT_FALSE(fs::exists(newRoot));
  EXPECT_TRUE(messages.empty());
}

TEST_F(IoPageTest, WithTheServerRunningTheAppletStoresTheChangeAfterMessage13) {
  // Makes serverRunning() true for as long as it lives, so it must outlast the click on OK.
  MainWindowStandIn server;
  // Without the window the page would take the other branch and start the script.
  ASSERT_NE(server.hwnd(), 0u);
  auto d = open(res::kIoApplet, Program::ServerApplet);
  setRoot(d, res::kIoApplet, QString::fromStdString(newRoot));
  ok(d);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Attenzione");
  EXPECT_EQ(messages[0].number, 13);
  EXPECT_EQ(messages[0].text,
            "VOK-Manager Server è attivo. Le impostazioni effettuate verranno impostate al "
            "prossimo avvio dell'applicazione.");
  EXPECT_EQ(config::ioRootNew(), newRoot);
  EXPECT_TRUE(config::ioRootChange());
  EXPECT_EQ(config::ioRoot(), oldRoot);
  EXPECT_FALSE(fs::exists(file("moved.txt")));
}

TEST_F(IoPageTest, WithTheServerStoppedTheAppletMovesTheFoldersAndTakesTheNewRoot) {
  auto d = open(res::kIoApplet, Program::ServerApplet);
  setRoot(d, res::kIoApplet, QString::fromStdString(newRoot));
  ok(d);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(config::ioRoot(), newRoot);
  // The new root is already in use, so nothing may be left pending for the next start.
  EXPECT_FALSE(config::ioRootChange());
  std::string moved;
  // The script runs on its own after OK, so its file may appear later. It writes moved.tmp first
  // and then renames it, so the first successful read already finds both lines.
  ASSERT_TRUE(waitUntil([&] { return fs::readFile(file("moved.txt"), moved); }));
  // The old root comes first, then the new one, as the script's two arguments.
  EXPECT_EQ(moved, oldRoot + "\n" + newRoot + "\n");
}

TEST_F(IoPageTest, WhenTheMoveCannotStartTheChangeWaitsForTheNextStart) {
  // The name is not empty, so the page does try to start the program, and it is the start that
  // fails.
  ASSERT_TRUE(config::setIoBatchFile("missing.sh"));
  auto d = open(res::kIoApplet, Program::ServerApplet);
  setRoot(d, res::kIoApplet, QString::fromStdString(newRoot));
  ok(d);
  EXPECT_EQ(config::ioRoot(), oldRoot);
  EXPECT_EQ(config::ioRootNew(), newRoot);
  EXPECT_TRUE(config::ioRootChange());
}

TEST_F(IoPageTest, TheAppletWritesNothingForAnUnchangedRootOrOnCancel) {
  {
    // The blocks destroy each dialog before the next one opens.
    auto d = open(res::kIoApplet, Program::ServerApplet);
    ok(d);
  }
  {
    auto d = open(res::kIoApplet, Program::ServerApplet);
    setRoot(d, res::kIoApplet, QString::fromStdString(newRoot));
    click(control<QPushButton>(d.get(), res::kIdCancel));
  }
  // A root that differs in letter case only is another folder here.
  {
    // With no program to start, a change that counts ends up pending. That shows "OLD" was taken
    // as a new root, while the script stays unused and moved.txt absent.
    ASSERT_TRUE(config::setIoBatchFile("missing.sh"));
    auto d = open(res::kIoApplet, Program::ServerApplet);
    setRoot(d, res::kIoApplet, QString::fromStdString(file("OLD")));
    ok(d);
    EXPECT_EQ(config::ioRootNew(), file("OLD"));
    // Clears the pending change that was just checked, so that the final checks find a clean state
    // if the blocks wrote nothing else.
    ASSERT_TRUE(config::setIoRootNew(""));
    ASSERT_TRUE(config::setIoRootChange(false));
  }
  EXPECT_EQ(config::ioRoot(), oldRoot);
  EXPECT_EQ(config::ioRootNew(), "");
  EXPECT_FALSE(config::ioRootChange());
  EXPECT_FALSE(fs::exists(file("moved.txt")));
}

}  // namespace
}  // namespace vok::pages
