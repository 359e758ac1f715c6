/*
 * Wraps a page in a dialog that owns it: showing the dialog shows the page, which loads it, and OK
 * goes through accept to the page's apply. Cancel goes to QDialog's own reject, so save is not
 * called. The centring follows the base show handler, which may place the dialog itself.
 */
#include "applets/pages/page_dialog.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "applets/pages/resources.h"

namespace vok::pages {

QDialogButtonBox* makeOkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* ok = buttons->addButton(txt::kOk, QDialogButtonBox::AcceptRole);
  ok->setObjectName(QString::number(res::kIdOk));
  ok->setDefault(true);
  buttons->addButton(txt::kCancel, QDialogButtonBox::RejectRole)
      ->setObjectName(QString::number(res::kIdCancel));
  // accept is virtual, so OK on a PageDialog runs its override with the page's checks.
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}

PageDialog::PageDialog(SettingsPage* page, QWidget* owner)
    : QDialog(owner), page_(page), owner_(owner) {
  setObjectName(QString::number(page->dialog()));
  setWindowTitle(dialogText(page->dialog(), res::kCaption));
  page->setParent(this);
  buttons_ = makeOkCancel(this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(page, 1);
  layout->addWidget(buttons_);
}

void PageDialog::accept() {
  if (!page_->apply()) return;
  QDialog::accept();
}

void PageDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  centreOn(this, owner_);
}

}  // namespace vok::pages
