// The small windows the main window opens: the wait window (238), the job load window (286),
// the About dialog (103) and the control properties dialog (258).
//
// Thread: the main thread.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <string>

namespace vok::ui {

// 238: a small window without caption showing message 129 or 128 beside a five-frame animation
// (bitmap 270 for message 129, else 246) advancing every 500 ms, with the wait cursor.
class WaitWindow : public QWidget {
 public:
  static constexpr int kFrames = 5;
  static constexpr int kFrameMs = 500;
  WaitWindow(QWidget* owner, int messageNumber);
  ~WaitWindow() override;
  int frame() const { return frame_; }

 private:
  void advance();

  QLabel* animation_;
  QTimer timer_;
  int bitmap_;
  int frame_ = 0;
};

// 286 "Carico lavoro": a tool window showing "%d lavori" with the number it is sent.
class JobLoadWindow : public QWidget {
 public:
  explicit JobLoadWindow(QWidget* owner);
  void setJobs(int jobs);

 private:
  QLabel* count_;
};

// 103: the program's name, release and build.
class AboutDialog : public QDialog {
 public:
  explicit AboutDialog(QWidget* owner);
};

// 258: the device control of a status tile: its name, the ProgID of CTRLn, the CLSID found for
// it (without braces) and the FileVersion of the library registered for that CLSID.
struct ControlProperties {
  std::string name;  // UTF-8
  std::string progId;
  std::string clsid;
  std::string fileVersion;
};
ControlProperties controlProperties(int control, const std::string& name);

class ControlPropertiesDialog : public QDialog {
 public:
  ControlPropertiesDialog(QWidget* owner, const ControlProperties& p);
};

}  // namespace vok::ui
