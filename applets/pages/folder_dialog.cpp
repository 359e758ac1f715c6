/*
 * Lets the user pick a folder by browsing from a list of root folders, and supplies such a list
 * from the mount table. path_ is the current folder and always ends in a slash. openEntry() and
 * chooseDrive() work out the next path and pass it to enter(), which stores it and rebuilds the
 * label and the list. enter() reads the selected drive to know where going up stops, so the combo
 * has to be set first. choose() runs the dialog and hands back the path without its final slash.
 */
#include "applets/pages/folder_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QVBoxLayout>
#include <fstream>
#include <set>
#include <sstream>

#include "applets/pages/page.h"
#include "applets/pages/pictures.h"
#include "applets/pages/resources.h"
#include "applets/pages/texts.h"
#include "applets/pages/widgets.h"

namespace vok::pages {

namespace {

constexpr int kDialog = res::kDlgFolder;
const QString kSeparator = QStringLiteral("/");

// The mount table writes a blank, a tab, a newline and a backslash as \040, \011, \012, \134.
std::string unescapeMountField(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // Three characters must follow the backslash; a shorter or non-octal tail is copied as it
    // stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      const std::string digits = field.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string::npos) {
        // "040" in base 8 is 32, a blank, so "/media/My\040Disk" becomes "/media/My Disk". The
        // digits are checked above, so stoi does not throw.
        out += static_cast<char>(std::stoi(digits, nullptr, 8));
        // Skips the digits; the loop's own step passes the backslash.
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// The file systems that need a block device: the lines of /proc/filesystems without "nodev".
std::set<std::string> blockFileSystems(const std::string& filesystemsFile) {
  std::set<std::string> types;
  std::ifstream in(filesystemsFile);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string first, second;
    // Extraction skips the leading tab, so a line without "nodev" yields the type itself as its
    // first word.
    fields >> first >> second;
    if (first == "nodev" || first.empty()) continue;
    types.insert(first);
  }
  return types;
}

QString withSlash(QString path) {
  if (!path.endsWith(kSeparator)) path += kSeparator;
  return path;
}

}  // namespace

// Returns "/" first, then the mount points of block file systems in sorted order. If either file
// cannot be read, "/" is the only root.
QStringList mountRoots(const std::string& mountsFile, const std::string& filesystemsFile) {
  const std::set<std::string> block = blockFileSystems(filesystemsFile);
  // A set, so a point mounted more than once is listed once.
  std::set<QString> points;
  std::ifstream in(mountsFile);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type)) continue;
    // "fuse.sshfs" is of the kind "fuse".
    const std::string kind = type.substr(0, type.find('.'));
    if (block.count(kind) == 0) continue;
    points.insert(QString::fromStdString(unescapeMountField(point)));
  }
  // Removed here because the list below starts with it, whether or not the table names it.
  points.erase(kSeparator);
  QStringList roots{kSeparator};
  for (const QString& p : points) roots << p;
  return roots;
}

FolderDialog::FolderDialog(QWidget* owner, const QStringList& roots)
    : QDialog(owner), owner_(owner) {
  setObjectName(QString::number(kDialog));
  setWindowTitle(dialogText(kDialog, res::kCaption));
  drives_ = makeCombo(res::kFolderDrive, this);
  drives_->addItems(roots);
  folders_ = new QListWidget(this);
  folders_->setObjectName(QString::number(res::kFolderList));
  folders_->setIconSize(QSize(16, 16));
  pathLabel_ = new QLabel(this);
  pathLabel_->setObjectName(QString::number(res::kFolderPath));
  pathLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  pathLabel_->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(txt::kOk, QDialogButtonBox::AcceptRole)->setObjectName("1");
  buttons->addButton(txt::kCancel, QDialogButtonBox::RejectRole)->setObjectName("2");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(makeLabel(kDialog, res::kFolderDrive, drives_, this));
  layout->addWidget(drives_);
  layout->addWidget(pathLabel_);
  layout->addWidget(makeLabel(kDialog, res::kFolderList, folders_, this));
  layout->addWidget(folders_, 1);
  layout->addWidget(buttons);
  resize(360, 380);

  connect(drives_, &QComboBox::activated, this, &FolderDialog::chooseDrive);
  // text() returns its own string, which matters because enter() clears the list and deletes the
  // item that was activated.
  connect(folders_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { openEntry(item->text()); });
  // "C:\" is where the dialog starts: here the file system's root.
  drives_->setCurrentIndex(0);
  // Selecting an index in code does not emit activated, so the first folder has to be entered
  // explicitly. With no roots it is "/".
  enter(drives_->count() > 0 ? withSlash(drives_->itemText(0)) : kSeparator);
}

QString FolderDialog::result() const {
  // The root keeps its slash, since removing it would leave nothing; "/home/" becomes "/home".
  if (path_ == kSeparator) return path_;
  QString out = path_;
  while (out.size() > 1 && out.endsWith(kSeparator)) out.chop(1);
  return out;
}

QString FolderDialog::driveRoot() const {
  return withSlash(drives_->currentIndex() >= 0 ? drives_->currentText() : kSeparator);
}

void FolderDialog::openEntry(const QString& entryText) {
  if (entryText == txt::kFolderUp) {
    QString up = path_;
    up.chop(1);  // the final '/'
    // From "/media/disk/a" this keeps "/media/disk/", the parent with its slash.
    up = up.left(up.lastIndexOf(kSeparator) + 1);
    // The parent is a prefix of the current path, so being shorter than the drive's root means it
    // lies above it.
    if (up.size() < driveRoot().size()) up = driveRoot();
    enter(up);
    return;
  }
  // Folder entries are shown as "[name]"; text in another form is ignored.
  if (entryText.size() < 2 || !entryText.startsWith('[') || !entryText.endsWith(']')) return;
  enter(path_ + entryText.mid(1, entryText.size() - 2) + kSeparator);
}

void FolderDialog::chooseDrive(int index) {
  if (index < 0 || index >= drives_->count()) return;
  // Needed when the call does not come from the combo, as enter() compares the path with the
  // selected drive.
  drives_->setCurrentIndex(index);
  enter(withSlash(drives_->itemText(index)));
}

void FolderDialog::enter(const QString& path) {
  path_ = path;
  pathLabel_->setText(path_);
  folders_->clear();
  // The entry for going up is left out at the drive's root.
  if (path_ != driveRoot()) {
    new QListWidgetItem(pictureIcon(res::kBitmapFolderUp), txt::kFolderUp, folders_);
  }
  // Hidden folders are left out, as the system's folder lists do.
  const QStringList names =
      QDir(path_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QString& name : names) {
    new QListWidgetItem(pictureIcon(res::kBitmapFolder), "[" + name + "]", folders_);
  }
}

void FolderDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  centreOn(this, owner_);
}

std::optional<QString> FolderDialog::choose(QWidget* owner) {
  FolderDialog dialog(owner);
  // Cancelling or closing the window gives no value, which the caller can tell from any chosen
  // path.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.result();
}

}  // namespace vok::pages
