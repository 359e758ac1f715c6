/*
 * Turns a main-window command number into a modal settings dialog. One table pairs each command
 * with a function that builds its page, and dialogOf() searches that table. The test, the factory
 * and the opener below rely on this one search, so they agree on which commands have a dialog, and
 * a new row serves the three of them.
 */
#include "applets/pages/server_dialogs.h"

#include <algorithm>
#include <iterator>

#include "applets/pages/clients_page.h"
#include "applets/pages/controls_pages.h"
#include "applets/pages/io_page.h"
#include "applets/pages/log_page.h"
#include "applets/pages/page_dialog.h"
#include "applets/pages/ports_page.h"
#include "applets/pages/resources.h"
#include "applets/pages/services_pages.h"
#include "applets/pages/start_page.h"

namespace vok::pages {

namespace {

constexpr Program kServer = Program::Server;

using PageMaker = SettingsPage* (*)(const PageServices&);

struct CommandDialog {
  int command;
  PageMaker make;
};

// The server's number tables are chosen here: command 32784, for example, builds a PortsPage with
// kPortsServer, hence dialog 167 and not the applet's 134.
constexpr CommandDialog kDialogs[] = {
    {res::kCmdPorts,
     [](const PageServices& s) -> SettingsPage* {
       return new PortsPage(res::kPortsServer, kServer, s);
     }},
    {res::kCmdControls,
     [](const PageServices& s) -> SettingsPage* { return new ComponentsPage(s); }},
    {res::kCmdClientServer,
     [](const PageServices& s) -> SettingsPage* {
       return new ClientsPage(res::kClientsServer, kServer, s);
     }},
    {res::kCmdExchangeFolders,
     [](const PageServices& s) -> SettingsPage* { return new IoPage(res::kIoServer, kServer, s); }},
    {res::kCmdLogSettings,
     [](const PageServices& s) -> SettingsPage* { return new LogPage(res::kLogServer, s); }},
    {res::kCmdStartOptions,
     [](const PageServices& s) -> SettingsPage* { return new StartPage(res::kStartServer, s); }},
    {res::kCmdTopUp, [](const PageServices& s) -> SettingsPage* { return new PhoneTopUpPage(s); }},
    {res::kCmdChipCard, [](const PageServices& s) -> SettingsPage* { return new ChipCardPage(s); }},
};

const CommandDialog* dialogOf(int command) {
  const auto it = std::find_if(std::begin(kDialogs), std::end(kDialogs),
                               [&](const CommandDialog& d) { return d.command == command; });
  // The iterator of a plain array is a pointer to its element, so it can be returned as it is. The
  // table is static, so the pointer stays valid.
  return it == std::end(kDialogs) ? nullptr : it;
}

}  // namespace

bool isServerSettingsCommand(int command) { return dialogOf(command) != nullptr; }

std::unique_ptr<QDialog> makeServerSettingsDialog(int command, QWidget* parent,
                                                  const PageServices& services) {
  const CommandDialog* d = dialogOf(command);
  if (d == nullptr) return nullptr;
  // The page is made without a parent and handed straight to the PageDialog; nothing here keeps a
  // pointer to it.
  return std::make_unique<PageDialog>(d->make(services), parent);
}

bool openServerSettingsDialog(int command, QWidget* parent, const PageServices& services) {
  std::unique_ptr<QDialog> dialog = makeServerSettingsDialog(command, parent, services);
  if (!dialog) return false;
  // Blocks until the user closes the dialog, which is destroyed on return. The result of exec() is
  // dropped: true means the dialog was shown, so a cancelled one gives true as well.
  dialog->exec();
  return true;
}

}  // namespace vok::pages
