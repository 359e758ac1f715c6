/*
 * Builds the page from two stacked groups, one with the icon and product texts, the other with the
 * button. The button's enabled state is only a snapshot: load() and showEvent() take it from
 * serverRunning(), while showServer() takes it afresh from its own window lookup before posting
 * anything.
 */
#include "applets/pages/version_page.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "applets/pages/io_page.h"
#include "applets/pages/pictures.h"
#include "applets/pages/resources.h"
#include "applets/pages/widgets.h"
#include "lib/wire/messages.h"
#include "platform/window.h"

namespace vok::pages {

VersionPage::VersionPage(const PageServices& services, QWidget* parent)
    : SettingsPage(res::kDlgVersion, services, parent) {
  const int d = res::kDlgVersion;
  QGroupBox* about = makeGroup(d, res::kGroup1, this);
  auto* icon = new QLabel(about);
  icon->setObjectName(QString::number(res::kIconAbout));
  icon->setPixmap(picture(res::kIconAbout));
  auto* grid = new QGridLayout(about);
  grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(makeStatic(d, res::kVersionProduct, about), 0, 1);
  grid->addWidget(makeStatic(d, res::kVersionRelease, about), 1, 1);
  grid->setColumnStretch(1, 1);

  QGroupBox* server = makeGroup(d, res::kGroup2, this);
  show_ = makeButton(d, res::kVersionShow, server);
  auto* row = new QHBoxLayout(server);
  row->addWidget(show_);
  row->addStretch(1);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(about);
  layout->addWidget(server);
  layout->addStretch(1);
  connect(show_, &QPushButton::clicked, this, [this] { showServer(); });
}

void VersionPage::load() { show_->setEnabled(serverRunning()); }

void VersionPage::showEvent(QShowEvent* event) {
  SettingsPage::showEvent(event);
  // Nothing here watches the server while the page stays visible, so a change shows only at the
  // next load, show or click.
  show_->setEnabled(serverRunning());
}

void VersionPage::showServer() {
  const win::HWND main = win::FindWindow(core::kMainWindowClass, nullptr);
  // The window may have gone since the last look; the click then disables the button and posts
  // nothing.
  show_->setEnabled(main != 0);
  // Posting returns without waiting for the server to handle the command.
  if (main != 0) (void)win::PostMessage(main, win::WM_COMMAND, core::kShowMainWindowCommand, 0);
}

}  // namespace vok::pages
