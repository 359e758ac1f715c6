// What the end-to-end tests (and the demo client) need to drive a real server: a private
// installation (registry, runtime folder, Root, simulator folder), the vokserver process, a
// local client (a window of this process, reached by the server's window messages and
// copy-data) and a network client (a UDP socket on loopback).
//
// Thread: a test's own thread; each LocalClient has a window thread of its own.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing.h"
#include "platform/window.h"

namespace vok::e2e {

// The programs of this build.
std::string binPath(const std::string& program);

// Starts a program with no signal blocked, its standard output and error appended to outFile
// (inherited when empty); its pid, -1 when it could not be started.
pid_t spawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& outFile);

// Runs a program and waits (at most timeoutMs) for its exit status; -1 when it did not end.
int runProgram(const std::string& program, const std::vector<std::string>& args, int timeoutMs,
               std::string* output = nullptr);

// A program running beside the test, its standard output and error collected in a file;
// killed at the end of the scope when it still runs.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::string& program, const std::vector<std::string>& args);
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  bool started() const { return pid_ > 0; }
  // What it wrote so far.
  std::string output() const;
  // True when its output holds text within timeoutMs.
  bool waitForOutput(const std::string& text, uint32_t timeoutMs) const;
  // Its exit status when it ended within timeoutMs, else -1.
  int wait(int timeoutMs);

 private:
  std::string outFile_;
  pid_t pid_ = -1;
};

// A UDP port that was free a moment ago.
uint16_t freeUdpPort();

// A UDP port taken by this process (on every address) for the scope, as another program would
// hold it; held() is false when something else had it already.
class UdpPortHolder {
 public:
  explicit UdpPortHolder(uint16_t port);
  ~UdpPortHolder();
  UdpPortHolder(const UdpPortHolder&) = delete;
  UdpPortHolder& operator=(const UdpPortHolder&) = delete;
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// A private installation in a temporary folder. The environment of this process points at it
// (VOK_REGISTRY, VOK_RUNTIME_DIR, VOK_SIM_DIR), so the server started from here, voksimctl and
// this process's own windows and registry reads all share it.
class Installation {
 public:
  Installation();
  bool ok() const { return ok_; }
  const std::string& root() const { return root_; }
  std::string ioRoot() const { return root_ + "/io"; }
  std::string simDir() const { return dir_.path() + "/sim"; }
  std::string logFile() const { return root_ + "/log/VOKServer.log"; }
  uint16_t port() const { return port_; }
  // The name a client gives its job file in IN: "<computer name>-<name>".
  std::string jobName(const std::string& name) const;
  // Writes a job file into IN under its client name; the name the server is told.
  std::string putJob(const std::string& name, const std::string& xml) const;
  std::string resultFile(const std::string& jobName) const;
  // voksimctl with the words; its exit status.
  int simctl(const std::vector<std::string>& words, std::string* output = nullptr) const;

