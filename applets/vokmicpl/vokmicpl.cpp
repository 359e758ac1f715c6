// vokmicpl: the client applet. CPL_DBLCLK shows the dialog "VOK-Manager Interface" modally.
#include "applets/cpl/applet.h"
#include "applets/pages/client_applet_page.h"
#include "applets/pages/page_dialog.h"
#include "applets/pages/resources.h"

namespace {

constexpr vok::pages::Program kProgram = vok::pages::Program::ClientApplet;

const vok::applets::Applet kApplet{kProgram, vok::pages::res::kIconClientApplet, [](uint32_t) {
                                     vok::pages::PageDialog dialog(
                                         new vok::pages::ClientAppletPage({}), nullptr);
                                     dialog.exec();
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
