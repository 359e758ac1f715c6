/*
 * Builds two settings pages that edit the retry count, the register type and a tree of flag check
 * boxes. The constructors only lay out widgets; load() fills them from the configuration and
 * save() writes them back. addFlagChild() records each check box it makes, with its flag, in the
 * page's flags_, and writeFlags() goes through that list, so what was never recorded is never
 * written. load() appends to the tree and to flags_ without clearing them, so it must run once per
 * page object.
 */
#include "applets/pages/controls_pages.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <iterator>
#include <limits>

#include "applets/pages/pictures.h"
#include "applets/pages/resources.h"
#include "lib/codes/control_slots.h"
#include "lib/settings/component_list.h"
#include "lib/settings/ecr_rules.h"
#include "platform/text.h"

namespace vok::pages {

namespace {

namespace s = config::setting;
using codes::Slot;

// The retries' edit: its range, and the rule applied when it loses the focus.
UpDownEdit* makeRetryEdit(int dialog, int editId, int upDownId, QWidget* parent, QBoxLayout* into) {
  auto* retry = new UpDownEdit(editId, upDownId, 0, config::limits::kNumRetryCmdMax, parent);
  // This rule handles typed text, which may lie outside the range given above: 7 becomes 0, while
  // 4 stays 4. save() runs the same rule through applyRule().
  retry->setFocusOutRule([](int n) {
    return static_cast<int>(config::limits::editedNumRetryCmd(static_cast<uint32_t>(n)));
  });
  retry->edit()->setMaximumWidth(60);
  auto* row = new QHBoxLayout;
  row->addWidget(makeLabel(dialog, editId, retry->edit(), parent));
  row->addWidget(retry);
  row->addStretch(1);
  into->addLayout(row);
  return retry;
}

QTreeWidget* makeTree(int id, QWidget* parent) {
  auto* tree = new QTreeWidget(parent);
  tree->setObjectName(QString::number(id));
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  tree->setRootIsDecorated(true);
  return tree;
}

// A child entry holding a flag: a check box showing the flag, or, for "DISABLE", its text alone.
// Only a child with a check box is written on OK.
QTreeWidgetItem* addFlagChild(QTreeWidgetItem* parent, const QString& text,
                              const config::FlagSetting& flag, std::vector<TreeFlag>& flags) {
  // The stored text is looked at before the on or off value, because "DISABLE" is a third state
  // that a check box cannot show.
  const std::string stored = config::readFlagText(flag);
  if (text::equalsNoCase(stored, txt::kDisabledFlag)) {
    auto* plain = new QTreeWidgetItem(parent, {txt::kDisabledFlag});
    // Qt items are user-checkable by default, so the flag is cleared. No check state is set
    // either, and without one Qt draws no box.
    plain->setFlags(plain->flags() & ~Qt::ItemIsUserCheckable);
    return plain;
  }
  auto* child = new QTreeWidgetItem(parent, {text});
  child->setFlags(child->flags() | Qt::ItemIsUserCheckable);
  child->setCheckState(0, config::read(flag) ? Qt::Checked : Qt::Unchecked);
  // The tree owns the child, so this pointer is good only while the item stays in the tree.
  flags.push_back({child, flag});
  return child;
}

// A device or component entry: a name, no check box.
QTreeWidgetItem* makeEntry(QTreeWidget* tree, const QString& name) {
  auto* entry = new QTreeWidgetItem(tree, {name});
  entry->setFlags(entry->flags() & ~Qt::ItemIsUserCheckable);
  return entry;
}

// Makes the tree tall enough for its rows (at most `most` of them; the rest scroll).
void fitRows(QTreeWidget* tree, int most = std::numeric_limits<int>::max()) {
  // The iterator visits entries and children alike: the events page's seven devices with one child
  // each count as 14 rows.
  int rows = 0;
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) ++rows;
  // An empty tree has no row 0 to measure, so the font height stands in for the negative hint.
  const int row = std::max(tree->sizeHintForRow(0), tree->fontMetrics().height());
  tree->setMinimumHeight(std::min(rows, most) * row + 2 * tree->frameWidth() + 4);
}

void writeFlags(const std::vector<TreeFlag>& flags) {
  // The boxes are read here, at the time of writing; toggling one before that changes nothing in
  // the configuration.
  for (const TreeFlag& f : flags) (void)config::write(f.flag, f.item->checkState(0) == Qt::Checked);
}

// --- The events page's seven devices.
struct DeviceEntry {
  // The text of the top-level entry; child below is the text beside its check box.
  const char* name;
  const char* child;
  config::FlagSetting flag;
};
// The table's order is the order of the entries in the tree. The two displays carry a flag for
// discarding the response, the other devices one for their events.
constexpr DeviceEntry kDevices[] = {
    {txt::kKeySwitch, txt::kEnableEvents, s::kKeyEvent},
    {txt::kPiggyBox, txt::kEnableEvents, s::kPiggyEvent},
    {txt::kCustomerDisplay, txt::kDiscardResponse, s::kDiscartDsyResponse},
    {txt::kOperatorDisplay, txt::kDiscardResponse, s::kDiscartDsoResponse},
    {txt::kBadgeReader, txt::kEnableEvents, s::kBadgeEvent},
    {txt::kBarcodeReader, txt::kEnableEvents, s::kBarCodeEvent},
    {txt::kKeyboard, txt::kEnableEvents, s::kKbdEvent},
};

// The applet's type list tested by prefix in this order; anything else is the last entry.
constexpr std::array<std::string_view, 6> kAppletTypeOrder = {"CORVO",   "CRF PJ",   "CRF EJ",
                                                              "CRF ZEF", "QRS 6400", "CRF 2710"};
constexpr std::string_view kAppletOtherType = "PRT_F";
// The fallback has to be an entry of the combo's list, or load() would find no index to select for
// an unknown type.
static_assert(config::limits::kEcrTypesApplet.back() == kAppletOtherType);

// --- The components dialog's second children.
struct ComponentFlag {
  // The slot whose number equals the component's number in the list file.
  Slot control;
  const char* child;
  config::FlagSetting flag;
};
// These are the same settings as in kDevices, so both pages edit the same stored values. One row
// per slot: componentFlagOf() stops at the first match.
constexpr ComponentFlag kComponentFlags[] = {
    {Slot::KeySwitch, txt::kEnableEvents, s::kKeyEvent},
    {Slot::CustomerDisplay, txt::kDiscardResponse, s::kDiscartDsyResponse},
    {Slot::OperatorDisplay, txt::kDiscardResponse, s::kDiscartDsoResponse},
    {Slot::Badge, txt::kEnableEvents, s::kBadgeEvent},
    {Slot::Piggy, txt::kEnableEvents, s::kPiggyEvent},
    {Slot::Barcode, txt::kEnableEvents, s::kBarCodeEvent},
    {Slot::Keyboard, txt::kEnableEvents, s::kKbdEvent},
};
// The component list names the listener last, after the controls; the tree shows neither the
// connection box (component 0) nor the listener.
constexpr int kFirstTreeComponent = 1;
// Taken off the end of the name list when load() works out the last component to show.
constexpr int kComponentsAfterTree = 1;
constexpr int kImagePlain = 1;
constexpr int kImageWithFlag = 2;
constexpr int kComponentRowsShown = 16;

// Returns the row for component n, or null when the component has just its use flag. The pointer
// leads into the constant table, so it stays valid.
const ComponentFlag* componentFlagOf(int n) {
  const auto it =
      std::find_if(std::begin(kComponentFlags), std::end(kComponentFlags),
                   [&](const ComponentFlag& f) { return codes::slotNumber(f.control) == n; });
  return it == std::end(kComponentFlags) ? nullptr : it;
}

}  // namespace

