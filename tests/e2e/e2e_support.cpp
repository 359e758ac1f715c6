/*
 * Drives a real server from a test: child programs are spawned and reaped, a temporary
 * installation is set up, and requests go out as window messages or UDP datagrams. Installation
 * comes first, because it sets the environment and port that the spawned server and the clients of
 * this process share. ServerProcess then starts the server and polls until it is ready, after
 * which clients can look up its windows or send to its port. Both client kinds queue what arrives
 * and let a test pick out one item, leaving the others for later waits. Waits are bounded by a
 * timeout and report failure through their return value.
 */
#include "tests/e2e/e2e_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "lib/wire/result_file.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "server/core/protocol/server_socket.h"

// Handed to each child at spawn, so variables that Installation has set in this process reach the
// installer, the server and the other tools.
extern char** environ;

namespace vok::e2e {

namespace {

constexpr uint32_t kPollMs = 20;
constexpr const char* kStartMarker = "e2e-start-marker";

// With WNOHANG, waitpid returns 0 while the child runs. Once it has ended, the same call reaps it,
// so a caller that gets false must forget the pid, as ServerProcess::start does. The pid > 0 test
// matters because waitpid(-1) would reap whichever child ended first.
bool alive(pid_t pid) {
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, WNOHANG) == 0;
}

}  // namespace

pid_t spawnProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& outFile) {
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of all, which must neither grow nor go away before
  // posix_spawn returns. The list ends with a null pointer, as exec requires.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!outFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // File actions run in the order they were added, so standard output is already the file here.
    // Both streams then share one open file and its append position, which keeps their output in
    // the order written.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  }
  // The child starts with no signal blocked, whatever the test's threads do.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  // Without this flag the mask set above would be ignored and the child would inherit the calling
  // thread's mask.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  // posix_spawn returns an error number rather than -1 and does not search PATH, so program must
  // be a usable path. On failure the content of pid is unspecified, hence the explicit -1.
  if (posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return pid;
}

std::string binPath(const std::string& program) { return std::string(VOK_BIN_DIR) + "/" + program; }

int runProgram(const std::string& program, const std::vector<std::string>& args, int timeoutMs,
               std::string* output) {
  // mkstemp replaces the X characters in place, so from then on pattern holds the real file name.
  // The descriptor is closed at once because the child opens the file by name.
  char pattern[] = "/tmp/vok-e2e-out-XXXXXX";
  const int fd = ::mkstemp(pattern);
  if (fd >= 0) ::close(fd);
  const pid_t pid = spawnProgram(program, args, pattern);
  const int status = pid > 0 ? proc::waitProgram(pid, timeoutMs) : -1;
  // A negative status with a valid pid means the program did not end in time. It is killed and
  // then waited for, so that no zombie stays behind; whatever it wrote before that is still read
  // below.
  if (status < 0 && pid > 0) {
    ::kill(pid, SIGKILL);
    proc::waitProgram(pid, 5000);
  }
  if (output != nullptr) fs::readFile(pattern, *output);
  ::unlink(pattern);
  return status;
}

BackgroundProgram::BackgroundProgram(const std::string& program,
                                     const std::vector<std::string>& args) {
  char pattern[] = "/tmp/vok-e2e-bg-XXXXXX";
  const int fd = ::mkstemp(pattern);
  // Without an output file nothing is started: pid_ stays -1, started() is false and the
  // destructor has nothing to do.
  if (fd < 0) return;
  ::close(fd);
  outFile_ = pattern;
  pid_ = spawnProgram(program, args, outFile_);
}

BackgroundProgram::~BackgroundProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    proc::waitProgram(pid_, 5000);
  }
  if (!outFile_.empty()) ::unlink(outFile_.c_str());
}

std::string BackgroundProgram::output() const {
  std::string s;
  fs::readFile(outFile_, s);
  return s;
}

