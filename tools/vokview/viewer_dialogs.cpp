/*
 * Builds the viewer's dialogs and turns what the user types or picks into block numbers. A
 * focus-out filter puts a default back over refused text, and the getters still map whatever text
 * they find to a number, so they don't depend on the filter having run. The block list carries its
 * number inside the row text: blockRowText writes it and select() parses it back. Child widgets
 * belong to their Qt parents, while the notice box is handed to its caller.
 */
#include "tools/vokview/viewer_dialogs.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/text.h"
#include "tools/uikit/open_dialog.h"
#include "tools/uikit/widgets.h"
#include "tools/vokview/resources.h"

namespace vok::view {

namespace {

using ui::idName;
using ui::qs;

constexpr std::string_view kAllMark = "*";
constexpr std::string_view kRangeDefault = "1";
// The list's column is as wide as the list's client area cut down to a multiple of this.
constexpr int kColumnMultiple = 3;
constexpr int kMinFilterBlock = 2;  // numbers below it are taken as block 1
constexpr QSize kBlockListSize(380, 320);

// Checks one edit as it loses the focus, so half-typed texts are left alone until then. The edit
// is also the filter's QObject parent, which frees the filter together with the edit it refers to.
class FocusOutReset : public QObject {
 public:
  FocusOutReset(QLineEdit& edit, std::function<bool(const QString&)> valid, QString reset)
      : QObject(&edit), edit_(edit), valid_(std::move(valid)), reset_(std::move(reset)) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &edit_ && event->type() == QEvent::FocusOut && !valid_(edit_.text()))
      edit_.setText(reset_);
    // False lets the edit go on to handle its own focus-out event after the reset.
    return false;
  }

 private:
  QLineEdit& edit_;
  std::function<bool(const QString&)> valid_;
  QString reset_;
};

// toStdString gives UTF-8, so a character outside ASCII becomes bytes that the digit parsers
// refuse; digits of other scripts are not taken as numbers.
std::string ascii(const QString& s) { return s.toStdString(); }

bool isUnsignedNumber(const QString& s) { return unsignedNumber(ascii(s)).has_value(); }

QLineEdit* numberedEdit(int id, std::string_view initial, QWidget* parent) {
  auto* edit = new QLineEdit(qs(initial), parent);
  edit->setObjectName(idName(id));
  return edit;
}

// Leaves connecting the signals to the caller, because the block list must check its selection
// before it accepts.
QDialogButtonBox* okCancel(QDialog& dialog, std::string_view okText) {
  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* ok = buttons->addButton(qs(okText), QDialogButtonBox::AcceptRole);
  ok->setDefault(true);
  buttons->addButton(qs(text(S::ButtonCancel)), QDialogButtonBox::RejectRole);
  return buttons;
}

// Turns 0, which leadingNumber also gives for an empty text, into 1; 2 and above pass unchanged.
uint32_t atLeastOne(uint32_t n) { return n < static_cast<uint32_t>(kMinFilterBlock) ? 1 : n; }

// fromStdString expects UTF-8, so the log's CP1252 bytes are converted first: E0 (à) becomes C3
// A0.
QString fromAnsi(const std::string& cp1252) {
  return QString::fromStdString(text::cp1252ToUtf8(cp1252));
}

}  // namespace

void resetOnFocusOut(QLineEdit& edit, std::function<bool(const QString&)> valid,
                     const QString& reset) {
  edit.installEventFilter(new FocusOutReset(edit, std::move(valid), reset));
}

// --- Dialog 132.

FilterDialog::FilterDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(idName(kDlgFilter));
  setWindowTitle(qs(text(S::FilterCaption)));
  auto* group = new QGroupBox(qs(text(S::FilterGroup)), this);
  first_ = numberedEdit(kEditFirst, kRangeDefault, group);
  // The pattern also matches an empty text, so the field can be left empty; first() then reads 0
  // and answers 1.
  first_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), first_));
  last_ = numberedEdit(kEditLast, kAllMark, group);
  // A digits-only validator would shut out "*", so this edit is checked on leaving it: "12a" goes
  // back to "*".
  resetOnFocusOut(
      *last_, [](const QString& s) { return isUnsignedNumber(s) || s == qs(kAllMark); },
      qs(kAllMark));
  auto* form = new QFormLayout(group);
  form->addRow(qs(text(S::FilterFirst)), first_);
  form->addRow(qs(text(S::FilterLast)), last_);
  QDialogButtonBox* buttons = okCancel(*this, text(S::ButtonOk));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons);
  // Comes after the layouts are filled, since sizeHint is computed from them, and before centring,
  // which needs the final size.
  setFixedSize(sizeHint());
  ui::centerOn(*this, parent);
}

uint32_t FilterDialog::first() const { return atLeastOne(leadingNumber(ascii(first_->text()))); }

uint32_t FilterDialog::last() const {
  const QString t = last_->text();
  // Only the first character counts, so "*5" also means all blocks.
  if (t.startsWith(qs(kAllMark))) return kAllBlocks;
  return atLeastOne(leadingNumber(ascii(t)));
}

// --- Dialog 141.

QString blockRowText(const BlockRow& row) {
  // The two-argument arg() fills both places in one pass, so a "%2" inside the log's own text is
  // not taken for a place. A damaged start line gives "Blocco , del ", which reads back as 0.
  return qs(text(S::ListRow)).arg(fromAnsi(row.number), fromAnsi(row.started));
}

