// The test utility's form "Utility di test": it hosts one client control (VOKMI) in local
// mode, copies a chosen exchange file into the server's input folder and has the server execute
// it, once or every few seconds, shows the end of each job in its status bar and asks the
// operator how to go on when a job reports an error. The control's events run on the Qt loop
// (the thread's window-layer queue is pumped by a QueuePump, which the caller makes).
//
// The message boxes and the About form are made by the functions below, so the screenshots
// show the very boxes the form shows.
//
// Thread: the GUI thread (the control's thread).
#pragma once

#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "client/control/vokmi_control.h"
#include "tools/uikit/about_box.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace vok::probe {

struct ProbeOptions {
  // The loop's unit: the slider's seconds are this many milliseconds (tests shorten it).
  int msPerSecond = 1000;
  // The first tick of StartTimer, when the form connects to the server.
  int startTimerMs = 500;
  // The file dialog "..." opens; nothing when the user cancels. Default: CmdDialog.
  std::function<std::optional<QString>(QWidget* parent)> chooseFile;
  // After each Execute of a job file, with its bare name (tests, screenshots).
  std::function<void(const std::string& name)> onExecuted;
};

class ProbeWindow : public QMainWindow {
 public:
  explicit ProbeWindow(ProbeOptions options = {});
  ~ProbeWindow() override;

  static constexpr size_t kPanels = 2;
  // The status bar's panels (0 and 1).
  QString panel(size_t index) const;
  const QTimer& startTimer() const { return startTimer_; }
  const QTimer& loopTimer() const { return loopTimer_; }
  void setOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  class Events;

  void connectToServer();
  void browse();
  void executeOnce();
  void startLoop();
  void loopTick();
  void stopLoop();
  void showInterval(int seconds);
  // The step the buttons and the loop share: the file into IN (emptying IN of its job files
  // and trying again when the copy fails), then Execute with its bare name.
  void executeFile(const QString& path);
  void emptyInputFolder();
  void jobEnded(int32_t jobId, int32_t jobCode);
  // Asks the operator the questions of the jobs, in order, one box at a time.
  void askOperator();
  void about();
  void setOperative(bool on);

  ProbeOptions options_;
  client::VOKMI control_;
  std::unique_ptr<Events> events_;
  QString remembered_;  // the exchange file last executed
  QLineEdit* fileName_ = nullptr;
  QPushButton* browse_ = nullptr;
  QPushButton* execute_ = nullptr;
  QSlider* interval_ = nullptr;
  QLabel* caption_ = nullptr;
  QPushButton* loop_ = nullptr;
  QPushButton* loopEnd_ = nullptr;
  std::array<QLabel*, kPanels> panels_{};
  QTimer startTimer_;
  QTimer loopTimer_;
  bool waitCursor_ = false;
  std::deque<std::pair<int32_t, int32_t>> questions_;  // job id, error code
  bool asking_ = false;
  std::function<void()> onClosed_;
};

// The About form "About...".
class AboutForm : public ui::AboutBox {
 public:
  explicit AboutForm(QWidget* parent);
};

// The message boxes of the form.
std::unique_ptr<QMessageBox> serverDownBox(QWidget* parent);
std::unique_ptr<QMessageBox> initErrorBox(QWidget* parent, int32_t code);
std::unique_ptr<QMessageBox> copyErrorBox(QWidget* parent, int32_t code);
// The operator's question on a job's error; description in UTF-8.
std::unique_ptr<QMessageBox> questionBox(QWidget* parent, int32_t jobId, int32_t errorCode,
                                         const QString& description);

// The program: the form until it closes; the loop's exit code.
int run(ProbeOptions options = {});

}  // namespace vok::probe