// The whole file is read again in each round, so a text that the program wrote in several pieces
// is still found. The search comes before the time check, so even a timeout of 0 looks once.
bool BackgroundProgram::waitForOutput(const std::string& text, uint32_t timeoutMs) const {
  const uint32_t start = clock::tickCount();
  while (output().find(text) == std::string::npos) {
    if (clock::ticksSince(start) >= timeoutMs) return false;
    clock::sleepMs(kPollMs);
  }
  return true;
}

int BackgroundProgram::wait(int timeoutMs) {
  if (pid_ <= 0) return -1;
  const int status = proc::waitProgram(pid_, timeoutMs);
  // Once the exit status is collected the pid may be reused by the system, so it is dropped to
  // keep the destructor from killing a stranger. After a timeout it is kept, and wait() can be
  // called again.
  if (status >= 0) pid_ = -1;
  return status;
}

// SOCK_CLOEXEC keeps spawned programs from inheriting the socket, which would hold the port beyond
// this object's life.
UdpPortHolder::UdpPortHolder(uint16_t port) : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(port);
  held_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

UdpPortHolder::~UdpPortHolder() {
  if (fd_ >= 0) ::close(fd_);
}

// Binding to port 0 lets the kernel choose, and getsockname tells which port it chose. The socket
// is closed before returning, so the port is not reserved and another process may take it before
// the server does.
uint16_t freeUdpPort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// --- Installation ------------------------------------------------------------------------------

Installation::Installation()
    : registry_("VOK_REGISTRY", dir_.file("registry.db")),
      runtime_("VOK_RUNTIME_DIR", dir_.file("run")),
      sim_("VOK_SIM_DIR", dir_.file("sim")),
      root_(dir_.file("root")) {
  std::string out;
  // The environment members are built before this body runs, so the installer already works on the
  // private registry and folders. The port is stored only after the installer has returned 0
  // within 60 seconds.
  ok_ = runProgram(binPath("vokinstall"), {"--root", root_}, 60000, &out) == 0;
  port_ = freeUdpPort();
  ok_ = ok_ && config::setPortNumber(port_);
}

std::string Installation::jobName(const std::string& name) const {
  return config::computerName() + "-" + name;
}

std::string Installation::putJob(const std::string& name, const std::string& xml) const {
  // The bare file name is returned, not its path, and is also what resultFile() expects. On a
  // computer named PC1, the name "a" gives "PC1-a".
  const std::string job = jobName(name);
  fs::writeFileAtomic(ioRoot() + "/IN/" + job, xml);
  return job;
}

std::string Installation::resultFile(const std::string& job) const {
  return ioRoot() + "/OUT/" + protocol::resultFileName(job);
}

int Installation::simctl(const std::vector<std::string>& words, std::string* output) const {
  return runProgram(binPath("voksimctl"), words, 20000, output);
}

// --- ServerProcess ----------------------------------------------------------------------------

bool ServerProcess::start(uint32_t timeoutMs) {
  // The server clears the exchange folders after its start-up; a marker in TEMP (the last
  // folder cleared) tells when that is done.
  const std::string marker = inst_.ioRoot() + "/TEMP/" + kStartMarker;
  // The marker must exist before the server is spawned. Written later, its absence could mean "not
  // yet written" as well as "cleared".
  fs::writeFileAtomic(marker, "x");
  errFile_ = inst_.root() + "/vokserver.err";
  pid_ = spawnProgram(binPath("vokserver"), {"--headless"}, errFile_);
  if (pid_ <= 0) return false;
  const uint32_t start = clock::tickCount();
  while (clock::ticksSince(start) < timeoutMs) {
    // A server that ends during start-up is noticed here instead of using up the whole timeout.
    // alive() has already reaped it, so pid_ is reset.
    if (!alive(pid_)) {
      pid_ = -1;
      return false;
    }
    const win::HWND check = checkWindow();
    win::LRESULT state = 0;
    // The tests run from cheap to decisive: both windows exist, the check window answers within 2
    // seconds, its state is 34 or 35, and the marker is gone. If one fails, the next round starts
    // over with a fresh window lookup.
    if (check != 0 && coreWindow() != 0 &&
        win::SendMessageTimeout(check, core::VOK_GETSTATE, 0, 0, win::SMTO_NORMAL, 2000, &state) !=
            0 &&
        (state == 34 || state == 35) && !fs::exists(marker)) {
      return true;
    }
    clock::sleepMs(kPollMs);
  }
  // On a timeout pid_ is kept, so running() stays true and the destructor still ends the process.
  return false;
}

