/*
 * Joins a program's arguments into one text and starts Qt with a made-up argument list.
 */
#include "tools/uikit/program.h"

namespace vok::ui {

std::string argumentText(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

QtApp::QtApp(const char* programName) : name_(programName) {
  // QApplication keeps references to argc_ and argv_, so they and name_ are members declared
  // before app_ and outlive it.
  argv_[0] = name_.data();
  app_ = std::make_unique<QApplication>(argc_, argv_);
}

QtApp::~QtApp() = default;

}  // namespace vok::ui
