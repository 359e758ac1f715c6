/*
 * Builds and runs a topmost window of fixed size with a picture, a moving colour band and a
 * release label. serverWindowToShowFor decides first whether there is anything to show; show then
 * owns the message pump, the window and the event loop until the window closes. One timer advances
 * step_, from which painting derives the band's colours, and another polls the server's window. A
 * vanished server and a WM_CLOSE both lead to closeEvent, which stops the timers and calls the
 * callback that ends the loop.
 */
#include "tools/voksplash/splash_window.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "lib/wire/messages.h"
#include "platform/qt/window_qt.h"
#include "platform/text.h"
#include "platform/version.h"
#include "tools/uikit/published_window.h"
#include "tools/uikit/string_table.h"
#include "tools/uikit/widgets.h"

namespace vok::splash {

namespace {

using ui::qs;

enum class S : int { Title = 1 };
inline constexpr ui::StringEntry kStrings[] = {
    {int(S::Title), "VOK Manager"},
};
static_assert(ui::uniqueIds(kStrings));
consteval std::string_view text(S id) { return ui::findString(kStrings, static_cast<int>(id)); }

constexpr std::string_view kPicture = "voksplash_102";
constexpr std::string_view kIcon = "voksplash_106";
constexpr QSize kPictureSize(382, 130);  // what picture 102 measures
constexpr QRgb kLightGrey = qRgb(192, 192, 192);
constexpr const char* kFontFamily = "Verdana";
constexpr int kFontPixels = 32;
constexpr int kBandTop = 1;  // below the picture
constexpr int kBandHeight = 6;
constexpr int kTextTop = 10;    // below the picture
constexpr int kLabelSpare = 5;  // pixels right of the release text
constexpr int kFrameWidth = 2;  // the border and the dialog frame, drawn by the window
constexpr int kServerWatchMs = 1000;

}  // namespace

std::array<BandSegment, kBandSegments> bandSegments(const QRect& band, int k) {
  std::array<BandSegment, kBandSegments> segments;
  const int w = band.width() / kBandSegments;
  for (int j = 0; j < kBandSegments; ++j) {
    const int left = band.left() + j * w;
    // The last segment takes what the division leaves over: a band of 378 pixels gives w = 25, 15
    // * 25 = 375, so the last one spans 28 pixels before widening.
    const int right = j == kBandSegments - 1 ? band.left() + band.width() : left + w;
    // A QRect made from two points includes both, so this reaches one pixel beyond the segment on
    // each side. Neighbours overlap, and the one painted later wins.
    const QRect widened(QPoint(left - 1, band.top()), QPoint(right, band.bottom()));
    segments[static_cast<size_t>(j)] = {
        widened.intersected(band),
        QColor::fromRgb(kBandColours[static_cast<size_t>((k + j) % kBandSegments)])};
  }
  return segments;
}

QString releaseText(const std::string& privateBuild) {
  return QString::fromStdString(version::releaseLabel(privateBuild));
}

// The size is read from picture_, which works because picture_ is declared first and so
// initialized first. If the picture did not load, the constant keeps the layout the same.
SplashWindow::SplashWindow(const QString& release, win::HWND serverWindow)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(ui::picture(kPicture)),
      pictureSize_(picture_.isNull() ? kPictureSize : picture_.size()) {
  setWindowTitle(qs(text(S::Title)));
  setWindowIcon(QIcon(ui::picture(kIcon)));
  setCursor(Qt::BusyCursor);
  QPalette grey = palette();
  grey.setColor(QPalette::Window, QColor::fromRgb(kLightGrey));
  setPalette(grey);
  setAutoFillBackground(true);
  setFixedSize(pictureSize_.width(), pictureSize_.height() + pictureSize_.height() / 2);

  QFont font(QString::fromLatin1(kFontFamily));
  font.setPixelSize(kFontPixels);
  font.setWeight(QFont::Normal);
  label_ = new QLabel(release, this);
  label_->setFont(font);
  const QFontMetrics metrics(label_->font());
  const int labelWidth = metrics.horizontalAdvance(release) + kLabelSpare;
  const QRect client = clientRect();
  label_->setGeometry(client.left() + client.width() - labelWidth,
                      client.top() + pictureSize_.height() + kTextTop, labelWidth,
                      metrics.height());
  ui::centerOn(*this, nullptr);

  // Qt's default coarse timer may be off by 5 percent, which is 15 ms at this interval.
  band_.setTimerType(Qt::PreciseTimer);
  connect(&band_, &QTimer::timeout, this, [this] { advanceBand(); });
  band_.start(kBandStepMs);
  if (serverWindow != 0) {
    connect(&serverWatch_, &QTimer::timeout, this, [this, serverWindow] {
      if (!win::IsWindow(serverWindow)) close();
    });
    serverWatch_.start(kServerWatchMs);
  }
  published_ = std::make_unique<ui::PublishedWindow>(
      core::kSplashWindowClass, std::string(text(S::Title)),
      [this](win::UINT m, win::WPARAM, win::LPARAM) -> std::optional<win::LRESULT> {
        if (m != win::WM_CLOSE) return std::nullopt;
        // Queued, so that the window closes from the event loop after this handler has returned,
        // not in the middle of the message.
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
        return 0;
      });
}

// Defined here because the header only declares PublishedWindow, and unique_ptr needs the complete
// type to delete it.
SplashWindow::~SplashWindow() = default;

QRect SplashWindow::clientRect() const {
  return rect().adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth);
}

QRect SplashWindow::bandRect() const {
  const QRect client = clientRect();
  return QRect(client.left(), client.top() + pictureSize_.height() + kBandTop, client.width(),
               kBandHeight);
}

// Steps 0, 1 and 14 give turns 14, 13 and 0. Because the turn falls, colour (k + j) moves to the
// next higher j, which is to the right.
int SplashWindow::bandTurn() const { return kBandSegments - 1 - step_ % kBandSegments; }

void SplashWindow::advanceBand() {
  step_ = (step_ + 1) % kBandSegments;
  update(bandRect());
}

bool SplashWindow::published() const { return published_ && published_->ok(); }

void SplashWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect client = clientRect();
  p.setClipRect(client);
  if (!picture_.isNull()) p.drawPixmap(client.topLeft(), picture_);
  const QRect band = bandRect();
  p.fillRect(band, Qt::white);
  for (const BandSegment& s : bandSegments(band, bandTurn())) p.fillRect(s.rect, s.colour);
  // The picture and band were clipped to keep them off the border; the two-pixel panel needs the
  // full rectangle.
  p.setClipping(false);
  qDrawWinPanel(&p, rect(), palette(), false);
}

void SplashWindow::closeEvent(QCloseEvent* event) {
  band_.stop();
  serverWatch_.stop();
  QWidget::closeEvent(event);
  // The callback may be unset, and it runs only for an accepted close.
  if (event->isAccepted() && onClosed_) onClosed_();
}

win::HWND serverWindowToShowFor(const std::string& commandLine) {
  if (!text::equalsNoCase(commandLine, core::kSplashArgument)) return 0;
  return win::FindWindow(core::kMainWindowClass, nullptr);
}

int show(win::HWND serverWindow, const QString& release) {
  // Declared before the window, so it is destroyed after it and serves the queue for the window's
  // whole life.
  const win::qt::QueuePump pump;
  SplashWindow window(release, serverWindow);
  QEventLoop loop;
  window.setOnClosed([&loop] { loop.exit(0); });
  window.show();
  return loop.exec();
}

}  // namespace vok::splash
