// The log viewer's dialogs: the filter dialog 132, the block list 141, the notice 133, the
// About dialog 103 and the open dialogs (with the range fields of 134 for the filtered open).
// Each dialog is centred on the main window; its controls are named by their numbers.
//
// Thread: the GUI thread.
#pragma once

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/uikit/about_box.h"
#include "tools/vokview/log_blocks.h"

class QLineEdit;
class QTreeWidget;

namespace vok::view {

// Resets an edit's text when it loses the focus holding a text that valid() refuses.
void resetOnFocusOut(QLineEdit& edit, std::function<bool(const QString&)> valid,
                     const QString& reset);

// Dialog 132: the range of blocks to filter the current file by.
class FilterDialog : public QDialog {
 public:
  explicit FilterDialog(QWidget* parent);
  // Edit 1000's number, 1 below 2.
  uint32_t first() const;
  // 999 when edit 1001 begins with "*", else its number, 1 below 2.
  uint32_t last() const;

  static constexpr uint32_t kAllBlocks = 999;

 private:
  QLineEdit* first_;
  QLineEdit* last_;
};

// Dialog 141: the blocks of the current file, one row each; the block of the selected row.
class BlockListDialog : public QDialog {
 public:
  BlockListDialog(QWidget* parent, const std::vector<BlockRow>& rows);
  // Set by "Seleziona" with a selected row.
  std::optional<uint32_t> chosenBlock() const { return chosen_; }
  QTreeWidget* list() const { return list_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void select();
  void fitColumn();

  QTreeWidget* list_;
  std::optional<uint32_t> chosen_;
};

// The row text of a block, "Blocco 12, del  05-03-2024 10:20.30".
QString blockRowText(const BlockRow& row);

// Dialog 133: the file passes 64 KB.
std::unique_ptr<QMessageBox> makeNoticeBox(QWidget* parent);

// Dialog 103.
class AboutDialog : public ui::AboutBox {
 public:
  explicit AboutDialog(QWidget* parent);
};

// What an open dialog gave: the file, and for the filtered open the range.
struct OpenChoice {
  std::string path;
  uint32_t first = 1;
  uint32_t last = 1;
};

// The open dialog "File di log"; with the range fields of 134 for the filtered open.
class OpenLogDialog : public QFileDialog {
 public:
  OpenLogDialog(QWidget* parent, bool withRange);
  // After accept: the chosen file and, with the range fields, their numbers (1 when not one).
  std::optional<OpenChoice> choice() const;
  QLineEdit* rangeEdit(int id) const;

 private:
  QLineEdit* first_ = nullptr;
  QLineEdit* last_ = nullptr;
};

// Shows the open dialog and waits for it; nothing when the user cancels.
std::optional<OpenChoice> chooseLogFile(QWidget* parent, bool withRange);

}  // namespace vok::view
