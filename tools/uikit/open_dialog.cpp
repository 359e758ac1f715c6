#include "tools/uikit/open_dialog.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QTreeView>

#include "tools/uikit/string_table.h"

namespace vok::ui {

namespace {

// The dialog's own labels, by their place in the dialog.
inline constexpr StringEntry kLabels[] = {
    {QFileDialog::LookIn, "Cerca in:"},    {QFileDialog::FileName, "Nome file:"},
    {QFileDialog::FileType, "Tipo file:"}, {QFileDialog::Accept, "Apri"},
    {QFileDialog::Reject, "Annulla"},
};
static_assert(uniqueIds(kLabels));

// The headers of the file list, by column.
inline constexpr StringEntry kColumns[] = {
    {0, "Nome"}, {1, "Dimensione"}, {2, "Tipo"}, {3, "Ultima modifica"}};
static_assert(uniqueIds(kColumns));

// The file list as the dialog's model has it, with the column headers in Italian.
class ItalianHeaders : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
      for (const StringEntry& c : kColumns) {
        if (c.id == section) return qs(c.text);
      }
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
  }
};

}  // namespace

void prepareOpenDialog(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setProxyModel(new ItalianHeaders(&dialog));
  for (const StringEntry& label : kLabels)
    dialog.setLabelText(static_cast<QFileDialog::DialogLabel>(label.id), qs(label.text));
  // The detail list: the name takes the room left by the other columns, which fit their texts.
  if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView")); list != nullptr) {
    list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  }
}

}  // namespace vok::ui
