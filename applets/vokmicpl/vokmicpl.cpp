// vokmicpl: the client applet. CPL_DBLCLK shows the dialog "VOK-Manager Interface" modally.
#include "applets/cpl/applet.h"
#include "applets/pages/client_applet_page.h"
#include "applets/pages/page_dialog.h"
#include "applets/pages/resources.h"

namespace {

// Describes the client applet as one entry, its program, icon and open callback, and exports it
// through the macro.
constexpr vok::pages::Program kProgram = vok::pages::Program::ClientApplet;

const vok::applets::Applet kApplet{kProgram, vok::pages::res::kIconClientApplet, [](uint32_t) {
                                     // Each opening builds a new dialog, which exec() keeps alive
                                     // until it is closed.
                                     vok::pages::PageDialog dialog(
                                         new vok::pages::ClientAppletPage({}), nullptr);
                                     dialog.exec();
                                   }};

}  // namespace

VOK_APPLET_EXPORTS(kApplet)
