// The splash window, offscreen: the start checks, its geometry and release label, the band's
// segments and steps, and its close by WM_CLOSE through the window layer (in this process and
// from another one, as the server sends it), or by itself when the server's window goes.
#include "tools/voksplash/splash_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <thread>

#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "platform/version.h"
#include "platform/window_testing.h"
#include "tools/uikit/testing/ui_testing.h"

namespace vok::splash {
namespace {

using ui::testing::spinUntil;

// A window of the server's main window class, as a running server has.
class ServerMainWindow {
 public:
  // The class has to be registered before a window of it can be created. The result is kept so
  // that the destructor unregisters the class only if this object registered it.
  ServerMainWindow() {
    win::WNDCLASS wc;
    wc.lpfnWndProc = win::DefWindowProc;
    wc.lpszClassName = core::kMainWindowClass;
    registered_ = win::RegisterClass(wc) != 0;
    hwnd_ = win::CreateWindow(core::kMainWindowClass, "VOK Manager");
  }
  // The window goes first, since a class cannot be unregistered while a window of it exists.
  ~ServerMainWindow() {
    destroy();
    if (registered_) win::UnregisterClass(core::kMainWindowClass);
  }
  // A test may call this early to play a server that has died. Clearing the handle makes the
  // destructor's later call do nothing.
  void destroy() {
    if (hwnd_ != 0) win::DestroyWindow(hwnd_);
    hwnd_ = 0;
  }
  win::HWND get() const { return hwnd_; }

 private:
  bool registered_ = false;
  win::HWND hwnd_ = 0;
};

class Splash : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget or pixmap is made, so it is set up
  // ahead of all tests of the suite.
  static void SetUpTestSuite() { ui::testing::ensureApp(); }
  win::testing::RuntimeDir runtime_;
};

TEST_F(Splash, ItShowsOnlyForRunWithTheServersWindowThere) {
  EXPECT_EQ(serverWindowToShowFor("/RUN"), 0u);  // no server running
  const ServerMainWindow server;
  ASSERT_NE(server.get(), 0u);
  struct Case {
    const char* commandLine;
    bool shows;
  };
  // The server's window exists for all these cases, so a 0 can come only from the command line.
  // Letter case is ignored, but the whole text must match: a leading space or a further word is
  // refused.
  for (const Case& c :
       {Case{"/RUN", true}, Case{"/run", true}, Case{"/Run", true}, Case{"", false},
        Case{"RUN", false}, Case{"/RUN x", false}, Case{" /RUN", false}, Case{"/RUNNING", false}})
    EXPECT_EQ(serverWindowToShowFor(c.commandLine), c.shows ? server.get() : 0u) << c.commandLine;
}

TEST_F(Splash, TheReleaseLabelComesFromThePrivateBuild) {
  EXPECT_EQ(releaseText("1821"), QStringLiteral("1.82"));
  EXPECT_EQ(releaseText("18"), QStringLiteral("18"));
  // Reads the version from the built program itself, so the label is also checked with the build
  // number it really carries.
  const std::optional<version::VersionInfo> program =
      version::read(std::string(VOK_BIN_DIR) + "/voksplash");
  ASSERT_TRUE(program);
  EXPECT_EQ(releaseText(program->privateBuild()), QStringLiteral("1.82"));
}

TEST_F(Splash, TheWindowsGeometryLabelAndBand) {
  SplashWindow w(releaseText("1821"), 0);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // The window is one and a half times as high as the picture: 130 + 65 = 195.
  EXPECT_EQ(w.size(), QSize(382, 130 + 65));
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("VOK Manager"));
  EXPECT_TRUE(w.published());
  EXPECT_NE(win::FindWindow(core::kSplashWindowClass, "VOK Manager"), 0u);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  EXPECT_EQ(w.frameGeometry().topLeft(),
            QPoint(screen.width() / 2 - w.width() / 2, screen.height() / 2 - w.height() / 2));
  const QRect client = w.clientRect();
  // 131 is the picture's height of 130 and a gap of one pixel; the label's 140 below is 130 + 10.
  EXPECT_EQ(w.bandRect(), QRect(client.left(), client.top() + 131, client.width(), 6));
  const QLabel* label = w.releaseLabel();
  EXPECT_EQ(label->text(), QStringLiteral("1.82"));
  const int textWidth = QFontMetrics(label->font()).horizontalAdvance(label->text());
  EXPECT_EQ(label->width(), textWidth + 5);
  // Left plus width is one past the last pixel. QRect::right() would be one less, so both sides of
  // the comparison use the sum.
  EXPECT_EQ(label->geometry().left() + label->width(), client.left() + client.width());
  EXPECT_EQ(label->y(), client.top() + 140);
  EXPECT_EQ(w.bandTimer().interval(), 300);
  EXPECT_TRUE(w.bandTimer().isActive());
}

