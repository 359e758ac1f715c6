// What both applet libraries are made of: the answers of CPlApplet for one applet (icon, name
// string 1, information string 2, and the window CPL_DBLCLK shows), VokLoadString over the
// applet's string table, and the Qt application its window needs.
//
// Thread: the host's GUI thread.
#pragma once

#include <cstdint>
#include <functional>

#include "applets/cpl/cpl.h"
#include "applets/pages/texts.h"

namespace vok::applets {

struct Applet {
  pages::Program program;  // its string table
  int32_t icon;
  void (*show)(uint32_t hwndCPl);  // its window, modal
};

// CPL_INIT 1; CPL_GETCOUNT 1; CPL_INQUIRE fills the CPLINFO of applet 0 (0, or 1 for another
// number or no CPLINFO); CPL_DBLCLK shows the window (0); any other message 0.
int32_t dispatch(const Applet& applet, uint32_t hwndCPl, uint32_t msg, intptr_t lParam1,
                 intptr_t lParam2);
// VokLoadString over the program's string table (CP1252).
int32_t loadString(pages::Program program, uint32_t id, char* buffer, int32_t size);
// Runs the body with a Qt application: the host's, or one made for the time of the call.
void withApplication(const std::function<void()>& body);

}  // namespace vok::applets

// Defines the two exports of an applet library over its Applet record (a constant of the
// library): CPlApplet and VokLoadString.
#define VOK_APPLET_EXPORTS(applet)                                          \
  extern "C" __attribute__((visibility("default"))) int32_t CPlApplet(      \
      uint32_t hwndCPl, uint32_t msg, intptr_t lParam1, intptr_t lParam2) { \
    return vok::applets::dispatch(applet, hwndCPl, msg, lParam1, lParam2);  \
  }                                                                         \
  extern "C" __attribute__((visibility("default"))) int32_t VokLoadString(  \
      uint32_t id, char* buffer, int32_t size) {                            \
    return vok::applets::loadString(applet.program, id, buffer, size);      \
  }
