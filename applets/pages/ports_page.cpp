/*
 * Lays out the serial, USB, badge and barcode groups and moves their values between the controls
 * and the config store. load fills the lists and selects the stored values, the handlers keep the
 * controls consistent while the user works, and save writes them on OK. The handlers hang on
 * clicked and activated, which Qt emits for the user's actions and not for setChecked or
 * setCurrentIndex. So load and setBadgeUsed can set controls without starting a handler, and load
 * has to call connectionChosen itself.
 */
#include "applets/pages/ports_page.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "applets/pages/widgets.h"
#include "lib/codes/control_slots.h"
#include "lib/settings/config.h"

namespace vok::pages {

namespace {

constexpr int kBadgeControl = codes::slotNumber(codes::Slot::Badge);
constexpr int kBarcodeControl = codes::slotNumber(codes::Slot::Barcode);
constexpr const char* kPortFormat = "COM%1";

// Radio buttons exclude each other by themselves only under one parent. The serial and USB radios
// sit in different group boxes, so without a shared button group both could be checked.
void exclusive(QWidget* owner, QRadioButton* a, QRadioButton* b) {
  auto* group = new QButtonGroup(owner);
  group->addButton(a);
  group->addButton(b);
}

}  // namespace

PortsPage::PortsPage(const res::PortsIds& ids, Program program, const PageServices& services,
                     QWidget* parent)
    : SettingsPage(ids.dialog, services, parent), program_(program) {
  const int d = ids.dialog;
  QGroupBox* serialGroup = makeGroup(d, res::kGroup1, this);
  serial_ = makeRadio(d, ids.serialRadio, serialGroup);
  boxPort_ = makeCombo(ids.boxPort, serialGroup);
  baudRate_ = makeCombo(ids.baudRate, serialGroup);
  dinamicComm_ = makeCheckBox(d, ids.dinamicComm, serialGroup);
  auto* serialGrid = new QGridLayout(serialGroup);
  serialGrid->addWidget(serial_, 0, 0, 1, 2);
  addLabelledRow(serialGrid, d, boxPort_, serialGroup);
  addLabelledRow(serialGrid, d, baudRate_, serialGroup);
  serialGrid->addWidget(dinamicComm_, serialGrid->rowCount(), 0, 1, 2);
  serialGrid->setColumnStretch(1, 1);

  QGroupBox* usbGroup = makeGroup(d, res::kGroup2, this);
  usb_ = makeRadio(d, ids.usbRadio, usbGroup);
  usbDevice_ = makeCombo(ids.usbDevice, usbGroup);
  auto* usbGrid = new QGridLayout(usbGroup);
  usbGrid->addWidget(usb_, 0, 0, 1, 2);
  addLabelledRow(usbGrid, d, usbDevice_, usbGroup);
  usbGrid->setColumnStretch(1, 1);
  usbGrid->setRowStretch(usbGrid->rowCount(), 1);

  QGroupBox* badgeGroup = makeGroup(d, res::kGroup3, this);
  badgeUse_ = makeCheckBox(d, ids.badgeUse, badgeGroup);
  badgePort_ = makeCombo(ids.badgePort, badgeGroup);
  badgeAsync_ = makeRadio(d, ids.badgeAsync, badgeGroup);
  badgeSync_ = makeRadio(d, ids.badgeSync, badgeGroup);
  auto* badgeGrid = new QGridLayout(badgeGroup);
  badgeGrid->addWidget(badgeUse_, 0, 0, 1, 2);
  addLabelledRow(badgeGrid, d, badgePort_, badgeGroup);
  // rowCount is read again for each radio: adding the first makes the grid a row longer, so the
  // second lands below it.
  badgeGrid->addWidget(badgeAsync_, badgeGrid->rowCount(), 0, 1, 2);
  badgeGrid->addWidget(badgeSync_, badgeGrid->rowCount(), 0, 1, 2);
  badgeGrid->setColumnStretch(1, 1);

  QGroupBox* barcodeGroup = makeGroup(d, res::kGroup4, this);
  barcodeUse_ = makeCheckBox(d, ids.barcodeUse, barcodeGroup);
  barcodeAsync_ = makeRadio(d, ids.barcodeAsync, barcodeGroup);
  barcodeSync_ = makeRadio(d, ids.barcodeSync, barcodeGroup);
  auto* barcodeColumn = new QVBoxLayout(barcodeGroup);
  for (QWidget* w : {static_cast<QWidget*>(barcodeUse_), static_cast<QWidget*>(barcodeAsync_),
                     static_cast<QWidget*>(barcodeSync_)}) {
    barcodeColumn->addWidget(w);
  }
  barcodeColumn->addStretch(1);

  exclusive(this, serial_, usb_);
  exclusive(this, badgeAsync_, badgeSync_);
  exclusive(this, barcodeAsync_, barcodeSync_);

  auto* grid = new QGridLayout(this);
  grid->addWidget(serialGroup, 0, 0);
  grid->addWidget(usbGroup, 0, 1);
  grid->addWidget(badgeGroup, 1, 0);
  grid->addWidget(barcodeGroup, 1, 1);

  connect(serial_, &QRadioButton::clicked, this, [this] { connectionChosen(); });
  connect(usb_, &QRadioButton::clicked, this, [this] { connectionChosen(); });
  connect(badgeUse_, &QCheckBox::clicked, this, [this](bool on) { badgeClicked(on); });
  // Stored on the click itself, so Cancel does not take it back.
  connect(barcodeUse_, &QCheckBox::clicked, this,
          [](bool on) { (void)config::setUseCtrl(kBarcodeControl, on); });
  connect(boxPort_, &QComboBox::activated, this, [this] { portChosen(boxPort_); });
  connect(badgePort_, &QComboBox::activated, this, [this] { portChosen(badgePort_); });
}

void PortsPage::load() {
  const QStringList ports = sortedSerialPorts();
  boxPort_->addItems(ports);
  const int boxDigit = config::printerPortDigit();
  // A digit outside the list clears the selection that addItems made, and save then leaves BoxComm
  // and PrinterPort untouched.
  boxPort_->setCurrentIndex(boxDigit >= 1 && boxDigit <= boxPort_->count() ? boxDigit - 1 : -1);

  for (const uint32_t rate : config::limits::kBaudRates) baudRate_->addItem(QString::number(rate));
  // A stored rate that is not in the list is shown as a listed one, such as 1200 as 2400; OK then
  // stores the shown rate.
  baudRate_->setCurrentIndex(
      baudRate_->findText(QString::number(config::limits::shownBaudeRate(config::baudeRate()))));
  dinamicComm_->setChecked(config::dinamicComm());

  const std::string selected = config::usbDevSel();
  for (const std::string& device : config::usbDevices()) usbDevice_->addItem(fromAnsi(device));
  const int usbIndex = usbDevice_->findText(fromAnsi(selected), Qt::MatchExactly);
  // With no match the first device is selected; on an empty list index 0 selects nothing.
  usbDevice_->setCurrentIndex(usbIndex >= 0 ? usbIndex : 0);
  (config::useUsb() == 1 ? usb_ : serial_)->setChecked(true);
  connectionChosen();

  // A copy, because NO COM belongs to the badge reader's list alone. N sorts after C, so it lands
  // behind the COM names as the last entry, which is where the branch without a reader looks for
  // it.
  QStringList badgePorts = ports;
  badgePorts << txt::kNoCom;
  badgePorts.sort();
  badgePort_->addItems(badgePorts);
  const uint32_t badge = config::badgeComm();
  if (badge != 0) {
    badgeUse_->setChecked(true);
    badgePort_->setCurrentIndex(
        static_cast<int>(badge) <= badgePort_->count() ? static_cast<int>(badge) - 1 : -1);
  } else {
    badgeUse_->setChecked(false);
    badgePort_->setCurrentIndex(badgePort_->count() - 1);
  }
  badgePort_->setEnabled(badge != 0);
  (void)config::setUseCtrl(kBadgeControl, badge != 0);
  (config::badgeAsyncMode() ? badgeAsync_ : badgeSync_)->setChecked(true);

  barcodeUse_->setChecked(config::useCtrl(kBarcodeControl));
  (config::brcAsyncMode() ? barcodeAsync_ : barcodeSync_)->setChecked(true);
}

// One radio is enough to ask, as the two exclude each other. Disabled controls keep their values,
// and save still writes them.
void PortsPage::connectionChosen() {
  const bool onUsb = usb_->isChecked();
  usbDevice_->setEnabled(onUsb);
  for (QWidget* w : {static_cast<QWidget*>(boxPort_), static_cast<QWidget*>(baudRate_),
                     static_cast<QWidget*>(dinamicComm_)}) {
    w->setEnabled(!onUsb);
  }
}

// Serves both the check box and the choice of NO COM. Turning the reader off also selects NO COM,
// so that a later OK stores port 0.
void PortsPage::setBadgeUsed(bool used) {
  badgeUse_->setChecked(used);
  badgePort_->setEnabled(used);
  if (!used) badgePort_->setCurrentIndex(badgePort_->findText(txt::kNoCom));
  (void)config::setUseCtrl(kBadgeControl, used);
}

void PortsPage::badgeClicked(bool checked) { setBadgeUsed(checked); }

void PortsPage::portChosen(QComboBox* changed) {
  // "NO COM" is no port: it never clashes, and it turns the badge reader off. The badge
  // reader's use follows at once, so UseCTRL6 stays "YES" exactly when BadgeCOMM is not 0.
  if (badgePort_->currentText() == txt::kNoCom) {
    setBadgeUsed(false);
    return;
  }
  // Without a register port there is nothing to clash with.
  if (boxPort_->currentIndex() < 0) return;
  // Compares what save would store, the last digits: COM1 and COM11 count as one port.
  if (lastDigit(boxPort_->currentText()) != lastDigit(badgePort_->currentText())) return;
  const bool applet = program_ == Program::ServerApplet;
  notify(applet ? caption::kAttention : caption::kPortError, program_,
         applet ? str::kPortTaken : str::kPortTakenServer);
  // The message only informs: the choice stays in the combo, which gets the focus back once notify
  // returns.
  changed->setFocus();
}

bool PortsPage::save() {
  if (boxPort_->currentIndex() >= 0) {
    const int box = lastDigit(boxPort_->currentText());
    (void)config::setBoxComm(static_cast<uint32_t>(box));
    (void)config::setPrinterPort(toAnsi(QString(kPortFormat).arg(box)));
  }
  const QString badge = badgePort_->currentText();
  (void)config::setBadgeComm(badge == txt::kNoCom ? 0u : static_cast<uint32_t>(lastDigit(badge)));
  (void)config::setDinamicComm(dinamicComm_->isChecked());
  (void)config::setBadgeAsyncMode(badgeAsync_->isChecked());
  (void)config::setBrcAsyncMode(barcodeAsync_->isChecked());
  (void)config::setBaudeRate(baudRate_->currentText().toUInt());
  (void)config::setUsbDevSel(toAnsi(usbDevice_->currentText()));
  (void)config::setUseUsb(usb_->isChecked() ? 1u : 0u);
  // Nothing is checked here that could refuse the OK, so the answer is true on each call and the
  // dialog closes.
  return true;
}

}  // namespace vok::pages