// The whole type must be a prefix of the stored text: "corvo 2" gives "CORVO", but "CRF" is
// shorter than every CRF type and falls through to "PRT_F". The returned view refers to a
// constant, not to the local upper.
std::string_view appletEcrTypeEntry(std::string_view ecrType) {
  const std::string upper = text::upperAscii(ecrType);
  for (std::string_view type : kAppletTypeOrder) {
    if (std::string_view(upper).starts_with(type)) return type;
  }
  return kAppletOtherType;
}

EventsPage::EventsPage(const PageServices& services, QWidget* parent)
    : SettingsPage(res::kDlgEvents, services, parent) {
  const int d = res::kDlgEvents;
  QGroupBox* group = makeGroup(d, res::kGroup1, this);
  auto* column = new QVBoxLayout(group);
  retry_ = makeRetryEdit(d, res::kEventsRetryEdit, res::kEventsRetryUpDown, group, column);
  tree_ = makeTree(res::kEventsTree, group);
  column->addWidget(makeLabel(d, res::kEventsTree, tree_, group));
  column->addWidget(tree_, 1);
  type_ = makeCombo(res::kEventsEcrType, group);
  // The list's order is what the user sees; it differs from the order in which prefixes are
  // tested.
  for (std::string_view type : config::limits::kEcrTypesApplet) {
    type_->addItem(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())));
  }
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(makeLabel(d, res::kEventsEcrType, type_, group));
  typeRow->addWidget(type_, 1);
  column->addLayout(typeRow);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
}

