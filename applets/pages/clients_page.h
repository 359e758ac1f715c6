// Communication with the clients: the server applet's page "Comunicazione con i Client" (103),
// the server's dialog "Gestione Client - Server" (143), and their client management dialogs
// "Gestione dei client" (184) and "Impostazioni avanzate" (206).
//
// The page: "in locale" always checked (unchecking it checks it again); "in rete" (Network)
// enables the port (PortNumber); the server's first IPv4 address (ServerName resolved by host
// name, read-only, filled when the resolver answers); the button that opens the client
// management dialog. The applet's page writes Network at once when its box is clicked, and on
// OK Local = 1, Network and PortNumber. The server's dialog writes on OK Network and, only with
// Network checked, PortNumber, then shows message 110.
//
// Both add the edit of AllowedClients (1120): it shows the value (a REG_SZ as stored, the
// entries of a REG_MULTI_SZ joined by blanks); on OK, when its text was changed, every entry
// (separated by blanks or commas) must be an IPv4 address or range, else the page shows the
// first bad entry and writes nothing; the entries are written as REG_MULTI_SZ, none meaning
// every client. An unchanged text writes nothing, so the value keeps its kind.
//
// The client management dialog writes on its own OK: TimeOutRequestClient (slider 60 to 300 s,
// stored x 1000), SingleClient, EnableTimeOutSession ("NO" when the session time-out is turned
// off, which disables its slider) and TimeOutWorkSession (slider 1 to 60 s, stored x 1000) -
// the applet's only while the session time-out is on, the server's always.
//
// Thread: the Qt GUI thread.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "applets/pages/page.h"
#include "applets/pages/resources.h"
#include "applets/pages/widgets.h"

namespace vok::pages {

class ClientsPage : public SettingsPage {
 public:
  ClientsPage(const res::ClientsIds& ids, Program program, const PageServices& services,
              QWidget* parent = nullptr);
  QLineEdit* address() const { return address_; }

 protected:
  void load() override;
  bool save() override;

 private:
  void networkClicked(bool on);
  void openAdvanced();
  // The entries of the AllowedClients edit (CP1252); false when one is neither an address nor a
  // range (its message shown).
  bool allowedEntries(std::vector<std::string>* entries);

  Program program_;
  QCheckBox* local_;
  QCheckBox* network_;
  QLineEdit* address_;
  QLineEdit* port_;
  QLineEdit* allowed_;
  QString allowedLoaded_;  // the edit's text as loaded
  QPushButton* advanced_;
};

// The text of the request time-out's label: whole minutes and the seconds left.
QString minutesLabel(int seconds);

class ClientManagementPage : public SettingsPage {
 public:
  ClientManagementPage(Program program, const PageServices& services, QWidget* parent = nullptr);

 protected:
  void load() override;
  bool save() override;

 private:
  Program program_;
  QCheckBox* single_;
  LabelledSlider* request_;
  LabelledSlider* session_;
  QCheckBox* sessionOff_;
};

// The client management dialog of the program (184 for the applet, 206 for the server).
int clientManagementDialogOf(Program program);

}  // namespace vok::pages
