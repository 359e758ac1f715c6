/*
 * Checks that Qt's event loop alone serves a window's queue: a worker thread sends, posts and arms
 * a timer, and the third tick posts the quit code that ends app.exec().
 */
#include "platform/qt/window_qt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/window.h"
#include "platform/window_testing.h"

namespace vok::win::qt {
namespace {

using testing::RuntimeDir;
using testing::ScopedClass;
using testing::ScopedWindow;

TEST(QueuePumpTest, QtLoopRunsSentPostedAndTimerMessages) {
  RuntimeDir runtime;
  int argc = 1;
  char name[] = "window_qt_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  std::atomic<int> posted{0};
  std::atomic<int> ticks{0};
  ScopedClass cls([&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    switch (m) {
      case WM_USER:
        return static_cast<LRESULT>(w) + 1;
      case WM_USER + 1:
        ++posted;
        return 0;
      case WM_TIMER:
        // Killing the timer first keeps ticks at 3; the 5 then reaches app.exec() through drain()
        // and the default onQuit.
        if (++ticks == 3) {
          KillTimer(h, 1100);
          PostQuitMessage(5);
        }
        return 0;
      default:
        return DefWindowProc(h, m, w, l);
    }
  });
  const ScopedWindow main(cls.name(), "VOK Manager");
  ASSERT_NE(main.get(), 0u);
  QueuePump pump;
  ASSERT_TRUE(pump.active());
  std::atomic<LRESULT> answer{0};
  std::thread worker([&] {
    // Blocks until the handler returns 41 + 1, so answer is set before the timer that ends the
    // loop exists.
    answer = SendMessage(main, WM_USER, 41, 0);  // answered from inside Qt's loop
    PostMessage(main, WM_USER + 1, 0, 0);
    SetTimer(main, 1100, 20);
  });
  // Exit code -1 differs from 5, so running out of time fails the check below.
  QTimer::singleShot(10000, &app, [] { QCoreApplication::exit(-1); });  // bound
  EXPECT_EQ(app.exec(), 5);
  worker.join();
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(ticks, 3);
}

}  // namespace
}  // namespace vok::win::qt
