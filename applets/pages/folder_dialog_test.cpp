// The folder selection dialog (183).
#include "applets/pages/folder_dialog.h"

#include <QPushButton>

#include "applets/pages/resources.h"
#include "applets/pages/testing/page_testing.h"
#include "platform/files.h"

namespace vok::pages {
namespace {

using namespace testing;

class FolderDialogTest : public PagesTest {};

// Returns the entries in list order, so comparing the result with a whole QStringList also checks
// the order and that nothing else is listed.
QStringList listed(FolderDialog& d) {
  QStringList out;
  for (int i = 0; i < d.folders()->count(); ++i) out << d.folders()->item(i)->text();
  return out;
}

TEST_F(FolderDialogTest, TheDrivesAreTheRootAndTheLocalDisksMountPoints) {
  // Lines without "nodev" begin with an empty field before the tab, so only ext4, vfat and fuseblk
  // count as disk file systems here.
  ASSERT_TRUE(fs::writeFileAtomic(file("filesystems"),
                                  "nodev\tsysfs\nnodev\tproc\nnodev\ttmpfs\n\text4\n\tvfat\n"
                                  "nodev\tnfs4\nnodev\tcifs\nnodev\tfuse\n\tfuseblk\n"
                                  "nodev\toverlay\n"));
  // "/" is mounted twice, as overlay and as ext4, and must come out once. The mount table writes a
  // space as octal \040, so the vfat entry has to come back as "chiave USB". The type fuse.sshfs
  // is not in the other table at all, and the last line has no mount point.
  ASSERT_TRUE(fs::writeFileAtomic(file("mounts"),
                                  "overlay / overlay rw 0 0\n"
                                  "proc /proc proc rw 0 0\n"
                                  "/dev/sda2 /srv/dati ext4 rw 0 0\n"
                                  "/dev/sdb1 /media/chiave\\040USB vfat rw 0 0\n"
                                  "tmpfs /tmp tmpfs rw 0 0\n"
                                  "server:/export /mnt/rete nfs4 rw 0 0\n"
                                  "//server/share /mnt/samba cifs rw 0 0\n"
                                  "host:/ /mnt/ssh fuse.sshfs rw 0 0\n"
                                  "/dev/sdc1 /media/ntfs fuseblk rw 0 0\n"
                                  "/dev/sda1 / ext4 rw 0 0\n"
                                  "garbage\n"));
  EXPECT_EQ(mountRoots(file("mounts"), file("filesystems")),
            (QStringList{"/", "/media/chiave USB", "/media/ntfs", "/srv/dati"}));
  // Without a readable mount table the list still holds "/", so the combo is not left empty.
  EXPECT_EQ(mountRoots(file("missing"), file("filesystems")), QStringList{"/"});
}

TEST_F(FolderDialogTest, DoubleClicksGoDownAndUpAndOkAnswersThePathWithoutItsSlash) {
  // makeDirs creates the parents too, so "a" comes into being with its first subfolder.
  for (const char* folder : {"a/b/c", "a/d", "a/.nascosta"}) {
    ASSERT_TRUE(fs::makeDirs(file(folder)));
  }
  ASSERT_TRUE(fs::writeFileAtomic(file("a/file.txt"), "x"));
  const QString drive = QString::fromStdString(dir());
  // The roots are passed in, so the test does not depend on what is mounted on the machine.
  FolderDialog d(nullptr, {"/", drive});
  showAndSettle(&d);
  EXPECT_EQ(d.windowTitle(), "Selezione della cartella");
  EXPECT_EQ(d.drives()->objectName(), "1033");
  EXPECT_EQ(d.folders()->objectName(), "1032");
  EXPECT_EQ(d.pathLabel()->objectName(), "1021");
  EXPECT_EQ(d.drives()->currentText(), "/");
  EXPECT_EQ(d.path(), "/");
  EXPECT_FALSE(listed(d).contains("[..]"));  // at a drive's root there is no way up
  // Index 1 is the test directory; choosing it replaces the current path "/" with that root.
  choose(d.drives(), 1);
  EXPECT_EQ(d.path(), drive + "/");
  EXPECT_EQ(d.pathLabel()->text(), drive + "/");
  EXPECT_EQ(listed(d), QStringList{"[a]"});
  d.openEntry("[a]");
  EXPECT_EQ(listed(d), (QStringList{"[..]", "[b]", "[d]"}));  // no files, no hidden folders
  d.openEntry("[b]");
  EXPECT_EQ(d.path(), drive + "/a/b/");
  d.openEntry("[..]");
  EXPECT_EQ(d.path(), drive + "/a/");
  d.openEntry("file.txt");  // not a folder entry: nothing happens
  EXPECT_EQ(d.path(), drive + "/a/");
  EXPECT_EQ(d.result(), drive + "/a");
  d.openEntry("[..]");
  // openEntry takes a text and not a list item, so "[..]" can be asked for even where the list
  // does not offer it.
  d.openEntry("[..]");  // no higher than the drive
  EXPECT_EQ(d.path(), drive + "/");
  d.openEntry("[a]");
  click(control<QPushButton>(&d, res::kIdOk));
  EXPECT_EQ(d.result(), drive + "/a");
}

TEST_F(FolderDialogTest, TheFileSystemsRootStaysASlash) {
  FolderDialog d(nullptr, {"/"});
  // Cutting the final '/' here would leave an empty string, so the root is the one path that keeps
  // it.
  EXPECT_EQ(d.result(), "/");
}

TEST_F(FolderDialogTest, ChooseAnswersOkAndNothingOnCancel) {
  ASSERT_TRUE(fs::makeDirs(file("x")));
  std::optional<QString> chosen;
  // choose() returns only when the dialog has closed, so the click has to come from the second
  // callback.
  answerModal([&] { chosen = FolderDialog::choose(nullptr); },
              [&](QWidget* w) { click(control<QPushButton>(w, res::kIdOk)); });
  EXPECT_EQ(chosen, QString("/"));
  answerModal([&] { chosen = FolderDialog::choose(nullptr); },
              [&](QWidget* w) { click(control<QPushButton>(w, res::kIdCancel)); });
  // The variable still held "/" from the first run, so Cancel must really have overwritten it with
  // nothing.
  EXPECT_FALSE(chosen.has_value());
}

}  // namespace
}  // namespace vok::pages