win::HWND ServerProcess::coreWindow() const {
  return win::FindWindow(core::kCoreWindowClass, nullptr);
}
win::HWND ServerProcess::checkWindow() const {
  return win::FindWindow(core::kCheckWindowClass, nullptr);
}

int ServerProcess::terminate(int timeoutMs) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  // When the server does not end in time, wait() keeps the pid, so a later kill() still reaches
  // it.
  return wait(timeoutMs);
}

int ServerProcess::wait(int timeoutMs) {
  if (pid_ <= 0) return -1;
  const int status = proc::waitProgram(pid_, timeoutMs);
  if (status >= 0) pid_ = -1;
  return status;
}

void ServerProcess::kill() {
  // Makes a repeated call harmless, such as the destructor's after a test has already stopped the
  // server.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  proc::waitProgram(pid_, 10000);
  pid_ = -1;
}

std::string ServerProcess::errors() const {
  std::string s;
  fs::readFile(errFile_, s);
  return s;
}

// --- LocalClient ------------------------------------------------------------------------------

LocalClient::LocalClient() {
  static std::atomic<int> counter{0};
  // The process id and a counter make the class name unique among the clients of this process and
  // of test processes running beside it, for example "E2ECLIENTCLASS4711-2" for the second client
  // of process 4711.
  className_ = "E2ECLIENTCLASS" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  std::promise<win::HWND> made;
  auto ready = made.get_future();
  thread_ = std::thread([this, &made] {
    win::WNDCLASS wc;
    wc.lpfnWndProc = [this](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
      return handle(h, m, w, l);
    };
    wc.lpszClassName = className_.c_str();
    win::RegisterClass(wc);
    // Stored before the promise is fulfilled, so the id is known by the time the constructor
    // returns and the destructor can address the thread.
    threadId_ = win::currentThreadId();
    // The window is created on the thread that runs the message loop, because a window's messages
    // are delivered to the thread that created it.
    const win::HWND hwnd = win::CreateWindow(className_.c_str(), "");
    made.set_value(hwnd);
    if (hwnd == 0) return;
    win::MSG msg;
    while (win::GetMessage(&msg, 0, 0, 0) > 0) win::DispatchMessage(&msg);
    win::DestroyWindow(hwnd);
  });
  // Blocks until the window thread has reported its window. A value of 0 means creation failed and
  // that thread is ending.
  window_ = ready.get();
}

LocalClient::~LocalClient() {
  if (thread_.joinable()) {
    // WM_QUIT makes GetMessage return 0, which ends the loop; the thread then destroys its own
    // window. Joining before the class is unregistered ensures that no window of the class is left
    // and that handle() no longer runs on this object.
    win::PostThreadMessage(threadId_.load(), win::WM_QUIT, 0, 0);
    thread_.join();
  }
  win::UnregisterClass(className_.c_str());
}

win::LRESULT LocalClient::handle(win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
  Notice n{m, w, l, 0, {}};
  // Tested before the WM_USER comparison, because WM_COPYDATA lies below WM_USER and would
  // otherwise go to the default procedure. The bytes are copied since the sender's record is valid
  // only while the message is being handled. The length comes from cbData, so no terminating zero
  // is needed.
  if (m == win::WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const win::COPYDATASTRUCT*>(static_cast<intptr_t>(l));
    n.dwData = cds->dwData;
    n.text.assign(static_cast<const char*>(cds->lpData), cds->cbData);
  } else if (m < win::WM_USER) {
    return win::DefWindowProc(h, m, w, l);
  }
  {
    std::lock_guard g(lock_);
    notices_.push_back(std::move(n));
  }
  changed_.notify_all();
  return 1;
}

