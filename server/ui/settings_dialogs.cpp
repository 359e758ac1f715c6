/*
 * Turns a command number into a settings dialog. A factory in the table comes first, and the
 * shared settings pages are asked when there is none. The table can change at run time and has no
 * lock of its own, so calls must stay on one thread.
 */
#include "server/ui/settings_dialogs.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "applets/pages/server_dialogs.h"
#include "server/ui/dialogs/test_dialog.h"
#include "server/ui/resources.h"

namespace vok::ui {

namespace {

constexpr int kSettingsCommands[] = {
    res::kCmdPorts,           res::kCmdControls,    res::kCmdClientServer,
    res::kCmdExchangeFolders, res::kCmdLogSettings, res::kCmdStartOptions,
    res::kCmdTopUp,           res::kCmdChipCard,    res::kCmdTestJob,
};

std::map<int, DialogFactory>& factories() {
  // Built on first use, so a registration made early still finds the test job's entry in place.
  static std::map<int, DialogFactory> m = {
      {res::kCmdTestJob,
       [](const DialogContext& c) { return std::make_unique<TestDialog>(c.owner, c.core); }},
  };
  return m;
}

}  // namespace

bool isSettingsCommand(int command) {
  return std::find(std::begin(kSettingsCommands), std::end(kSettingsCommands), command) !=
         std::end(kSettingsCommands);
}

void setSettingsDialog(int command, DialogFactory factory) {
  if (!isSettingsCommand(command)) return;
  if (factory) {
    factories()[command] = std::move(factory);
  } else {
    // Removing the test job's factory sends its command to the settings pages from then on.
    factories().erase(command);
  }
}

std::unique_ptr<QDialog> makeSettingsDialog(int command, const DialogContext& context) {
  const auto it = factories().find(command);
  if (it != factories().end()) return it->second(context);
  // The settings pages' dialogs, shared with the server applet.
  return pages::makeServerSettingsDialog(command, context.owner);
}

}  // namespace vok::ui
