// The settings dialogs the main window's commands open (ports 32784, components 32785,
// client-server 32774, exchange folders 32795, log 32773, start-up options 32808, phone top-up
// 32811, chip card 32812, test job 32798): a factory registered for the command (the test job's),
// else the settings pages' dialog of the command (applets/pages, shared with the server applet).
//
// Thread: the main thread.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "platform/window.h"

namespace vok::ui {

struct DialogContext {
  QWidget* owner = nullptr;
  win::HWND core = 0;  // the core window
};
using DialogFactory = std::function<std::unique_ptr<QDialog>(const DialogContext&)>;

// Registers (or, with an empty factory, removes) the dialog of a command.
void setSettingsDialog(int command, DialogFactory factory);
// The command's dialog, or none.
std::unique_ptr<QDialog> makeSettingsDialog(int command, const DialogContext& context);
// True for the commands that open a settings dialog.
bool isSettingsCommand(int command);

}  // namespace vok::ui
