// The start-up report (233, "Stato di avvio"): the report's overall status explained from the
// message file, and (enlarged with "Più informazioni") the tree of the 15 component results in
// the tiles' order. While open it holds the peripherals' lock; "Riprova" asks the core to
// reconnect the failed components and shows the wait window until the core answers.
//
// Thread: the main thread.
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/app/ui_host.h"
#include "server/ui/components.h"
#include "server/ui/endpoint.h"

namespace vok::ui {

class WaitWindow;

class ReportDialog : public QDialog {
 public:
  ReportDialog(QWidget* owner, win::HWND core, std::vector<Tile> tiles,
               std::function<startup::ComponentReport()> readReport, std::string messageFile);
  ~ReportDialog() override;

  bool expanded() const { return tree_->isVisible(); }
  uint32_t lockId() const { return lockId_; }
  void refresh();

 protected:
  void done(int r) override;

 private:
  void toggleMore();
  void retry();
  win::LRESULT handle(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l);
  void releaseLock();

  win::HWND core_;
  std::vector<Tile> tiles_;
  std::function<startup::ComponentReport()> readReport_;
  std::string messageFile_;
  Endpoint endpoint_;
  jobs::ClientRecord record_;
  uint32_t lockId_ = 0;
  startup::ComponentReport report_;
  QTreeWidget* tree_;
  QGroupBox* group_;
  QPlainTextEdit* text_;
  QPushButton* more_;
  QPushButton* retry_;
  std::unique_ptr<WaitWindow> wait_;
};

}  // namespace vok::ui