void EventsPage::load() {
  retry_->setValue(static_cast<int>(config::numRetryCmd()));
  for (const DeviceEntry& device : kDevices) {
    QTreeWidgetItem* entry = makeEntry(tree_, device.name);
    addFlagChild(entry, device.child, device.flag, flags_);
  }
  tree_->expandAll();
  // Called after the tree is filled, since the height comes from the rows present.
  fitRows(tree_);
  const std::string_view entry = appletEcrTypeEntry(config::ecrType());
  type_->setCurrentIndex(
      type_->findText(QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()))));
}

bool EventsPage::save() {
  // OK can arrive while the edit still holds unchecked text, so the rule has to run before value()
  // is read.
  retry_->applyRule();
  (void)config::setNumRetryCmd(static_cast<uint32_t>(retry_->value()));
  writeFlags(flags_);
  (void)config::setEcrType(toAnsi(type_->currentText()));
  return true;
}

ComponentsPage::ComponentsPage(const PageServices& services, QWidget* parent)
    : SettingsPage(res::kDlgComponents, services, parent) {
  const int d = res::kDlgComponents;
  auto* column = new QVBoxLayout(this);
  retry_ = makeRetryEdit(d, res::kComponentsRetryEdit, res::kComponentsRetryUpDown, this, column);
  type_ = makeCombo(res::kComponentsEcrType, this);
  for (std::string_view type : config::limits::kEcrTypesDialog) {
    type_->addItem(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())));
  }
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(makeLabel(d, res::kComponentsEcrType, type_, this));
  typeRow->addWidget(type_, 1);
  column->addLayout(typeRow);
  tree_ = makeTree(res::kComponentsTree, this);
  tree_->setIconSize(QSize(16, 16));
  column->addWidget(makeLabel(d, res::kComponentsTree, tree_, this));
  column->addWidget(tree_, 1);
  // activated fires for a user's choice and not for setCurrentIndex(), so the selection made in
  // load() leaves the key switch's boxes alone.
  connect(type_, &QComboBox::activated, this, [this] { typeChosen(); });
}

void ComponentsPage::load() {
  retry_->setValue(static_cast<int>(config::numRetryCmd()));
  // Remembered so that typeChosen() can tell a new choice from the same entry picked again.
  shownType_ = config::ecrTypeIndex();
  type_->setCurrentIndex(shownType_);
  const std::vector<std::string> names = config::componentNames(config::listIni());
  // With 17 names the last shown is 15, which drops the listener, number 16. The cast to int comes
  // before the subtraction, so an empty list gives -2 and the loop does not run.
  const int last =
      std::min(static_cast<int>(names.size()) - 1 - kComponentsAfterTree, codes::kSlotCount - 1);
  for (int n = kFirstTreeComponent; n <= last; ++n) {
    const ComponentFlag* second = componentFlagOf(n);
    QTreeWidgetItem* entry = makeEntry(tree_, fromAnsi(names[static_cast<size_t>(n)]));
    entry->setIcon(
        0, pictureIcon(res::kBitmapComponent, second != nullptr ? kImageWithFlag : kImagePlain));
    // typeChosen() finds the key switch by this number, not by the name, which comes from the list
    // file.
    entry->setData(0, Qt::UserRole, n);
    addFlagChild(entry, txt::kUseControl, s::useCtrl(n), flags_);
    if (second != nullptr) addFlagChild(entry, second->child, second->flag, flags_);
  }
  tree_->expandAll();
  fitRows(tree_, kComponentRowsShown);
}

void ComponentsPage::typeChosen() {
  // activated also fires when the current entry is chosen again; that must not clear the boxes.
  if (type_->currentIndex() == shownType_) return;
  shownType_ = type_->currentIndex();
  // Only recorded check boxes are visited, so a "DISABLE" child is not given a check state.
  // Returning to the former type does not restore the boxes.
  for (const TreeFlag& f : flags_) {
    const QTreeWidgetItem* entry = f.item->parent();
    if (entry->data(0, Qt::UserRole).toInt() == codes::slotNumber(Slot::KeySwitch)) {
      f.item->setCheckState(0, Qt::Unchecked);
    }
  }
}

bool ComponentsPage::save() {
  // Same order as on the events page: rule first, then the value.
  retry_->applyRule();
  (void)config::setNumRetryCmd(static_cast<uint32_t>(retry_->value()));
  (void)config::setEcrType(toAnsi(type_->currentText()));
  writeFlags(flags_);
  return true;
}

}  // namespace vok::pages
