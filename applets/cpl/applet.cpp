/*
 * Answers the messages an applet's host sends, copies the applet's texts out as CP1252, and makes
 * sure a Qt application exists while a window is shown.
 */
#include "applets/cpl/applet.h"

#include <QApplication>
#include <memory>

#include "applets/pages/texts.h"
#include "platform/text.h"

namespace vok::applets {

namespace {
constexpr int32_t kAppletCount = 1;
constexpr int32_t kDone = 0;
constexpr int32_t kRefused = 1;
constexpr int32_t kInitialised = 1;
}  // namespace

int32_t dispatch(const Applet& applet, uint32_t hwndCPl, uint32_t msg, intptr_t lParam1,
                 intptr_t lParam2) {
  switch (msg) {
    case CPL_INIT:
      return kInitialised;
    case CPL_GETCOUNT:
      return kAppletCount;
    case CPL_INQUIRE: {
      auto* info = reinterpret_cast<CPLINFO*>(lParam2);
      // Both checks come before the first write, so a refused inquiry leaves the caller's record
      // untouched.
      if (lParam1 != 0 || info == nullptr) return kRefused;
      info->idIcon = applet.icon;
      info->idName = pages::str::kAppletName;
      info->idInfo = pages::str::kAppletInfo;
      info->lData = 0;
      return kDone;
    }
    case CPL_DBLCLK:
      withApplication([&] { applet.show(hwndCPl); });
      return kDone;
    default:
      return kDone;
  }
}

int32_t loadString(pages::Program program, uint32_t id, char* buffer, int32_t size) {
  if (buffer == nullptr || size <= 0) return 0;
  const std::string text = text::utf8ToCp1252(pages::stringOf(program, static_cast<int>(id)));
  return static_cast<int32_t>(text::copyCString(buffer, static_cast<size_t>(size), text));
}

void withApplication(const std::function<void()>& body) {
  // Qt allows one application object per process, so the host's must be reused when it exists.
  if (QApplication::instance() != nullptr) {
    body();
    return;
  }
  // QApplication keeps references to argc and argv, so they have static storage and outlive it.
  static int argc = 1;
  static char name[] = "vokapplet";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  body();
}

}  // namespace vok::applets
