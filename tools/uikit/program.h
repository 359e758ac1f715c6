// What the three window programs share at start: the argument text and the Qt application.
//
// The command line belongs to the program: Qt gets only the program's name, so it never reads
// or removes an argument (a path beginning with "-style" stays a path). Qt's own settings come
// from the environment (QT_QPA_PLATFORM, DISPLAY).
//
// Thread: the main thread.
#pragma once

#include <QApplication>
#include <memory>
#include <string>

namespace vok::ui {

// The arguments after the program's name, joined by one blank each and otherwise unchanged
// (quotes stay): the text a Windows program receives as its command line.
std::string argumentText(int argc, const char* const* argv);

// The Qt application of a program, made with the program's name only.
class QtApp {
 public:
  explicit QtApp(const char* programName);
  ~QtApp();
  QtApp(const QtApp&) = delete;
  QtApp& operator=(const QtApp&) = delete;

 private:
  std::string name_;
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  std::unique_ptr<QApplication> app_;
};

}  // namespace vok::ui
