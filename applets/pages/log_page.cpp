/*
 * Edits the log file and log archive settings, with two check boxes that each switch their own
 * group of controls. Loading copies the stored settings into the widgets and then sets which of
 * them are enabled; toggling a box updates that again. The browse buttons only fill in the edits,
 * and nothing is stored until save. With the archive box off, save leaves the stored archive
 * folder and numbers as they are.
 */
#include "applets/pages/log_page.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "lib/settings/config.h"

namespace vok::pages {

namespace {
namespace lim = config::limits;
// The sliders' page sizes and tick spacing.
constexpr int kSizePage = 50;
constexpr int kSizeTick = 250;
constexpr int kCountPage = 5;
constexpr int kCountTick = 5;
constexpr int kPathWidth = 320;
}  // namespace

LogPage::LogPage(const res::LogIds& ids, const PageServices& services, QWidget* parent)
    : SettingsPage(ids.dialog, services, parent) {
  const int d = ids.dialog;
  QGroupBox* group = makeGroup(d, res::kGroup1, this);
  useLog_ = makeCheckBox(d, ids.useLog, group);
  file_ = makeEdit(ids.file, group);
  fileBrowse_ = makeButton(d, ids.fileBrowse, group);
  archive_ = makeCheckBox(d, ids.archive, group);
  folder_ = makeEdit(ids.folder, group);
  folderBrowse_ = makeButton(d, ids.folderBrowse, group);
  for (QPushButton* b : {fileBrowse_, folderBrowse_}) b->setMaximumWidth(32);
  for (QLineEdit* e : {file_, folder_}) e->setMinimumWidth(kPathWidth);
  // The slider works in int, so the limits are cast here and the value is cast back to uint32_t in
  // save. The function turns the current value into the text shown beside it.
  size_ = new LabelledSlider(
      ids.size, ids.sizeLabel, static_cast<int>(lim::kLogSizeKbMin),
      static_cast<int>(lim::kLogSizeKbMax), kSizePage, kSizeTick,
      [](int v) { return QString::asprintf(txt::kSizeFormat, v); }, group);
  count_ = new LabelledSlider(
      ids.count, ids.countLabel, static_cast<int>(lim::kNumberArchiveMin),
      static_cast<int>(lim::kNumberArchiveMax), kCountPage, kCountTick,
      [](int v) { return QString::asprintf(txt::kFilesFormat, v); }, group);

  auto* grid = new QGridLayout(group);
  // Only the last widget of a line advances row, so a label, its edit and its button share one.
  // The log box gets row 0, the file 1, the archive box 2, the folder 3, the size 4 and the count
  // 5.
  int row = 0;
  grid->addWidget(useLog_, row++, 0, 1, 3);
  grid->addWidget(makeLabel(d, ids.file, file_, group), row, 0);
  grid->addWidget(file_, row, 1);
  grid->addWidget(fileBrowse_, row++, 2);
  grid->addWidget(archive_, row++, 0, 1, 3);
  grid->addWidget(makeLabel(d, ids.folder, folder_, group), row, 0);
  grid->addWidget(folder_, row, 1);
  grid->addWidget(folderBrowse_, row++, 2);
  // The label belongs to the slider inside, while the grid places the whole LabelledSlider.
  grid->addWidget(makeLabel(d, ids.size, size_->slider(), group), row, 0);
  grid->addWidget(size_, row++, 1, 1, 2);
  grid->addWidget(makeLabel(d, ids.count, count_->slider(), group), row, 0);
  grid->addWidget(count_, row++, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addStretch(1);

  connect(useLog_, &QCheckBox::toggled, this, [this] { enableControls(); });
  connect(archive_, &QCheckBox::toggled, this, [this] { enableControls(); });
  connect(fileBrowse_, &QPushButton::clicked, this, [this] {
    // The dialog is given the current text of the edit; on Cancel there is no value and the text
    // stays.
    if (const std::optional<QString> file = this->services().chooseLogFile(this, file_->text())) {
      file_->setText(*file);
    }
  });
  connect(folderBrowse_, &QPushButton::clicked, this, [this] {
    if (const std::optional<QString> folder = this->services().chooseFolder(this)) {
      folder_->setText(*folder);
    }
  });
}

void LogPage::load() {
  useLog_->setChecked(config::useLogForEditor());
  file_->setText(fromAnsi(config::fileLog()));
  archive_->setChecked(config::archive());
  folder_->setText(fromAnsi(config::folderArchive()));
  size_->setValue(static_cast<int>(config::logSizeKb()));
  count_->setValue(static_cast<int>(config::numberArchive()));
  // toggled comes only when a box changes. A new box is unchecked, so a setting that is off sends
  // no signal, and without this call its controls would stay enabled.
  enableControls();
}

// The two groups do not depend on each other: the archive controls can be enabled while the log is
// off. A disabled control keeps its content, so checking the box again brings it back.
void LogPage::enableControls() {
  // A braced list needs a single element type, hence the casts to QWidget*.
  for (QWidget* w : {static_cast<QWidget*>(file_), static_cast<QWidget*>(fileBrowse_)}) {
    w->setEnabled(useLog_->isChecked());
  }
  for (QWidget* w : {static_cast<QWidget*>(folder_), static_cast<QWidget*>(folderBrowse_),
                     static_cast<QWidget*>(size_), static_cast<QWidget*>(count_)}) {
    w->setEnabled(archive_->isChecked());
  }
}

// The file name is stored even when the log box is off, so it is still there when the log is
// switched on again.
bool LogPage::save() {
  (void)config::setFileLog(toAnsi(file_->text()));
  (void)config::setUseLog(useLog_->isChecked());
  // Returning here drops edits made to the folder or the sliders before the box was unchecked; the
  // next load shows the stored values again.
  if (!archive_->isChecked()) {
    (void)config::setArchive(false);
    return true;
  }
  (void)config::setArchive(true);
  (void)config::setFolderArchive(toAnsi(folder_->text()));
  (void)config::setLogSizeKb(static_cast<uint32_t>(size_->value()));
  (void)config::setNumberArchive(static_cast<uint32_t>(count_->value()));
  return true;
}

}  // namespace vok::pages
