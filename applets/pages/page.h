// The frame every settings page and dialog is built on: a page reads its values into its
// controls the first time it is shown, and writes them when its dialog (or the server applet's
// property sheet) is closed with OK. A page that was never shown writes nothing. The few check
// boxes that write at once do so from their own click.
//
// What a page needs of its host comes in PageServices: how a message is shown, how a folder or
// the log file is chosen, and the register's serial number. Each has a default (a message box,
// the folder dialog 183, the desktop's file dialog, no serial number); the server's windows
// and the tests put their own in.
//
// Thread: the Qt GUI thread.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "applets/pages/texts.h"

namespace vok::pages {

// A message a page shows: its caption, its string number and its text.
struct Message {
  QString caption;
  int number = 0;
  QString text;
};
using Notifier = std::function<void(QWidget* parent, const Message& message)>;
// A folder chosen by the user (without its final '/'), or none when cancelled.
using FolderChooser = std::function<std::optional<QString>(QWidget* parent)>;
// The log file chosen by the user, or none when cancelled.
using FileChooser = std::function<std::optional<QString>(QWidget* parent, const QString& current)>;

struct PageServices {
  Notifier notify;
  FolderChooser chooseFolder;
  FileChooser chooseLogFile;
  // The register's serial number (information item 1 of the register description, CP1252);
  // empty when there is no description.
  std::function<std::string()> registerSerialNumber;
};

// The services with every missing one given its default.
PageServices withDefaults(PageServices services);

class SettingsPage : public QWidget {
 public:
  SettingsPage(int dialog, const PageServices& services, QWidget* parent);

  // The dialog number of the page's template.
  int dialog() const { return dialog_; }
  // Reads the values into the controls, the first time only (showing the page calls it).
  void ensureLoaded();
  bool loaded() const { return loaded_; }
  // The OK of the page's dialog: its checks and its writes. False keeps the dialog open (the
  // check has shown its message). A page that was never loaded writes nothing and answers true.
  bool apply();

 protected:
  virtual void load() = 0;
  virtual bool save() = 0;

  void showEvent(QShowEvent* event) override;

  // The text of the page's template for a control number or a label key.
  QString text(int key) const { return dialogText(dialog_, key); }
  void notify(const QString& caption, Program program, int number);
  const PageServices& services() const { return services_; }

 private:
  int dialog_;
  PageServices services_;
  bool loaded_ = false;
};

// Shows a message as a message box with a warning icon and an OK button.
void showMessageBox(QWidget* parent, const Message& message);

// Centres a dialog on its owner when the owner is shown and not minimised, else on the screen.
void centreOn(QWidget* dialog, QWidget* owner);

}  // namespace vok::pages
