/*
 * Implements the two service pages on top of the stored configuration. Each constructor builds the
 * controls and fills the combos with their fixed choices, load() then selects the stored values
 * among them, and save() checks and writes, returning false to keep the dialog open. The two
 * save() methods differ in order: the phone top-up page writes its other fields before it checks
 * the serial number, while the chip-card page checks its keys before it writes anything.
 */
#include "applets/pages/services_pages.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "applets/pages/resources.h"
#include "applets/pages/widgets.h"
#include "lib/settings/config.h"
#include "lib/settings/ecr_rules.h"

namespace vok::pages {

namespace {

constexpr const char* kDiskAreas[] = {"C:", "D:"};
// MatricolaECR is "00" (or "007") and the digits; the field shows it without the first two.
constexpr size_t kMatricolaPrefix = 2;
// So "007" shows nothing, while "0012" shows "12".
constexpr size_t kMatricolaShownFrom = 4;  // one to three characters show an empty field
constexpr qsizetype kMatricolaDigits = 8;
constexpr const char* kMatricolaStoredPrefix = "00";

// A template because the lists come both as a plain array and as std::array of different lengths.
template <typename List>
void addAll(QComboBox* combo, const List& items) {
  for (const char* item : items) combo->addItem(QString::fromUtf8(item));
}

// The port combos of the two services: "NO COM" and the serial ports.
void addPorts(QComboBox* combo) {
  combo->addItem(txt::kNoCom);
  combo->addItems(sortedSerialPorts());
}

// Compares with '0' to '9' and so refuses the digits of other scripts, which QChar::isDigit()
// would take. An empty text gives true, so callers must check the length themselves.
bool allDigits(const QString& s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= '0' && c <= '9'; });
}

}  // namespace

PhoneTopUpPage::PhoneTopUpPage(const PageServices& services, QWidget* parent)
    : SettingsPage(res::kDlgPhoneTopUp, services, parent) {
  const int d = res::kDlgPhoneTopUp;
  QGroupBox* group = makeGroup(d, res::kGroup1, this);
  port_ = makeCombo(res::kOrfeoPort, group);
  telephone_ = makeEdit(res::kOrfeoTelephone, group);
  telephone_->setMaxLength(static_cast<int>(config::limits::kOrfeoTelephoneMax));
  disk_ = makeCombo(res::kOrfeoDisk, group);
  matricola_ = makeEdit(res::kOrfeoMatricola, group);
  auto* grid = new QGridLayout(group);
  // The order here is the order of the rows on the page. The casts give the list one element type,
  // as combos and edits have only a base class in common.
  for (QWidget* field : {static_cast<QWidget*>(port_), static_cast<QWidget*>(telephone_),
                         static_cast<QWidget*>(disk_), static_cast<QWidget*>(matricola_)}) {
    addLabelledRow(grid, d, field, group);
  }
  grid->setColumnStretch(1, 1);
  QGroupBox* debugGroup = makeGroup(d, res::kGroup2, this);
  debug_ = makeCheckBox(d, res::kOrfeoDebug, debugGroup);
  (new QVBoxLayout(debugGroup))->addWidget(debug_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addWidget(debugGroup);
  layout->addStretch(1);
  // The combos must have their entries before load() runs, since it looks for the stored text
  // among them.
  addPorts(port_);
  addAll(disk_, kDiskAreas);
}

// The register's serial number comes first: an accepted one is stored before MatricolaECR is read
// below, so the field shows the new value. If the rule does not accept it, the stored number is
// shown and the field stays editable.
void PhoneTopUpPage::load() {
  const config::SerialNumber serial =
      config::applySerialNumberRule(services().registerSerialNumber());
  if (serial.accepted) {
    (void)config::setMatricolaEcr(serial.text);
    matricola_->setReadOnly(true);
  }
  selectOrKeep(port_, fromAnsi(config::orfeoComm()));
  telephone_->setText(fromAnsi(config::orfeoTelephoneNumber()));
  selectOrKeep(disk_, fromAnsi(config::orfeoDiskDrive()));
  const std::string matricola = config::matricolaEcr();
  // "0012345678" is shown as "12345678". The length test also guards substr(), which throws when
  // the text is shorter than the two characters to skip.
  matricola_->setText(matricola.size() < kMatricolaShownFrom
                          ? QString()
                          : fromAnsi(std::string_view(matricola).substr(kMatricolaPrefix)));
  debug_->setChecked(config::isYes(config::orfeoDebugWindow()));
}

// Port, telephone, disk area and debug window are written before the serial number is checked, so
// they stay stored even when the number is refused and the dialog stays open.
bool PhoneTopUpPage::save() {
  (void)config::setOrfeoComm(toAnsi(port_->currentText()));
  // An empty field leaves the stored telephone number as it is; clearing the field does not erase
  // it.
  if (!telephone_->text().isEmpty()) {
    (void)config::setOrfeoTelephoneNumber(toAnsi(telephone_->text()));
  }
  (void)config::setOrfeoDiskDrive(toAnsi(disk_->currentText()));
  (void)config::setOrfeoDebugWindow(debug_->isChecked() ? config::kYes : config::kNo);
  const QString number = matricola_->text();
  if (number.isEmpty()) {
    notify(caption::kMatricolaError, Program::Server, str::kMatricolaMissing);
    return false;
  }
  // "1234567" fails on its length and "1234567a" on its last character; both give the format
  // message. What passes is plain ASCII, so "12345678" is stored as "0012345678", ten bytes.
  if (number.size() != kMatricolaDigits || !allDigits(number)) {
    notify(caption::kMatricolaError, Program::Server, str::kMatricolaFormat);
    return false;
  }
  (void)config::setMatricolaEcr(kMatricolaStoredPrefix + number.toStdString());
  return true;
}

// Nests the serial group and the keys group side by side inside the outer group, below the two
// type combos. The entries are added at the end, before load() has to select among them.
ChipCardPage::ChipCardPage(const PageServices& services, QWidget* parent)
    : SettingsPage(res::kDlgChipCard, services, parent) {
  const int d = res::kDlgChipCard;
  QGroupBox* group = makeGroup(d, res::kGroup1, this);
  reader_ = makeCombo(res::kChipReader, group);
  card_ = makeCombo(res::kChipCardType, group);
  auto* types = new QGridLayout;
  addLabelledRow(types, d, reader_, group);
  addLabelledRow(types, d, card_, group);
  types->setColumnStretch(1, 1);

  QGroupBox* serial = makeGroup(d, res::kGroup2, group);
  port_ = makeCombo(res::kChipPort, serial);
  baud_ = makeCombo(res::kChipBaud, serial);
  bits_ = makeCombo(res::kChipBits, serial);
  parity_ = makeCombo(res::kChipParity, serial);
  stop_ = makeCombo(res::kChipStopBits, serial);
  auto* serialGrid = new QGridLayout(serial);
  for (QComboBox* c : {port_, baud_, bits_, parity_, stop_})
    addLabelledRow(serialGrid, d, c, serial);
  serialGrid->setColumnStretch(1, 1);

  QGroupBox* keys = makeGroup(d, res::kGroup3, group);
  keyCard_ = makeEdit(res::kChipKeyCard, keys);
  keyBors_ = makeEdit(res::kChipKeyBors, keys);
  keyConc_ = makeEdit(res::kChipKeyConc, keys);
  auto* keyGrid = new QGridLayout(keys);
  for (QLineEdit* k : {keyCard_, keyBors_, keyConc_}) {
    // The edit itself stops longer input, which leaves save() mainly the keys that are too short.
    k->setMaxLength(static_cast<int>(config::limits::kChipKeyLength));
    addLabelledRow(keyGrid, d, k, keys);
  }
  keyGrid->setColumnStretch(1, 1);
  // rowCount() is the index just past the last key row. Giving that empty row the stretch keeps
  // the keys together at the top when the serial group beside them is taller.
  keyGrid->setRowStretch(keyGrid->rowCount(), 1);

  auto* sides = new QHBoxLayout;
  sides->addWidget(serial, 1);
  sides->addWidget(keys, 1);
  auto* column = new QVBoxLayout(group);
  column->addLayout(types);
  column->addLayout(sides);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);

  addAll(reader_, kChipReaderTypes);
  addAll(card_, kChipCardTypes);
  addPorts(port_);
  addAll(baud_, kChipBaudRates);
  addAll(bits_, kChipDataBits);
  addAll(parity_, kChipParities);
  addAll(stop_, kChipStopBits);
}

