/*
 * Builds two settings pages that the server applet and the server share, with the program given at
 * construction deciding the dialog number, the texts and which values OK writes. The constructors
 * only create and connect controls; load() fills these from the configuration and save() writes
 * them back. The first page opens the second in a modal dialog of its own, so the two are saved
 * independently. Time-outs cross between the configuration's milliseconds and the sliders' seconds
 * in two small helpers.
 */
#include "applets/pages/clients_page.h"

#include <QGridLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "applets/pages/page_dialog.h"
#include "lib/settings/allowed_clients.h"
#include "lib/settings/config.h"

namespace vok::pages {

namespace {

namespace lim = config::limits;
constexpr int kSecondsPerMinute = 60;
// The sliders' page sizes and tick spacing.
constexpr int kRequestPage = 10;
constexpr int kRequestTick = 30;
constexpr int kSessionPage = 1;
constexpr int kSessionTick = 5;

// Whole seconds only: a stored 90500 shows as 90, and OK then writes 90000.
int seconds(uint32_t ms) { return static_cast<int>(ms / lim::kMsPerSecond); }
uint32_t ms(int seconds) { return static_cast<uint32_t>(seconds) * lim::kMsPerSecond; }

}  // namespace

// The part after the comma is seconds, not a decimal fraction: 90 gives 1 and 30. The casts to
// long must match the conversions in the format, since asprintf does not check them.
QString minutesLabel(int secs) {
  return QString::asprintf(txt::kMinutesFormat,
                           static_cast<long>(std::max(secs / kSecondsPerMinute, 0)),
                           static_cast<long>(secs % kSecondsPerMinute));
}

int clientManagementDialogOf(Program program) {
  return program == Program::Server ? res::kDlgClientManagementServer
                                    : res::kDlgClientManagementApplet;
}

ClientsPage::ClientsPage(const res::ClientsIds& ids, Program program, const PageServices& services,
                         QWidget* parent)
    : SettingsPage(ids.dialog, services, parent), program_(program) {
  const int d = ids.dialog;
  QGroupBox* group = makeGroup(d, res::kGroup1, this);
  local_ = makeCheckBox(d, ids.local, group);
  network_ = makeCheckBox(d, ids.network, group);
  address_ = makeEdit(ids.address, group);
  makeReadOnly(address_);
  port_ = makeEdit(ids.port, group);
  // A UDP port: 0 to 65535, nothing above.
  port_->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral(
          "6553[0-5]|655[0-2][0-9]|65[0-4][0-9]{2}|6[0-4][0-9]{3}|[1-5][0-9]{4}|[0-9]{0,4}")),
      port_));
  allowed_ = makeEdit(ids.allowed, group);
  advanced_ = makeButton(d, ids.advanced, group);
  auto* grid = new QGridLayout(group);
  grid->addWidget(local_, 0, 0, 1, 3);
  grid->addWidget(network_, 1, 0, 1, 3);
  grid->addWidget(makeLabel(d, ids.address, address_, group), 2, 0);
  grid->addWidget(address_, 2, 1);
  grid->addWidget(makeLabel(d, ids.port, port_, group), 3, 0);
  grid->addWidget(port_, 3, 1);
  grid->addWidget(makeLabel(d, ids.allowed, allowed_, group), 4, 0, 1, 3);
  grid->addWidget(allowed_, 5, 0, 1, 3);
  grid->addWidget(advanced_, 6, 2);
  // The middle column takes the spare width, so the address and port edits grow while their labels
  // keep their size.
  grid->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addStretch(1);

  // The box has already flipped when clicked arrives, so it is set back. setChecked() does not
  // emit clicked, so this does not call itself.
  connect(local_, &QCheckBox::clicked, this, [this] { local_->setChecked(true); });
  // Uses clicked, not toggled, so that the setChecked() in load() cannot reach networkClicked()
  // and write Network just by opening the page.
  connect(network_, &QCheckBox::clicked, this, [this](bool on) { networkClicked(on); });
  connect(advanced_, &QPushButton::clicked, this, [this] { openAdvanced(); });
}

void ClientsPage::load() {
  local_->setChecked(true);
  // A stored value other than 1 counts as off.
  const bool network = config::network() == 1;
  network_->setChecked(network);
  port_->setText(QString::number(config::portNumber()));
  port_->setEnabled(network);
  // save() compares the edit with this copy, so a text changed and then typed back counts as
  // unchanged.
  allowedLoaded_ = fromAnsi(config::allowedClientsText().text);
  allowed_->setText(allowedLoaded_);
  const QString server = fromAnsi(config::serverName());
  if (server.isEmpty()) return;
  // The resolver answers later; the page shows the address when it does.
  QHostInfo::lookupHost(server, this, [this](const QHostInfo& info) {
    // With the page as context, this runs in the page's thread and is dropped if the page is
    // destroyed first. A failed lookup has an empty list, and one with IPv6 addresses alone finds
    // no match; both leave the edit as it was.
    for (const QHostAddress& a : info.addresses()) {
      if (a.protocol() == QAbstractSocket::IPv4Protocol) {
        address_->setText(a.toString());
        return;
      }
    }
  });
}

