// The server log: the server applet's page "File di log" (105) and the server's dialog
// "Gestione del file di log" (139). The log box (UseLOG, checked only for exactly "YES")
// enables the file (FileLOG) and its browse button (the file dialog); the archive box (Archive,
// exactly "YES") enables the archive folder (FolderArchive) with its browse button (the folder
// dialog) and the two sliders: Size, 150 to 2500 KB, and NumberArchive, 10 to 50. OK writes
// FileLOG and UseLOG, and Archive "YES" with the folder and the two numbers, or Archive "NO".
//
// Thread: the Qt GUI thread.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "applets/pages/page.h"
#include "applets/pages/resources.h"
#include "applets/pages/widgets.h"

namespace vok::pages {

class LogPage : public SettingsPage {
 public:
  LogPage(const res::LogIds& ids, const PageServices& services, QWidget* parent = nullptr);

 protected:
  void load() override;
  bool save() override;

 private:
  void enableControls();

  QCheckBox* useLog_;
  QLineEdit* file_;
  QPushButton* fileBrowse_;
  QCheckBox* archive_;
  QLineEdit* folder_;
  QPushButton* folderBrowse_;
  LabelledSlider* size_;
  LabelledSlider* count_;
};

}  // namespace vok::pages
