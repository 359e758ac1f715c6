// The folder selection dialog (183, "Selezione della cartella"): a combo of the drives (here
// the mount points of local disks: "/" and every mounted file system that lives on a block
// device, so no network or memory file system), the subfolders of the current path in a list
// ("[..]" to go up, "[name]" to go down, by double-click), and the current path. OK answers the
// current path without its final '/' ("/" itself stays "/"); Cancel answers nothing.
//
// Thread: the Qt GUI thread.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QStringList>
#include <optional>
#include <string>

namespace vok::pages {

// The mount points offered as drives, "/" first and the others sorted: from a mount table in
// the form of /proc/self/mounts, keeping the file systems that /proc/filesystems does not mark
// "nodev".
QStringList mountRoots(const std::string& mountsFile = "/proc/self/mounts",
                       const std::string& filesystemsFile = "/proc/filesystems");

class FolderDialog : public QDialog {
 public:
  explicit FolderDialog(QWidget* owner, const QStringList& roots = mountRoots());

  // The current path, with its final '/'.
  QString path() const { return path_; }
  // What OK answers: the current path without its final '/'.
  QString result() const;
  // As a double-click on the list entry with that text.
  void openEntry(const QString& entryText);
  // As choosing that entry of the drive combo.
  void chooseDrive(int index);

  QComboBox* drives() const { return drives_; }
  QListWidget* folders() const { return folders_; }
  QLabel* pathLabel() const { return pathLabel_; }

  // Shows the dialog modally; the chosen folder, or none when cancelled.
  static std::optional<QString> choose(QWidget* owner);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void enter(const QString& path);
  QString driveRoot() const;

  QComboBox* drives_;
  QListWidget* folders_;
  QLabel* pathLabel_;
  QString path_;
  QWidget* owner_;
};

}  // namespace vok::pages