std::optional<win::LRESULT> LocalClient::sendTo(win::HWND target, win::UINT msg, win::WPARAM wp,
                                                win::LPARAM lp, uint32_t timeoutMs) const {
  win::LRESULT result = 0;
  // Zero from SendMessageTimeout means no answer came, which nullopt keeps apart from a server
  // that answered 0.
  if (win::SendMessageTimeout(target, msg, wp, lp, win::SMTO_NORMAL, timeoutMs, &result) == 0)
    return std::nullopt;
  return result;
}

std::optional<win::LRESULT> LocalClient::send(win::UINT msg, win::WPARAM wp, win::LPARAM lp,
                                              uint32_t timeoutMs) const {
  return sendTo(core_, msg, wp, lp, timeoutMs);
}

std::optional<win::LRESULT> LocalClient::copyData(uintptr_t dwData, const std::string& bytes,
                                                  uint32_t timeoutMs) const {
  // The record points into bytes without copying them and lives only for the duration of this
  // call.
  win::COPYDATASTRUCT cds{dwData, static_cast<uint32_t>(bytes.size()), bytes.data()};
  return send(win::WM_COPYDATA, window_, static_cast<win::LPARAM>(reinterpret_cast<intptr_t>(&cds)),
              timeoutMs);
}

std::optional<Notice> LocalClient::waitFor(const std::function<bool(const Notice&)>& match,
                                           uint32_t timeoutMs) {
  // The lock is held while match runs, so match must not call received(), clear() or another wait
  // on this client. wait_until releases it while sleeping, which lets the window thread add
  // notices.
  std::unique_lock g(lock_);
  // A fixed deadline keeps unrelated notices from extending the wait: each one wakes the loop and
  // causes a new scan, but the end time stays the same.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    for (auto it = notices_.begin(); it != notices_.end(); ++it) {
      if (!match(*it)) continue;
      Notice n = *it;
      notices_.erase(it);
      return n;
    }
    if (changed_.wait_until(g, deadline) == std::cv_status::timeout) return std::nullopt;
  }
}

std::optional<Notice> LocalClient::waitForMessage(win::UINT msg, uint32_t timeoutMs) {
  return waitFor([msg](const Notice& n) { return n.msg == msg; }, timeoutMs);
}

std::optional<Notice> LocalClient::waitForCopyData(uintptr_t dwData, uint32_t timeoutMs) {
  return waitFor(
      [dwData](const Notice& n) { return n.msg == win::WM_COPYDATA && n.dwData == dwData; },
      timeoutMs);
}

std::vector<Notice> LocalClient::received() {
  std::lock_guard g(lock_);
  // The copy is made under the lock, so the caller can walk through it while new notices arrive.
  return {notices_.begin(), notices_.end()};
}

void LocalClient::clear() {
  std::lock_guard g(lock_);
  notices_.clear();
}

// --- NetClient --------------------------------------------------------------------------------

NetClient::NetClient(uint16_t serverPort, in_addr_t from) {
  // The socket is bound with port 0, so the kernel assigns one, and self_ then holds the actual
  // address for address().
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = from;
  ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof self_;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&self_), &len);
  server_.sin_family = AF_INET;
  server_.sin_port = htons(serverPort);
  // Where the server listens: its host name's first address, or every interface (then loopback).
  const in_addr_t bound = protocol::serverBindAddress(proc::hostName().c_str());
  server_.sin_addr.s_addr = bound == htonl(INADDR_ANY) ? htonl(INADDR_LOOPBACK) : bound;
}

NetClient::~NetClient() { closeSocket(); }

void NetClient::closeSocket() {
  if (fd_ >= 0) ::close(fd_);
  // Marks the socket as closed, so that the destructor does not close the same descriptor number
  // again after an explicit closeSocket().
  fd_ = -1;
}

