// vokprobe: the test utility of the client control, started by the server's main window.
#include "tools/uikit/program.h"
#include "tools/vokprobe/probe_window.h"

int main() {
  const vok::ui::QtApp app("vokprobe");
  return vok::probe::run();
}
