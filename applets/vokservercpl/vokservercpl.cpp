// vokservercpl: the server's settings applet. CPL_DBLCLK shows the property sheet
// "VOK-Manager Server", owned by the desktop.
#include "applets/cpl/applet.h"
#include "applets/pages/resources.h"
#include "applets/pages/server_sheet.h"

namespace {

constexpr vok::pages::Program kProgram = vok::pages::Program::ServerApplet;

const vok::applets::Applet kApplet{kProgram, vok::pages::res::kIconServerApplet, [](uint32_t) {
                                     vok::pages::ServerSheet sheet;
                                     sheet.exec();
                                   }};

}  // namespace

VOK_APPLET_EXPORTS(kApplet)
