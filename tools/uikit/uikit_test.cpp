// The window programs' kit: the argument text, the published window of the window layer
// handling what another thread sends it from the Qt loop, and the toolbar strip's mask.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <atomic>
#include <thread>

#include "platform/files.h"
#include "platform/qt/window_qt.h"
#include "platform/window_testing.h"
#include "tools/uikit/program.h"
#include "tools/uikit/published_window.h"
#include "tools/uikit/testing/ui_testing.h"
#include "tools/uikit/widgets.h"

namespace vok::ui {
namespace {

// The program's name is left out and the rest joined by single blanks, so a path with a blank
// comes out whole even when the shell split it: "/tmp/a" and "b.log" give "/tmp/a b.log".
TEST(ArgumentText, JoinsTheArgumentsAsTheyCame) {
  struct Case {
    std::vector<const char*> argv;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{"vokview"}, ""},
      {{"vokview", "/tmp/VOKServer.log_"}, "/tmp/VOKServer.log_"},
      {{"vokview", "/tmp/a b/log.txt"}, "/tmp/a b/log.txt"},
      {{"vokview", "/tmp/a", "b.log"}, "/tmp/a b.log"},
      {{"vokview", "\"/tmp/q.log\""}, "\"/tmp/q.log\""},  // not unquoted
      {{"voksplash", "-style", "x"}, "-style x"},         // nothing is Qt's
  };
  for (const Case& c : cases)
    EXPECT_EQ(argumentText(static_cast<int>(c.argv.size()), c.argv.data()), c.text);
}

TEST(PublishedWindow, FoundByClassAndItsMessagesRunInTheQtLoop) {
  win::testing::RuntimeDir runtime;
  testing::ensureApp();
  // The handler runs only while the Qt loop turns, through this pump; it is made before the window
  // and so outlives it.
  win::qt::QueuePump pump;
  std::vector<win::UINT> got;
  PublishedWindow published("VOKTESTPUBLISHED", "Prova",
                            [&](win::UINT m, win::WPARAM w, win::LPARAM) {
                              if (m == win::WM_CLOSE || m == win::WM_COMMAND) {
                                // A command is recorded by its number and a close by the message
                                // itself, so one list shows both and their order: 104, then
                                // WM_CLOSE.
                                got.push_back(m == win::WM_COMMAND ? static_cast<win::UINT>(w) : m);
                                return std::optional<win::LRESULT>(7);
                              }
                              return std::optional<win::LRESULT>();
                            });
  ASSERT_TRUE(published.ok());
  // Asked for in lower case on purpose: class names are compared without regard to case.
  EXPECT_EQ(win::FindWindow("voktestpublished", "Prova"), published.handle());
  std::atomic<win::LRESULT> answer{0};
  // SendMessage waits until the handler has answered on the window's thread, so it needs a thread
  // of its own while this one turns the loop. PostMessage returns at once.
  std::thread other([&] {
    answer = win::SendMessage(published.handle(), win::WM_COMMAND, 104, 0);
    win::PostMessage(published.handle(), win::WM_CLOSE, 0, 0);
  });
  EXPECT_TRUE(testing::spinUntil([&] { return got.size() == 2; }));
  // Joined only after the loop has run: joined earlier, this thread would wait for the other while
  // its SendMessage waited for this one.
  other.join();
  EXPECT_EQ(answer, 7);
  EXPECT_EQ(got, (std::vector<win::UINT>{104, win::WM_CLOSE}));
  // WM_CLOSE was the handler's: the layer window is still there.
  EXPECT_TRUE(win::IsWindow(published.handle()));
}

TEST(PublishedWindow, AnUnusableRuntimeFolderLeavesItUnpublished) {
  vok::testing::TempDir dir;
  vok::testing::ScopedEnv runtime("VOK_RUNTIME_DIR", dir.file("not-a-folder"));
  // A plain file stands where the folder should be, so the runtime folder can be neither made nor
  // used.
  ASSERT_TRUE(fs::writeFileAtomic(dir.file("not-a-folder"), "x"));
  PublishedWindow published("VOKTESTUNPUBLISHED", "", {});
  EXPECT_FALSE(published.ok());
}

TEST(StripIcons, TheTransparentColourIsMaskedOut) {
  testing::ensureApp();
  QImage strip(64, 32, QImage::Format_RGB32);
  strip.fill(QColor(0, 255, 0));
  // The red square covers columns 40 to 47 and rows 8 to 15 of the strip. Cut into images 32 wide,
  // it falls in the second one at columns 8 to 15, so pixel (10, 10) is red there and transparent
  // in the first.
  QPainter(&strip).fillRect(QRect(40, 8, 8, 8), Qt::red);
  const std::vector<QIcon> icons = stripIcons(QPixmap::fromImage(strip), 2, QColor(0, 255, 0));
  ASSERT_EQ(icons.size(), 2u);
  const QImage second = icons[1].pixmap(32, 32).toImage();
  EXPECT_EQ(second.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(second.pixelColor(10, 10), QColor(Qt::red));
  EXPECT_EQ(icons[0].pixmap(32, 32).toImage().pixelColor(10, 10).alpha(), 0);
}

}  // namespace
}  // namespace vok::ui
