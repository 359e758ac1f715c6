// The exchange folders' root: the server applet's page "Cartelle di I/O" (112) and the server's
// dialog "Gestione file di scambio" (173). The root (IORoot) in an edit with a browse button
// (the folder dialog), and beside it the input and output folders "<root>/IN" and
// "<root>/OUT", refreshed as the edit changes.
//
// OK of the server's dialog stores the root for the next start (IORootNew, IORootChange "YES")
// and moves nothing. OK of the applet's page, when the root was changed: with the server
// running (its main window exists), message 13 and the change is stored for the next start;
// otherwise the folder-move program (IOBatchFile in Root, with the old and the new root) is
// started and IORoot becomes the new root. When the program cannot be started, the change is
// stored for the next start instead, which moves the folders with the same program.
//
// Thread: the Qt GUI thread.
#pragma once

#include <QLineEdit>
#include <QToolButton>

#include "applets/pages/page.h"
#include "applets/pages/resources.h"

namespace vok::pages {

// True while the server's main window ("VOKUSERCLASS1.0") exists.
bool serverRunning();

class IoPage : public SettingsPage {
 public:
  IoPage(const res::IoIds& ids, Program program, const PageServices& services,
         QWidget* parent = nullptr);

 protected:
  void load() override;
  bool save() override;

 private:
  void refresh();
  void storeForNextStart(const std::string& root);

  Program program_;
  QLineEdit* root_;
  QToolButton* browse_;
  QLineEdit* in_;
  QLineEdit* out_;
};

}  // namespace vok::pages
