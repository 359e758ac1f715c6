// The log viewer's main window: menu 109, accelerators 109, toolbar 1005, status bar 1000 and
// the read-only text pane in a fixed-width font, on a client area with the background pattern
// and a sunken edge. It is also the window "LOGVIEWER" of the window layer, so other processes
// find it; WM_CLOSE closes it and WM_COMMAND runs a command.
//
// The current file is the one the block commands work on: the command line's file at start,
// then the file last opened. run() is the program: the window, the loop, and at the end the
// deletion of the command line's file (a copy of the log the server made for the viewer).
//
// Thread: the GUI thread (which also pumps the window layer's queue).
#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "tools/vokview/log_blocks.h"
#include "tools/vokview/viewer_dialogs.h"

class QLabel;
class QPlainTextEdit;

namespace vok::ui {
class PublishedWindow;
}

namespace vok::view {

// How the window asks for a file to open: the open dialog (chooseLogFile) or a test's stand-in.
using FileChooser = std::function<std::optional<OpenChoice>(QWidget* parent, bool withRange)>;

class ViewerWindow : public QMainWindow {
 public:
  explicit ViewerWindow(std::string commandLine, FileChooser chooser = chooseLogFile);
  ~ViewerWindow() override;

  // Runs a command of menu 109 (as the menu, the toolbar, an accelerator or WM_COMMAND do);
  // false for a number that is not one.
  bool runCommand(int command);

  const std::string& currentFile() const { return currentFile_; }
  QPlainTextEdit* pane() const { return pane_; }
  QAction* action(int command) const;
  QString statusText() const;
  bool published() const;
  // Called once the window has closed (run() ends its loop there).
  void setOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void openFile();
  void openFiltered();
  void closeFile();
  void filter();
  void blockList();
  void exitProgram();
  void about();

  void makeActions();
  void makeMenus();
  void makeToolBar();
  void display(const Loaded& loaded);
  // After any load: the notice for TooLarge, and the block commands on for Ok only.
  void afterLoad(LoadResult result);
  // After an open (at start, or from the menu): the status line and the file commands.
  void afterOpen(const std::string& path, LoadResult result);
  void setFileCommands(bool on);
  void setBlockCommands(bool on);

  struct Command {
    int number;
    void (ViewerWindow::*handler)();
  };
  static const Command kCommands[];

  const std::string commandLine_;
  FileChooser chooser_;
  std::string currentFile_;
  std::map<int, QAction*> actions_;
  QPlainTextEdit* pane_ = nullptr;
  QLabel* status_ = nullptr;
  std::unique_ptr<ui::PublishedWindow> published_;
  std::function<void()> onClosed_;
};

// The program: shows the command line's file (when the text is not empty), runs the loop until
// the window ends, then deletes that file. The loop's exit code.
int run(const std::string& commandLine, FileChooser chooser = chooseLogFile);

}  // namespace vok::view
