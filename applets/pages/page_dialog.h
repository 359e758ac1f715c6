// A modal dialog made of one settings page: the page's template caption, the page, and the
// buttons OK (1) and "Annulla" (2). OK runs the page's checks and writes and closes only when
// they pass; "Annulla" closes without writing. The dialog is centred on its owner (on the
// screen when the owner is hidden or minimised).
//
// Thread: the Qt GUI thread.
#pragma once

#include <QDialog>
#include <QDialogButtonBox>

#include "applets/pages/page.h"

namespace vok::pages {

class PageDialog : public QDialog {
 public:
  // Takes the page as its child.
  PageDialog(SettingsPage* page, QWidget* owner);
  SettingsPage* page() const { return page_; }
  QDialogButtonBox* buttons() const { return buttons_; }
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  SettingsPage* page_;
  QDialogButtonBox* buttons_;
  QWidget* owner_;
};

// OK and "Annulla" (objectNames 1 and 2) wired to the dialog's accept and reject.
QDialogButtonBox* makeOkCancel(QDialog* dialog);

}  // namespace vok::pages
