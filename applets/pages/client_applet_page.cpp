/*
 * Shows and stores the host and port the client uses to reach its server, and offers an about box.
 * load() fills the two fields from the configuration and save() writes them back, with text
 * converted between Qt strings and ANSI at that border. The about box is a separate modal dialog
 * that shares only the icon with the page and stores nothing.
 */
#include "applets/pages/client_applet_page.h"

#include <QGridLayout>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "applets/pages/page_dialog.h"
#include "applets/pages/pictures.h"
#include "applets/pages/resources.h"
#include "applets/pages/widgets.h"
#include "lib/settings/config.h"
#include "platform/registry.h"

namespace vok::pages {

namespace {
// One below the registry's text capacity, which makes 255 characters.
constexpr int kFieldMax = static_cast<int>(reg::kTextCapacity) - 1;
constexpr int kAboutWidth = 300;

QLabel* iconLabel(QWidget* parent) {
  auto* icon = new QLabel(parent);
  // Controls carry their resource number as object name, so they can be looked up by it.
  icon->setObjectName(QString::number(res::kIconClientApplet));
  icon->setPixmap(picture(res::kIconClientApplet));
  return icon;
}
}  // namespace

ClientAppletPage::ClientAppletPage(const PageServices& services, QWidget* parent)
    : SettingsPage(res::kDlgClientApplet, services, parent) {
  const int d = res::kDlgClientApplet;
  QGroupBox* group = makeGroup(d, res::kGroup1, this);
  host_ = makeEdit(res::kClientHost, group);
  port_ = makeEdit(res::kClientPort, group);
  for (QLineEdit* e : {host_, port_}) e->setMaxLength(kFieldMax);
  // The pattern also matches empty text, so the port can be cleared. It filters what the user
  // types; text set by load() does not pass through it.
  port_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), port_));
  about_ = makeButton(d, res::kClientAbout, this);
  auto* grid = new QGridLayout(group);
  grid->addWidget(iconLabel(group), 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(makeLabel(d, res::kClientHost, host_, group), 0, 1);
  grid->addWidget(host_, 0, 2);
  grid->addWidget(makeLabel(d, res::kClientPort, port_, group), 1, 1);
  grid->addWidget(port_, 1, 2);
  grid->setColumnStretch(2, 1);
  auto* aboutRow = new QHBoxLayout;
  aboutRow->addWidget(about_);
  aboutRow->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(group);
  layout->addLayout(aboutRow);
  // exec() blocks until the box is closed, so the box can live on the stack. Its owner is the
  // window around the page, not the page itself, so that it is centred on the whole dialog.
  connect(about_, &QPushButton::clicked, this, [this] {
    ClientAboutDialog about(window());
    about.exec();
  });
}

void ClientAppletPage::load() {
  host_->setText(fromAnsi(config::remoteHostNameForApplet()));
  port_->setText(fromAnsi(config::remotePortNumberForApplet()));
}

// Reports success whatever the two setters return, so OK closes the dialog even when the key is
// missing and nothing was stored.
bool ClientAppletPage::save() {
  (void)config::setRemoteHostName(toAnsi(host_->text()));
  (void)config::setRemotePortNumberText(toAnsi(port_->text()));
  return true;
}

ClientAboutDialog::ClientAboutDialog(QWidget* owner) : QDialog(owner), owner_(owner) {
  const int d = res::kDlgClientAbout;
  setObjectName(QString::number(d));
  setWindowTitle(dialogText(d, res::kCaption));
  QGroupBox* group = makeGroup(d, res::kGroup1, this);
  auto* grid = new QGridLayout(group);
  grid->addWidget(iconLabel(group), 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(makeStatic(d, res::kClientAboutProduct, group), 0, 1);
  grid->addWidget(makeStatic(d, res::kClientAboutRelease, group), 1, 1);
  grid->setColumnStretch(1, 1);
  auto* buttons = new QDialogButtonBox(this);
  auto* ok = buttons->addButton(txt::kOk, QDialogButtonBox::AcceptRole);
  ok->setObjectName(QString::number(res::kIdOk));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(buttons);
  setMinimumWidth(kAboutWidth);
}

// Centring waits until the box is shown, because its final size is not yet settled in the
// constructor.
void ClientAboutDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  centreOn(this, owner_);
}

}  // namespace vok::pages
