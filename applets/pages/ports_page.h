// The register's port and the readers: the server applet's page "Porte / Dispositivi" (134) and
// the server's dialog "Porte di comunicazione" (167), the same controls under other numbers.
//
// The register is on a serial port (combo of the registry's serial ports, selected by the last
// digit of PrinterPort; the baud rate; DinamicComm) or on USB (the UsbPid devices, UsbDevSel);
// the radios switch which controls are enabled. The badge reader's box and port (the ports and
// "NO COM"; BadgeCOMM, 0 = none) and its mode; the barcode reader's box and mode. The two
// readers' boxes write UseCTRL6 and UseCTRL10 at once when clicked, and opening the page writes
// UseCTRL6 to match BadgeCOMM. When either port changes and the two name the same port (by
// their last digit), the port message is shown and the focus returns to the combo.
//
// Ports are single digits (COM1 to COM9): a port COM10 or above is stored as its last digit.
//
// Thread: the Qt GUI thread.
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include "applets/pages/page.h"
#include "applets/pages/resources.h"

namespace vok::pages {

class PortsPage : public SettingsPage {
 public:
  PortsPage(const res::PortsIds& ids, Program program, const PageServices& services,
            QWidget* parent = nullptr);

 protected:
  void load() override;
  bool save() override;

 private:
  void connectionChosen();
  void badgeClicked(bool checked);
  void portChosen(QComboBox* changed);
  void setBadgeUsed(bool used);

  Program program_;
  QRadioButton* serial_;
  QRadioButton* usb_;
  QComboBox* boxPort_;
  QComboBox* baudRate_;
  QCheckBox* dinamicComm_;
  QComboBox* usbDevice_;
  QCheckBox* badgeUse_;
  QComboBox* badgePort_;
  QRadioButton* badgeAsync_;
  QRadioButton* badgeSync_;
  QCheckBox* barcodeUse_;
  QRadioButton* barcodeAsync_;
  QRadioButton* barcodeSync_;
};

}  // namespace vok::pages
