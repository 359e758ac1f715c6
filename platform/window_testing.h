// Fixtures of the window and sync tests: a private runtime folder, classes whose procedure is a
// lambda, windows on threads of their own, the peer process, and bounded pumping. Tests and
// benchmarks only.
#pragma once

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace vok::win::testing {

// Every window test gets its own runtime folder.
class RuntimeDir {
 public:
  RuntimeDir() : env_("VOK_RUNTIME_DIR", dir_.path()) {}
  const std::string& path() const { return dir_.path(); }

 private:
  vok::testing::TempDir dir_;
  vok::testing::ScopedEnv env_;
};

// A class registered for the scope; its name is made unique in the process.
class ScopedClass {
 public:
  explicit ScopedClass(WNDPROC proc, std::string base = "VOKTESTCLASS") {
    static std::atomic<int> counter{0};
    name_ = base + std::to_string(++counter) + ".0";
    WNDCLASS wc;
    wc.lpfnWndProc = std::move(proc);
    wc.lpszClassName = name_.c_str();
    atom_ = RegisterClass(wc);
  }
  ~ScopedClass() { UnregisterClass(name_.c_str()); }
  ScopedClass(const ScopedClass&) = delete;
  ScopedClass& operator=(const ScopedClass&) = delete;
  const char* name() const { return name_.c_str(); }
  bool registered() const { return atom_ != 0; }

 private:
  std::string name_;
  ATOM atom_ = 0;
};

// A window of the calling thread, destroyed at the end of the scope.
class ScopedWindow {
 public:
  explicit ScopedWindow(const char* className, const char* title = "", HWND parent = 0,
                        void* param = nullptr)
      : hwnd_(CreateWindow(className, title, parent, param)) {}
  ~ScopedWindow() {
    if (hwnd_ != 0 && IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  ScopedWindow(const ScopedWindow&) = delete;
  ScopedWindow& operator=(const ScopedWindow&) = delete;
  HWND get() const { return hwnd_; }
  operator HWND() const { return hwnd_; }

 private:
  HWND hwnd_;
};

// A window of the class on a thread of its own running GetMessage until WM_QUIT.
class WindowThread {
 public:
  explicit WindowThread(const char* className) {
    std::promise<std::pair<HWND, uint32_t>> ready;
    auto made = ready.get_future();
    thread_ = std::thread([&ready, className] {
      const HWND hwnd = CreateWindow(className, "");
      ready.set_value({hwnd, currentThreadId()});
      if (hwnd == 0) return;
      MSG msg;
      while (GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
    });
    std::tie(hwnd_, threadId_) = made.get();
  }
  ~WindowThread() { stop(); }
  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

  HWND hwnd() const { return hwnd_; }
  uint32_t threadId() const { return threadId_; }
  void stop() {
    if (!thread_.joinable()) return;
    PostThreadMessage(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }

 private:
  std::thread thread_;
  HWND hwnd_ = 0;
  uint32_t threadId_ = 0;
};

// Runs the calling thread's messages until done() or the time is up; false on time-out.
inline bool pumpUntil(const std::function<bool()>& done, uint32_t timeoutMs = 5000) {
  const uint32_t start = clock::tickCount();
  for (;;) {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    if (done()) return true;
    if (clock::ticksSince(start) >= timeoutMs) return false;
    WaitMessage(10);
  }
}

// Runs the calling thread's messages for a while.
inline void pumpFor(uint32_t ms) {
  pumpUntil([] { return false; }, ms);
}

// The peer program (window_peer.h), killed at the end of the scope.
class Peer {
 public:
  explicit Peer(const std::vector<std::string>& args)
      : pid_(proc::startProgram(std::string(VOK_BIN_DIR) + "/vok_window_peer", args)) {}
  ~Peer() { kill(); }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    proc::waitProgram(pid_, 5000);
    pid_ = -1;
  }
  // The exit status, -1 when it did not end in time (it is killed then).
  int wait(int timeoutMs) {
    const int status = proc::waitProgram(pid_, timeoutMs);
    if (status >= 0) pid_ = -1;
    return status;
  }

 private:
  pid_t pid_;
};

// Polls FindWindow until the class shows up.
inline HWND waitForWindow(const char* className, uint32_t timeoutMs = 5000) {
  const uint32_t start = clock::tickCount();
  for (;;) {
    if (const HWND hwnd = FindWindow(className, nullptr)) return hwnd;
    if (clock::ticksSince(start) >= timeoutMs) return 0;
    clock::sleepMs(5);
  }
}

inline LPARAM asLParam(const void* p) { return static_cast<LPARAM>(reinterpret_cast<intptr_t>(p)); }

template <typename T>
const T* fromLParam(LPARAM l) {
  return reinterpret_cast<const T*>(static_cast<intptr_t>(l));
}

// Copy-data test payloads: n bytes with NULs inside.
inline std::string payload(size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<char>(i % 5 == 2 ? 0 : (i * 37 + 11) & 0xFF);
  return bytes;
}

}  // namespace vok::win::testing
