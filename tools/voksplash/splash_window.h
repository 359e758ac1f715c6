// The splash window shown while the server starts: the picture 102, a band of blues moving one
// segment to the right every 300 ms below it, and the release label at the right. It is the
// window "VOKSPLASHCLASS" of the window layer, which the server closes with WM_CLOSE once its
// start-up is done; it also closes by itself when the server's main window is gone (a server
// that died while starting leaves no splash on top of everything).
//
// Thread: the GUI thread (which also pumps the window layer's queue); the band moves on a timer
// of that thread.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "platform/window.h"

class QLabel;

namespace vok::ui {
class PublishedWindow;
}

namespace vok::splash {

// The band's colours, from white to blue.
inline constexpr std::array<QRgb, 15> kBandColours = {
    qRgb(255, 255, 255), qRgb(250, 250, 255), qRgb(234, 234, 255), qRgb(217, 217, 255),
    qRgb(202, 202, 255), qRgb(183, 183, 255), qRgb(164, 164, 255), qRgb(145, 145, 255),
    qRgb(130, 130, 255), qRgb(113, 113, 255), qRgb(98, 98, 255),   qRgb(81, 81, 255),
    qRgb(74, 74, 255),   qRgb(60, 60, 255),   qRgb(45, 45, 255)};
inline constexpr int kBandSegments = static_cast<int>(kBandColours.size());

struct BandSegment {
  QRect rect;
  QColor colour;
};
// The band's segments in painting order for the turn k (kBandSegments - 1 down to 0): segment j
// starts at left + j * (width / segments), the last one ends at the band's right edge, each is
// widened by a pixel on both sides (within the band) and has colour (k + j) modulo the colours.
std::array<BandSegment, kBandSegments> bandSegments(const QRect& band, int k);

// The release label's text from the program's own PrivateBuild ("182" shows "1.82").
QString releaseText(const std::string& privateBuild);

class SplashWindow : public QWidget {
 public:
  // serverWindow: the server's main window, watched while the splash is up (0: not watched).
  SplashWindow(const QString& release, win::HWND serverWindow);
  ~SplashWindow() override;

  QRect clientRect() const;
  QRect bandRect() const;  // in the client area
  // The turn of the band (kBandSegments - 1 down to 0, then again).
  int bandTurn() const;
  // One step of the band, as its timer makes every 300 ms.
  void advanceBand();
  const QLabel* releaseLabel() const { return label_; }
  const QTimer& bandTimer() const { return band_; }
  bool published() const;
  void setOnClosed(std::function<void()> onClosed) { onClosed_ = std::move(onClosed); }

  static constexpr int kBandStepMs = 300;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QPixmap picture_;
  QSize pictureSize_;
  QLabel* label_ = nullptr;
  QTimer band_;
  QTimer serverWatch_;
  int step_ = 0;
  std::unique_ptr<ui::PublishedWindow> published_;
  std::function<void()> onClosed_;
};

// The start checks: the command line is "/RUN" (ignoring case) and the server's main window
// exists. The server's window, or 0 when the program must end at once without a window.
win::HWND serverWindowToShowFor(const std::string& commandLine);
// The splash for that server until it is closed; the loop's exit code.
int show(win::HWND serverWindow, const QString& release);

}  // namespace vok::splash
