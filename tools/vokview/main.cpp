// vokview: the log viewer. vokview [PATH]: the whole argument text is the path of a file to show
// at once (a copy of the server log made for the viewer), deleted when the viewer ends.
#include "tools/uikit/program.h"
#include "tools/vokview/viewer_window.h"

int main(int argc, char** argv) {
  const std::string commandLine = vok::ui::argumentText(argc, argv);
  const vok::ui::QtApp app("vokview");
  return vok::view::run(commandLine);
}
