// The client applet's dialog "VOK-Manager Interface" (101): the server's name (RemoteHostName)
// and port (RemotePortNumber), read as the client applet reads them (the value whose name
// matches exactly, as text) and written on OK as texts (REG_SZ) of at most 255 characters; the
// port takes digits only. With the key missing, both open empty and OK writes nothing. The
// button "About..." (1002) shows the about box (106), centred on the dialog.
//
// Thread: the Qt GUI thread.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "applets/pages/page.h"

namespace vok::pages {

class ClientAppletPage : public SettingsPage {
 public:
  explicit ClientAppletPage(const PageServices& services, QWidget* parent = nullptr);
  QPushButton* aboutButton() const { return about_; }

 protected:
  void load() override;
  bool save() override;

 private:
  QLineEdit* host_;
  QLineEdit* port_;
  QPushButton* about_;
};

class ClientAboutDialog : public QDialog {
 public:
  explicit ClientAboutDialog(QWidget* owner);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* owner_;
};

}  // namespace vok::pages
