// Test doubles of the server for the client's tests: the core and check windows of a server
// on this PC (each on a thread of its own, in the test's process), and a server's datagram
// socket on the loopback address. Both answer every request of the client protocol from a
// script the test sets, record what they received, and send notices and events on demand.
// Tests only.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/wire/server_states.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace vok::client::testing {

// What the fake server answers.
struct Script {
  std::atomic<int32_t> state{core::kStateReady};
  std::atomic<int32_t> build{18201};
  std::atomic<int32_t> lockId{77};  // 0: refused
  std::atomic<int32_t> unlockAnswer{0};
  std::atomic<int32_t> nextJob{100};     // job, command and direct I/O ids
  std::atomic<int32_t> startAnswer{-1};  // -1: the next id
  std::atomic<int32_t> commandResult{0};
  std::atomic<int32_t> sessionResult{0};
  std::atomic<int32_t> shutdownAnswer{1};
  std::atomic<int32_t> regAnswer{1};
  std::atomic<uint32_t> timeoutValue{(2u << 16) | 6000u};
  std::atomic<int32_t> replyDelayMs{0};  // before each reply
  std::atomic<bool> silent{false};       // no reply at all
  std::mutex textMutex;
  std::string extraInfo;  // sent before the answer of a synchronous command
  std::string folderIn = "/srv/io/IN";
  std::string folderOut = "/srv/io/OUT";
  std::string dtd = "/srv/VOKJob.dtd";
  // Asynchronous commands and direct I/O end by themselves with commandResult.
  std::atomic<bool> endAsyncCommands{true};
  // The outcome every JOBOUTCOME is answered with, and the refused count.
  std::atomic<int32_t> outcomeState{0};
  std::atomic<int32_t> outcomeCode{0};
  std::atomic<int32_t> refused{0};
};

// One request received, as text: "MSG wParam lParam payload" (local), or the datagram.
using Received = std::vector<std::string>;

class FakeLocalServer {
 public:
  explicit FakeLocalServer(bool withCoreWindow = true);
  ~FakeLocalServer();
  FakeLocalServer(const FakeLocalServer&) = delete;
  FakeLocalServer& operator=(const FakeLocalServer&) = delete;

  Script& script() { return script_; }
  Received received();
  size_t count(const std::string& prefix);
  win::HWND client() const { return client_.load(); }
  // Posts a notice to the registered client (or to window).
  void post(win::UINT msg, int32_t wParam, int32_t lParam, win::HWND window = 0);
  // Sends an event as copy-data from the core thread to every client window registered.
  void sendEvent(uint32_t dwData, const std::string& text);
  void stop();

 private:
  win::LRESULT coreProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
  win::LRESULT checkProc(win::HWND, win::UINT, win::WPARAM, win::LPARAM);
  void record(std::string line);
  void copyBack(win::HWND to, uint32_t dwData, const std::string& text);

  Script script_;
  std::mutex mutex_;
  Received received_;
  std::atomic<win::HWND> client_{0};
  std::vector<win::HWND> clients_;
  std::deque<std::pair<uint32_t, std::string>> events_;
  std::thread core_;
  std::thread check_;
  uint32_t coreThread_ = 0;
  uint32_t checkThread_ = 0;
  win::HWND coreWindow_ = 0;
  win::HWND checkWindow_ = 0;
};

class FakeNetworkServer {
 public:
  FakeNetworkServer();
  ~FakeNetworkServer();
  FakeNetworkServer(const FakeNetworkServer&) = delete;
  FakeNetworkServer& operator=(const FakeNetworkServer&) = delete;

  Script& script() { return script_; }
  uint16_t port() const { return port_; }
  Received received();
  size_t count(const std::string& prefix);
  // Sends text to the last client address seen (from the server's socket, or from another
  // socket when fromStranger).
  void notify(const std::string& text, bool fromStranger = false);
  // Waits until a datagram beginning with prefix has been received; false on time-out.
  bool waitFor(const std::string& prefix, uint32_t timeoutMs = 5000);

 private:
  void loop();
  void answer(const std::string& datagram, const sockaddr_in& from);
  void sendTo(const std::string& text, const sockaddr_in& to);

  Script script_;
  int fd_ = -1;
  int stranger_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  Received received_;
  sockaddr_in client_{};
  std::thread thread_;
};

// A private registry and runtime folder with the client's settings, for one test.
class ClientEnvironment {
 public:
  ClientEnvironment();
  const std::string& dir() const { return dir_.path(); }
  std::string logFile() const { return dir_.file("client.log"); }
  std::string readLog() const;

 private:
  vok::testing::TempDir dir_;
  vok::testing::ScopedEnv registry_;
  vok::testing::ScopedEnv runtime_;
};

}  // namespace vok::client::testing
