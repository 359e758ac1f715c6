/*
 * Builds the applet's sheet as a list of captions beside a stack of pages and runs its OK. The row
 * in the list, the index in the stack and the index in pages_ are the same number, because one
 * loop fills the three. A page change starts in the list, whose signal moves the stack; OK walks
 * pages_ and closes only if no page refuses.
 */
#include "applets/pages/server_sheet.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "applets/pages/clients_page.h"
#include "applets/pages/controls_pages.h"
#include "applets/pages/io_page.h"
#include "applets/pages/log_page.h"
#include "applets/pages/page_dialog.h"
#include "applets/pages/ports_page.h"
#include "applets/pages/resources.h"
#include "applets/pages/start_page.h"
#include "applets/pages/version_page.h"

namespace vok::pages {

ServerSheet::ServerSheet(const PageServices& services, QWidget* parent) : QDialog(parent) {
  constexpr Program program = Program::ServerApplet;
  setObjectName(QString::number(res::kSheetServerApplet));
  setWindowTitle(programString(program, str::kAppletName));
  captions_ = new QListWidget(this);
  stack_ = new QStackedWidget(this);
  // This order is the order of the captions and the order in which OK writes. The pages are made
  // without a parent; adding them to the stack gives them one, which then deletes them.
  const std::pair<int, SettingsPage*> pages[] = {
      {str::kTabStart, new StartPage(res::kStartApplet, services)},
      {str::kTabEvents, new EventsPage(services)},
      {str::kTabPorts, new PortsPage(res::kPortsApplet, program, services)},
      {str::kTabIo, new IoPage(res::kIoApplet, program, services)},
      {str::kTabClients, new ClientsPage(res::kClientsApplet, program, services)},
      {str::kTabLog, new LogPage(res::kLogApplet, services)},
      {str::kTabVersion, new VersionPage(services)},
  };
  // The list gets a fixed width from its longest caption as drawn in its own font, plus a margin,
  // so translated or longer texts need no change here.
  int widest = 0;
  for (const auto& [caption, page] : pages) {
    const QString text = programString(program, caption);
    captions_->addItem(text);
    widest = std::max(widest, captions_->fontMetrics().horizontalAdvance(text));
    stack_->addWidget(page);
    pages_.push_back(page);
  }
  constexpr int kCaptionMargin = 32;
  captions_->setFixedWidth(widest + kCaptionMargin);
  captions_->setSpacing(4);
  connect(captions_, &QListWidget::currentRowChanged, stack_, &QStackedWidget::setCurrentIndex);
  // Adding items leaves no row current, so the first caption is chosen explicitly to match the
  // page the stack already shows.
  captions_->setCurrentRow(0);

  QDialogButtonBox* buttons = makeOkCancel(this);
  QPushButton* apply = buttons->addButton(txt::kApply, QDialogButtonBox::ApplyRole);
  apply->setObjectName(QString::number(res::kIdApply));
  apply->setEnabled(false);

  auto* sides = new QHBoxLayout;
  sides->addWidget(captions_);
  sides->addWidget(stack_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(sides, 1);
  layout->addWidget(buttons);
}

// Goes through the list rather than the stack, so the highlighted caption and the visible page
// cannot differ.
void ServerSheet::showPage(int index) { captions_->setCurrentRow(index); }

void ServerSheet::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Owned by the desktop: centred on the screen.
  centreOn(this, nullptr);
}

// Stops at the first page that refuses and brings it to the front. If page 2 refuses, pages 0 and
// 1 have already been applied and stay so, pages 3 to 6 are not asked, and the sheet stays open.
void ServerSheet::accept() {
  for (SettingsPage* page : pages_) {
    if (!page->apply()) {
      showPage(stack_->indexOf(page));
      return;
    }
  }
  QDialog::accept();
}

}  // namespace vok::pages