void NetClient::send(const std::string& text) const { sendBytes(text.data(), text.size()); }

void NetClient::sendBytes(const void* data, size_t n) const {
  ::sendto(fd_, data, n, 0, reinterpret_cast<const sockaddr*>(&server_), sizeof server_);
}

std::string NetClient::receive(uint32_t timeoutMs) {
  // Datagrams that waitFor() set aside arrived earlier than those still in the socket, so they are
  // handed out first, oldest first.
  if (!pending_.empty()) {
    std::string s = pending_.front();
    pending_.pop_front();
    return s;
  }
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeoutMs)) <= 0) return {};
  char buf[2048];
  const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::optional<std::string> NetClient::waitFor(const std::string& prefix, uint32_t timeoutMs) {
  // Looks through the datagrams kept by earlier waits before reading the socket. With a timeout of
  // 0 this is the only place searched.
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->rfind(prefix, 0) != 0) continue;
    std::string s = *it;
    pending_.erase(it);
    return s;
  }
  const uint32_t start = clock::tickCount();
  while (clock::ticksSince(start) < timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    const uint32_t left = timeoutMs - clock::ticksSince(start);
    // Each poll lasts at most 200 ms. With a timeout of 450 ms and no traffic, the polls last
    // about 200, 200 and 50 ms.
    if (::poll(&p, 1, static_cast<int>(std::min<uint32_t>(left, 200))) <= 0) continue;
    char buf[2048];
    const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n <= 0) continue;
    std::string s(buf, static_cast<size_t>(n));
    if (s.rfind(prefix, 0) == 0) return s;
    // A datagram with another prefix is kept in order of arrival for a later waitFor() or
    // receive(). A test can thus wait for a reply and afterwards for an event that overtook it.
    pending_.push_back(std::move(s));
  }
  return std::nullopt;
}

void NetClient::drain() {
  pending_.clear();
  // Reads until nothing has come for 200 ms, so datagrams still on their way have a chance to be
  // dropped too. An empty datagram also ends the loop.
  while (!receive(200).empty()) {
  }
}

std::optional<std::string> NetClient::ask(const std::string& text, const std::string& prefix,
                                          uint32_t timeoutMs) {
  send(text);
  return waitFor(prefix, timeoutMs);
}

// --- Texts and files --------------------------------------------------------------------------

std::pair<int32_t, int32_t> pairOf(const std::string& datagram) {
  const size_t bracket = datagram.find('>');
  const std::string arg = bracket == std::string::npos ? datagram : datagram.substr(bracket + 1);
  // The search starts at index 1 so that a leading minus sign stays with the first number: "-5-3"
  // is split at index 2 and gives {-5, 3}. Without a second hyphen the whole argument is the first
  // number and the second is 0.
  const size_t hyphen = arg.find('-', 1);
  return {text::atol32(arg.substr(0, hyphen)),
          hyphen == std::string::npos ? 0 : text::atol32(arg.substr(hyphen + 1))};
}

int32_t numberOf(const std::string& datagram) {
  const size_t bracket = datagram.find('>');
  return text::atol32(bracket == std::string::npos ? datagram : datagram.substr(bracket + 1));
}

std::string readText(const std::string& path) {
  std::string s;
  // An unreadable file and an empty one both give "", so a caller that must tell them apart has to
  // check for existence itself.
  if (!fs::readFile(path, s)) return {};
  return text::cp1252ToUtf8(s);
}

bool waitForFile(const std::string& path, bool wanted, uint32_t timeoutMs) {
  const uint32_t start = clock::tickCount();
  // The state is checked before the time, so a file that is already as wanted succeeds even with a
  // timeout of 0.
  while (fs::exists(path) != wanted) {
    if (clock::ticksSince(start) >= timeoutMs) return false;
    clock::sleepMs(kPollMs);
  }
  return true;
}

}  // namespace vok::e2e
