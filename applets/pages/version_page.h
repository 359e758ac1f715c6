// The server applet's page "Versione" (111): the product and its release, and the button that
// shows the server's main window, enabled while that window exists (looked at each time the
// page is shown). The button finds the window again and sends it the main window's show
// command.
//
// Thread: the Qt GUI thread.
#pragma once

#include <QPushButton>

#include "applets/pages/page.h"

namespace vok::pages {

class VersionPage : public SettingsPage {
 public:
  explicit VersionPage(const PageServices& services, QWidget* parent = nullptr);
  QPushButton* showButton() const { return show_; }

 protected:
  void load() override;
  bool save() override { return true; }
  void showEvent(QShowEvent* event) override;

 private:
  void showServer();

  QPushButton* show_;
};

}  // namespace vok::pages
