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

extern "C" __attribute__((visibility("default"))) int32_t CPlApplet(uint32_t hwndCPl, uint32_t msg,
                                                                    intptr_t lParam1,
                                                                    intptr_t lParam2) {
  return vok::applets::dispatch(kApplet, hwndCPl, msg, lParam1, lParam2);
}

extern "C" __attribute__((visibility("default"))) int32_t VokLoadString(uint32_t id, char* buffer,
                                                                        int32_t size) {
  return vok::applets::loadString(kProgram, id, buffer, size);
}
