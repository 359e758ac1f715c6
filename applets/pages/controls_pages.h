// The device controls' settings: the server applet's page "Gestione eventi" (104) and the
// server's dialog "Componenti VOK" (168). Both edit NumRetryCmd (an edit with an up-down
// control, 0 to 4, an entry above 4 becoming 0 when the edit loses the focus), the register
// type (ECRType, the selected entry's text) and, in a tree, check boxes of flags; a flag whose
// value is "DISABLE" shows no check box and is left as it is.
//
// The page's tree holds the seven device entries with their event or response flag; its type
// combo selects the stored type by prefix among the applet's types. The dialog's tree holds the
// components of the component list file (components 1 to NUMBER - 2), each with its UseCTRLn
// flag and, for some, an event or response flag; its type combo selects the entry of the
// register type index, and choosing another type unchecks both boxes of the key switch.
//
// Thread: the Qt GUI thread.
#pragma once

#include <QComboBox>
#include <QTreeWidget>
#include <vector>

#include "applets/pages/page.h"
#include "applets/pages/widgets.h"
#include "lib/settings/config.h"

namespace vok::pages {

// A check box in a tree: the child item and the flag it holds.
struct TreeFlag {
  QTreeWidgetItem* item;
  config::FlagSetting flag;
};

class EventsPage : public SettingsPage {
 public:
  explicit EventsPage(const PageServices& services, QWidget* parent = nullptr);
  QTreeWidget* tree() const { return tree_; }

 protected:
  void load() override;
  bool save() override;

 private:
  UpDownEdit* retry_;
  QTreeWidget* tree_;
  QComboBox* type_;
  std::vector<TreeFlag> flags_;
};

// The entry of the applet's type list that a stored ECRType selects: by prefix, upper-cased,
// tested in the order CORVO, CRF PJ, CRF EJ, CRF ZEF, QRS 6400, CRF 2710; else "PRT_F".
std::string_view appletEcrTypeEntry(std::string_view ecrType);

class ComponentsPage : public SettingsPage {
 public:
  explicit ComponentsPage(const PageServices& services, QWidget* parent = nullptr);
  QTreeWidget* tree() const { return tree_; }

 protected:
  void load() override;
  bool save() override;

 private:
  void typeChosen();

  UpDownEdit* retry_;
  QComboBox* type_;
  QTreeWidget* tree_;
  std::vector<TreeFlag> flags_;
  int shownType_ = -1;  // the type entry selected before the last choice
};

}  // namespace vok::pages
