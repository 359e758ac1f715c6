// The server's dialogs of its two services: "Dispositivo per ricarica telefonica" (287), the
// phone top-up device, and "Servizio Chip Card" (288), the chip-card reader.
//
// Phone top-up: the device's port ("NO COM" and the serial ports), telephone number (at most 64
// characters), disk area ("C:", "D:"), the register's serial number and the debug window. On
// opening, the register's serial number (from the register description) goes through the serial
// number rule; when the rule accepts it, it is stored in MatricolaECR and the field becomes
// read-only. The field shows MatricolaECR without its first two characters (empty for one to
// three). OK writes OrfeoCOMM, OrfeoTelephoneNumber (only when not empty), OrfeoDiskDrive and
// OrfeoDebugWindow, then takes the serial number: exactly 8 decimal digits are stored as "00"
// and the digits and close the dialog; an empty one gives message 131, another message 132,
// and the dialog stays open.
//
// Chip card: reader type, card type, port, baud rate, data bits, parity, stop bits (each combo
// selects the stored text by prefix; a text no entry begins with is kept as an entry of its
// own) and the three keys of at most 4 characters. OK refuses a key of 1 to 3 characters with
// message 130 (nothing written, the dialog stays open); otherwise it writes every value, an
// empty key as empty.
//
// Thread: the Qt GUI thread.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <array>

#include "applets/pages/page.h"

namespace vok::pages {

class PhoneTopUpPage : public SettingsPage {
 public:
  explicit PhoneTopUpPage(const PageServices& services, QWidget* parent = nullptr);

 protected:
  void load() override;
  bool save() override;

 private:
  QComboBox* port_;
  QLineEdit* telephone_;
  QComboBox* disk_;
  QLineEdit* matricola_;
  QCheckBox* debug_;
};

// The lists of the chip-card dialog.
inline constexpr std::array<const char*, 3> kChipReaderTypes = {"TDA8029", "GCR410_8051", "MS2K"};
inline constexpr std::array<const char*, 6> kChipCardTypes = {
    "SLE4442", "SLE4428", "SLE4432", "AT24C02", "ISO7816 T=0", "ISO7816 T=1"};
inline constexpr std::array<const char*, 18> kChipBaudRates = {
    "75",   "110",  "134",  "150",   "300",   "600",   "1200",  "1800",   "2400",
    "4800", "7200", "9600", "14400", "19200", "38400", "57600", "115200", "128000"};
inline constexpr std::array<const char*, 5> kChipDataBits = {"4", "5", "6", "7", "8"};
inline constexpr std::array<const char*, 5> kChipParities = {"None", "Odd", "Even", "Mark",
                                                             "Space"};
inline constexpr std::array<const char*, 3> kChipStopBits = {"1", "1.5", "2"};

class ChipCardPage : public SettingsPage {
 public:
  explicit ChipCardPage(const PageServices& services, QWidget* parent = nullptr);

 protected:
  void load() override;
  bool save() override;

 private:
  QComboBox* reader_;
  QComboBox* card_;
  QComboBox* port_;
  QComboBox* baud_;
  QComboBox* bits_;
  QComboBox* parity_;
  QComboBox* stop_;
  QLineEdit* keyCard_;
  QLineEdit* keyBors_;
  QLineEdit* keyConc_;
};

}  // namespace vok::pages