BlockListDialog::BlockListDialog(QWidget* parent, const std::vector<BlockRow>& rows)
    : QDialog(parent) {
  setObjectName(idName(kDlgBlockList));
  setWindowTitle(qs(text(S::ListCaption)));
  list_ = new QTreeWidget(this);
  list_->setObjectName(idName(kBlockListView));
  list_->setColumnCount(1);
  list_->setHeaderLabels({qs(text(S::ListColumn))});
  // With stretching on, the header would size the last column itself and override the width set in
  // fitColumn.
  list_->header()->setStretchLastSection(false);
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setIconSize(QSize(kBlockRowIconSide, kBlockRowIconSide));
  const QIcon icon(ui::picture(kBlockRowIcon));
  for (const BlockRow& row : rows) {
    // Passing the list as parent both appends the row and gives the list ownership of it.
    auto* item = new QTreeWidgetItem(list_, {blockRowText(row)});
    item->setIcon(0, icon);
  }
  QDialogButtonBox* buttons = okCancel(*this, text(S::ListSelect));
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { select(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  layout->addWidget(buttons);
  resize(kBlockListSize);
  ui::centerOn(*this, parent);
}

void BlockListDialog::select() {
  QTreeWidgetItem* item = list_->currentItem();
  // A current item need not be selected: deselecting a row with Ctrl and a click leaves it
  // current.
  if (item == nullptr || !item->isSelected()) return;  // no row selected: the dialog stays
  // Stored before accept(), so chosenBlock() is already set when the dialog closes.
  chosen_ = blockNumberOfRow(item->text(0).toStdString());
  accept();
}

void BlockListDialog::fitColumn() {
  const int width = list_->viewport()->width();
  // A viewport 376 wide gives 376 - 1 = 375. Rounding down keeps the column within the viewport,
  // so it does not call for a horizontal scroll bar.
  list_->setColumnWidth(0, width - width % kColumnMultiple);
}

void BlockListDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  fitColumn();
}

void BlockListDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  fitColumn();
}

// --- Dialog 133.

std::unique_ptr<QMessageBox> makeNoticeBox(QWidget* parent) {
  // The box has both a Qt parent and a unique_ptr, so the pointer must be released before the
  // parent is destroyed; otherwise both would delete it.
  auto box = std::make_unique<QMessageBox>(parent);
  box->setObjectName(idName(kDlgNotice));
  box->setWindowTitle(qs(text(S::NoticeCaption)));
  box->setIconPixmap(ui::picture(kNoticeIcon));
  box->setText(qs(text(S::NoticeText)) + QLatin1Char('\n') + qs(text(S::NoticeThanks)));
  box->setDefaultButton(box->addButton(qs(text(S::ButtonOk)), QMessageBox::AcceptRole));
  return box;
}

// --- Dialog 103.

AboutDialog::AboutDialog(QWidget* parent)
    : ui::AboutBox(parent, ui::picture(kIconLarge),
                   {qs(text(S::AboutCaption)),
                    qs(text(S::AboutGroup)),
                    {qs(text(S::AboutText)), qs(text(S::AboutRelease))},
                    qs(text(S::ButtonOk))}) {
  setObjectName(idName(kDlgAbout));
}

// --- The open dialogs.

OpenLogDialog::OpenLogDialog(QWidget* parent, bool withRange)
    : QFileDialog(parent, qs(text(S::FileDialogTitle))) {
  ui::prepareOpenDialog(*this);  // Qt's own dialog: the range fields can be added to it
  setNameFilters({qs(text(S::FileFilterLog)), qs(text(S::FileFilterText))});
  selectNameFilter(qs(text(S::FileFilterLog)));
  // Without the range both edit pointers stay null, which choice() and rangeEdit() pass on as the
  // default range and a null edit.
  if (!withRange) return;
  auto* group = new QGroupBox(qs(text(S::OpenRangeGroup)), this);
  group->setObjectName(idName(kDlgOpenRange));
  first_ = numberedEdit(kEditFirst, kRangeDefault, group);
  last_ = numberedEdit(kEditLast, kRangeDefault, group);
  auto* row = new QHBoxLayout(group);
  for (auto [label, edit] :
       {std::pair{text(S::OpenRangeFirst), first_}, std::pair{text(S::OpenRangeLast), last_}}) {
    // Unlike dialog 132, "*" is refused here in both fields and turns back into "1".
    resetOnFocusOut(*edit, isUnsignedNumber, qs(kRangeDefault));
    row->addWidget(new QLabel(qs(label), group));
    row->addWidget(edit);
  }
  row->addStretch(1);
  // Adds the group as a new bottom row across all columns. Should the layout not be a grid, the
  // fields still exist and choice() reads their texts.
  if (auto* grid = qobject_cast<QGridLayout*>(layout()); grid != nullptr) {
    grid->addWidget(group, grid->rowCount(), 0, 1, grid->columnCount());
  }
}

QLineEdit* OpenLogDialog::rangeEdit(int id) const {
  if (id == kEditFirst) return first_;
  if (id == kEditLast) return last_;
  return nullptr;
}

std::optional<OpenChoice> OpenLogDialog::choice() const {
  const QStringList files = selectedFiles();
  if (files.isEmpty()) return std::nullopt;
  OpenChoice c;
  // encodeName gives the name in the file system's own encoding, the form fopen takes.
  c.path = QFile::encodeName(files.front()).toStdString();
  // The whole text must be digits here: "12a" gives 1, where dialog 132 would read 12 from its
  // last field, and "0" stays 0.
  if (first_ != nullptr) c.first = unsignedNumber(ascii(first_->text())).value_or(1);
  if (last_ != nullptr) c.last = unsignedNumber(ascii(last_->text())).value_or(1);
  return c;
}

std::optional<OpenChoice> chooseLogFile(QWidget* parent, bool withRange) {
  OpenLogDialog dialog(parent, withRange);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.choice();
}

}  // namespace vok::view