TEST_F(Splash, TheBandsColoursMoveOneSegmentRightEachStep) {
  // The band as the real window has it: 382 pixels less a border of 2 on each side leave 378, and
  // the top is 2 + 130 + 1 = 133.
  const QRect band(2, 133, 378, 6);
  const int w = band.width() / kBandSegments;  // 25
  const auto segments = bandSegments(band, kBandSegments - 1);
  // Segment 0 can widen only to the right, because the band ends on its left: 25 + 1 = 26 pixels.
  // Segment 1 grows on both sides to 27 and starts one pixel early.
  EXPECT_EQ(segments[0].rect, QRect(band.left(), band.top(), w + 1, 6));  // widened, kept inside
  EXPECT_EQ(segments[1].rect, QRect(band.left() + w - 1, band.top(), w + 2, 6));
  EXPECT_EQ(segments[14].rect.right(), band.right());  // the last ends at the band's edge
  EXPECT_EQ(segments[0].colour, QColor(45, 45, 255));  // colour 14
  EXPECT_EQ(segments[1].colour, QColor(255, 255, 255));
  // Turns count down, so k follows k + 1. For each of the 14 pairs, the colour of segment j must
  // turn up in segment j + 1.
  for (int k = 0; k < kBandSegments - 1; ++k) {
    const auto now = bandSegments(band, k + 1);
    const auto next = bandSegments(band, k);
    for (int j = 0; j + 1 < kBandSegments; ++j)
      EXPECT_EQ(next[static_cast<size_t>(j + 1)].colour, now[static_cast<size_t>(j)].colour);
  }

  // On the window: the middle of segment 1 takes segment 0's colour after one step.
  SplashWindow splash(QStringLiteral("1.82"), 0);
  const QRect r = splash.bandRect();
  // Points in the middle of a segment, at x = 2 + 12 = 14 and 2 + 25 + 12 = 39, stay clear of the
  // pixels where neighbours overlap.
  const QPoint mid0(r.left() + w / 2, r.top() + 3);
  const QPoint mid1(r.left() + w + w / 2, r.top() + 3);
  // grab() renders the widget into a pixmap, so the window need not be shown for this.
  const QColor before = splash.grab().toImage().pixelColor(mid0);
  EXPECT_EQ(before, QColor(45, 45, 255));
  EXPECT_EQ(splash.bandTurn(), kBandSegments - 1);
  splash.advanceBand();
  EXPECT_EQ(splash.bandTurn(), kBandSegments - 2);
  EXPECT_EQ(splash.grab().toImage().pixelColor(mid1), before);
}

TEST_F(Splash, TheServersWmCloseEndsIt) {
  const ServerMainWindow server;
  std::atomic<bool> sent{false};
  // show() below blocks this thread in its event loop, so a second thread has to wait for the
  // window and post the message. It gives up after 20 seconds.
  std::thread closer([&] {
    const uint32_t start = clock::tickCount();
    while (clock::ticksSince(start) < 20000) {
      if (const win::HWND s = win::FindWindow(core::kSplashWindowClass, nullptr); s != 0) {
        sent = win::PostMessage(s, win::WM_CLOSE, 0, 0);
        return;
      }
      clock::sleepMs(10);
    }
  });
  EXPECT_EQ(show(server.get(), QStringLiteral("1.82")), 0);
  // The thread must be joined before its object is destroyed, or the program would terminate;
  // after that, sent has its final value.
  closer.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(win::FindWindow(core::kSplashWindowClass, nullptr), 0u);
}

TEST_F(Splash, ItClosesItselfWhenTheServersWindowIsGone) {
  ServerMainWindow server;
  SplashWindow w(QStringLiteral("1.82"), server.get());
  bool closed = false;
  w.setOnClosed([&] { closed = true; });
  w.show();
  // Longer than the watch interval of 1000 ms, so at least one check has seen the living window
  // and left the splash open.
  ui::testing::spinFor(1200);
  EXPECT_FALSE(closed);
  server.destroy();
  // The next check is due within a second; the rest of the 5 seconds is room for a slow machine.
  EXPECT_TRUE(spinUntil([&] { return closed; }, 5000));
}

// The program as the server starts it: with "/RUN" and the server's window it shows its window
// until the WM_CLOSE from this process; otherwise it ends at once.
TEST_F(Splash, TheProgramAsTheServerStartsAndClosesIt) {
  // The started programs inherit this variable, so they run without a display.
  vok::testing::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
  const std::string program = std::string(VOK_BIN_DIR) + "/voksplash";
  for (const char* arg : {"/RUN", "/start"}) {  // no server window yet: both end at once
    const pid_t pid = proc::startProgram(program, {arg});
    ASSERT_GT(pid, 0);
    // Declining to show a window counts as success, so the exit status is 0 for the right argument
    // too.
    EXPECT_EQ(proc::waitProgram(pid, 20000), 0) << arg;
  }
  const ServerMainWindow server;
  // Now the server's window exists, so only the wrong argument can make the program end.
  const pid_t other = proc::startProgram(program, {"/start"});
  EXPECT_EQ(proc::waitProgram(other, 20000), 0);
  EXPECT_EQ(win::FindWindow(core::kSplashWindowClass, nullptr), 0u);
  const pid_t pid = proc::startProgram(program, {"/RUN"});
  ASSERT_GT(pid, 0);
  win::HWND splash = 0;
  // The condition stores the handle as it polls. The result of the wait is not used; the check
  // below fails if the time ran out.
  spinUntil([&] { return (splash = win::FindWindow(core::kSplashWindowClass, nullptr)) != 0; },
            20000);
  ASSERT_NE(splash, 0u);
  EXPECT_TRUE(win::PostMessage(splash, win::WM_CLOSE, 0, 0));
  // The program has to end by itself after the posted message, again with status 0.
  EXPECT_EQ(proc::waitProgram(pid, 20000), 0);
}

}  // namespace
}  // namespace vok::splash
