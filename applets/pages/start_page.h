// Start-up options: the server applet's page "Avvio di VOK-Manager" (185) and the server's
// dialog "Opzioni di avvio" (142). Three check boxes for AutoRun, ShowSplash and ShowReport,
// checked when the value is "YES"; OK writes the three flags and the automatic start
// (autostart.h).
//
// Thread: the Qt GUI thread.
#pragma once

#include <QCheckBox>

#include "applets/pages/page.h"
#include "applets/pages/resources.h"

namespace vok::pages {

class StartPage : public SettingsPage {
 public:
  StartPage(const res::StartIds& ids, const PageServices& services, QWidget* parent = nullptr);

 protected:
  void load() override;
  bool save() override;

 private:
  QCheckBox* autoRun_;
  QCheckBox* splash_;
  QCheckBox* report_;
};

}  // namespace vok::pages