// A stored text that is not in a combo's list is kept as an extra entry, so opening the dialog and
// pressing OK does not replace an unusual value with a listed one.
void ChipCardPage::load() {
  selectOrKeep(reader_, fromAnsi(config::readerType()));
  selectOrKeep(card_, fromAnsi(config::cardType()));
  selectOrKeep(port_, fromAnsi(config::cardComm()));
  selectOrKeep(baud_, fromAnsi(config::cardBaudeRate()));
  selectOrKeep(bits_, fromAnsi(config::bitNum()));
  selectOrKeep(parity_, fromAnsi(config::parity()));
  selectOrKeep(stop_, fromAnsi(config::stopBit()));
  keyCard_->setText(fromAnsi(config::keyCard()));
  keyBors_->setText(fromAnsi(config::keyBors()));
  keyConc_->setText(fromAnsi(config::keyConc()));
}

// Checks the three keys before the first write, so a refusal leaves the stored configuration
// unchanged.
bool ChipCardPage::save() {
  for (QLineEdit* key : {keyCard_, keyBors_, keyConc_}) {
    const auto length = static_cast<size_t>(key->text().size());
    // Empty means no key and is allowed. With a key length of 4, lengths 0 and 4 pass and 3 is
    // refused.
    if (length != 0 && length != config::limits::kChipKeyLength) {
      notify(caption::kNotice, Program::Server, str::kChipKeyLength);
      // Puts the cursor in the first key that fails; the keys after it are not checked until the
      // next OK.
      key->setFocus();
      return false;
    }
  }
  (void)config::setReaderType(toAnsi(reader_->currentText()));
  (void)config::setCardType(toAnsi(card_->currentText()));
  (void)config::setCardComm(toAnsi(port_->currentText()));
  (void)config::setCardBaudeRate(toAnsi(baud_->currentText()));
  (void)config::setBitNum(toAnsi(bits_->currentText()));
  (void)config::setParity(toAnsi(parity_->currentText()));
  (void)config::setStopBit(toAnsi(stop_->currentText()));
  (void)config::setKeyCard(toAnsi(keyCard_->text()));
  (void)config::setKeyBors(toAnsi(keyBors_->text()));
  (void)config::setKeyConc(toAnsi(keyConc_->text()));
  return true;
}

}  // namespace vok::pages
