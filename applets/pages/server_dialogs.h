// The server's settings dialogs, opened by the main window's commands: ports (32784),
// components (32785), client-server (32774, whose "Avanzate..." opens the advanced settings
// 206), exchange folders (32795), log (32773), start-up options (32808), phone top-up device
// (32811) and chip card (32812). Each is modal, centred on its owner, and writes on its own OK.
// The test job (32798) is the main window's own dialog: it has none here.
//
// The services carry what the server lends the dialogs: its message dialog (default: a message
// box) and the register's serial number for the phone top-up dialog (default: none).
//
// Thread: the Qt GUI thread.
#pragma once

#include <QDialog>
#include <QWidget>
#include <memory>

#include "applets/pages/page.h"

namespace vok::pages {

// True for the commands that open one of the dialogs here.
bool isServerSettingsCommand(int command);
// The command's dialog, not yet shown; none for another command.
std::unique_ptr<QDialog> makeServerSettingsDialog(int command, QWidget* parent,
                                                  const PageServices& services = {});
// Shows the command's dialog modally; false when the command has no dialog here.
bool openServerSettingsDialog(int command, QWidget* parent, const PageServices& services = {});

}  // namespace vok::pages
