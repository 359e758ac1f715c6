// voksplash: the splash window of the server's start. voksplash /RUN: started by the server,
// closed by it; any other command line, or no server running, ends it at once.
#include "platform/version.h"
#include "tools/uikit/program.h"
#include "tools/voksplash/splash_window.h"

int main(int argc, char** argv) {
  const vok::win::HWND server =
      vok::splash::serverWindowToShowFor(vok::ui::argumentText(argc, argv));
  if (server == 0) return 0;
  const std::optional<vok::version::VersionInfo> own = vok::version::readSelf();
  const vok::ui::QtApp app("voksplash");
  return vok::splash::show(server, vok::splash::releaseText(own ? own->privateBuild() : ""));
}