 private:
  vok::testing::TempDir dir_;
  vok::testing::ScopedEnv registry_;
  vok::testing::ScopedEnv runtime_;
  vok::testing::ScopedEnv sim_;
  std::string root_;
  uint16_t port_ = 0;
  bool ok_ = false;
};

// The vokserver process, killed at the end of the scope when it still runs.
class ServerProcess {
 public:
  explicit ServerProcess(const Installation& inst) : inst_(inst) {}
  ~ServerProcess() { kill(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // Starts "vokserver --headless" and waits until it answers a state of 34 or 35 and the
  // exchange folders have been cleared; false when that did not happen in time.
  [[nodiscard]] bool start(uint32_t timeoutMs = 30000);
  pid_t pid() const { return pid_; }
  win::HWND coreWindow() const;
  win::HWND checkWindow() const;
  // SIGTERM; the exit status when it ended within timeoutMs, else -1.
  int terminate(int timeoutMs = 20000);
  // Waits for the process to end by itself.
  int wait(int timeoutMs);
  void kill();
  bool running() const { return pid_ > 0; }
  // Standard error of the server.
  std::string errors() const;

 private:
  const Installation& inst_;
  pid_t pid_ = -1;
  std::string errFile_;
};

// One message or copy-data record that reached a client window.
struct Notice {
  win::UINT msg = 0;  // WM_COPYDATA for copy-data
  win::WPARAM wp = 0;
  win::LPARAM lp = 0;
  uintptr_t dwData = 0;  // copy-data only
  std::string text;      // copy-data only
};

// A local client: a window of its own thread that collects what the server sends to it.
class LocalClient {
 public:
  LocalClient();
  ~LocalClient();
  LocalClient(const LocalClient&) = delete;
  LocalClient& operator=(const LocalClient&) = delete;

  win::HWND window() const { return window_; }
  void setCore(win::HWND core) { core_ = core; }
  win::HWND core() const { return core_; }
  // Sends a request to the core window; nullopt when the send failed or timed out.
  std::optional<win::LRESULT> send(win::UINT msg, win::WPARAM wp, win::LPARAM lp,
                                   uint32_t timeoutMs = 30000) const;
  std::optional<win::LRESULT> sendTo(win::HWND target, win::UINT msg, win::WPARAM wp,
                                     win::LPARAM lp, uint32_t timeoutMs = 30000) const;
  // A copy-data request (wParam: this client's window).
  std::optional<win::LRESULT> copyData(uintptr_t dwData, const std::string& bytes,
                                       uint32_t timeoutMs = 30000) const;
  // The first notice that matches (removed from the queue), waiting at most timeoutMs.
  std::optional<Notice> waitFor(const std::function<bool(const Notice&)>& match,
                                uint32_t timeoutMs = 30000);
  std::optional<Notice> waitForMessage(win::UINT msg, uint32_t timeoutMs = 30000);
  std::optional<Notice> waitForCopyData(uintptr_t dwData, uint32_t timeoutMs = 30000);
  // Everything received so far, in order (left in the queue).
  std::vector<Notice> received();
  void clear();

 private:
  void run();
  win::LRESULT handle(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l);

  std::string className_;
  std::thread thread_;
  std::atomic<uint32_t> threadId_{0};
  win::HWND window_ = 0;
  win::HWND core_ = 0;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Notice> notices_;
};

// A network client: a UDP socket on loopback that sends requests to the server's port and
// receives the replies and notices on the same socket.
class NetClient {
 public:
  // from: the loopback address the socket is bound to (network order), 127.0.0.1 unless given
  // (another one such as 127.0.0.2 stands for another PC).
  explicit NetClient(uint16_t serverPort, in_addr_t from = htonl(INADDR_LOOPBACK));
  ~NetClient();
  NetClient(const NetClient&) = delete;
  NetClient& operator=(const NetClient&) = delete;

  void send(const std::string& text) const;
  void sendBytes(const void* data, size_t n) const;
  // The next datagram, or "" after timeoutMs.
  std::string receive(uint32_t timeoutMs = 10000);
  // The first datagram that starts with prefix (the others stay), waiting at most timeoutMs.
  std::optional<std::string> waitFor(const std::string& prefix, uint32_t timeoutMs = 30000);
  // send() then waitFor(prefix).
  std::optional<std::string> ask(const std::string& text, const std::string& prefix,
                                 uint32_t timeoutMs = 30000);
  // Drops every datagram received so far.
  void drain();
  const sockaddr_in& address() const { return self_; }
  void closeSocket();

 private:
  int fd_ = -1;
  sockaddr_in server_{};
  sockaddr_in self_{};
  std::deque<std::string> pending_;
};

// "<END>123-0" -> {123, 0}.
std::pair<int32_t, int32_t> pairOf(const std::string& datagram);
// "<LOCKSTS>77" -> 77.
int32_t numberOf(const std::string& datagram);

// The text of a file ("" when it cannot be read), converted from CP1252.
std::string readText(const std::string& path);
// True when the file shows up (or, wanted false, goes) within timeoutMs.
bool waitForFile(const std::string& path, bool wanted, uint32_t timeoutMs);

}  // namespace vok::e2e