void ClientsPage::networkClicked(bool on) {
  port_->setEnabled(on);
  // This write happens outside save(), so Cancel does not take it back.
  if (program_ == Program::ServerApplet) (void)config::setNetwork(on ? 1u : 0u);
}

void ClientsPage::openAdvanced() {
  PageDialog dialog(new ClientManagementPage(program_, services()), this);
  dialog.exec();
}

bool ClientsPage::allowedEntries(std::vector<std::string>* entries) {
  *entries = config::listWords(toAnsi(allowed_->text()));
  // Stops at the first bad entry in typed order. An empty list passes, and save() then stores a
  // list without entries.
  for (const std::string& entry : *entries) {
    if (config::isAllowedClientEntry(entry)) continue;
    const int number =
        program_ == Program::Server ? str::kBadAllowedClientServer : str::kBadAllowedClientApplet;
    services().notify(this, Message{caption::kAttention, number,
                                    programString(program_, number).arg(fromAnsi(entry))});
    allowed_->setFocus();
    return false;
  }
  return true;
}

bool ClientsPage::save() {
  const bool allowedChanged = allowed_->text() != allowedLoaded_;
  std::vector<std::string> allowed;
  // The check comes before the first write, so a bad entry leaves Network and the port untouched
  // as well.
  if (allowedChanged && !allowedEntries(&allowed)) return false;
  // The copy moves on only after a successful write; after a failed one the text still counts as
  // changed and the next save tries again.
  if (allowedChanged && config::setAllowedClients(allowed)) allowedLoaded_ = allowed_->text();
  const uint32_t network = network_->isChecked() ? 1u : 0u;
  // An empty edit gives 0, as toUInt() does for a text that is not a number.
  const uint32_t port = port_->text().toUInt();
  if (program_ == Program::Server) {
    (void)config::setNetwork(network);
    if (network == 1) (void)config::setPortNumber(port);
    // Comes with each successful OK, even when no value differs from the stored one.
    notify(caption::kNotice, program_, str::kRestartNeeded);
    return true;
  }
  (void)config::setLocal(1);
  (void)config::setNetwork(network);
  (void)config::setPortNumber(port);
  return true;
}

ClientManagementPage::ClientManagementPage(Program program, const PageServices& services,
                                           QWidget* parent)
    : SettingsPage(clientManagementDialogOf(program), services, parent), program_(program) {
  const int d = dialog();
  QGroupBox* connections = makeGroup(d, res::kGroup1, this);
  single_ = makeCheckBox(d, res::kSingleClient, connections);
  (new QVBoxLayout(connections))->addWidget(single_);

  QGroupBox* timeOuts = makeGroup(d, res::kGroup2, this);
  request_ =
      new LabelledSlider(res::kRequestSlider, 0, static_cast<int>(lim::kRequestClientSecondsMin),
                         static_cast<int>(lim::kRequestClientSecondsMax), kRequestPage,
                         kRequestTick, minutesLabel, timeOuts);
  // The range ends at one minute, so this label shows plain seconds instead of using
  // minutesLabel().
  session_ = new LabelledSlider(
      res::kSessionSlider, 0, static_cast<int>(lim::kWorkSessionSecondsMin),
      static_cast<int>(lim::kWorkSessionSecondsMax), kSessionPage, kSessionTick,
      [](int v) { return QString::asprintf(txt::kSecondsFormat, static_cast<long>(v)); }, timeOuts);
  sessionOff_ = makeCheckBox(d, res::kSessionOff, timeOuts);
  auto* column = new QVBoxLayout(timeOuts);
  column->addWidget(makeLabel(d, res::kRequestSlider, request_->slider(), timeOuts));
  column->addWidget(request_);
  column->addWidget(makeLabel(d, res::kSessionSlider, session_->slider(), timeOuts));
  column->addWidget(session_);
  column->addWidget(sessionOff_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(connections);
  layout->addWidget(timeOuts);
  layout->addStretch(1);

  // toggled also follows setChecked(), so the slider matches the box however its state changes.
  connect(sessionOff_, &QCheckBox::toggled, this, [this](bool off) { session_->setEnabled(!off); });
}

void ClientManagementPage::load() {
  single_->setChecked(config::singleClient());
  request_->setValue(seconds(config::timeOutRequestClient()));
  session_->setValue(seconds(config::timeOutWorkSession()));
  sessionOff_->setChecked(!config::enableTimeOutSession());
  // toggled is silent when load() leaves the box as it was, so the slider's state is set here
  // explicitly.
  session_->setEnabled(!sessionOff_->isChecked());
}

bool ClientManagementPage::save() {
  const bool off = sessionOff_->isChecked();
  (void)config::setTimeOutRequestClient(ms(request_->value()));
  (void)config::setSingleClient(single_->isChecked());
  (void)config::setEnableTimeOutSession(!off);
  // A disabled slider still holds a value. With the time-out off, 45 on the slider and 30000
  // stored, the server writes 45000 and the applet keeps 30000.
  if (!off || program_ == Program::Server)
    (void)config::setTimeOutWorkSession(ms(session_->value()));
  return true;
}

}  // namespace vok::pages
