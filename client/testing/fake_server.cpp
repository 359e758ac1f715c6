/*
 * Plays the server for client tests, without a register. One fake owns the server's two windows on
 * threads of their own, the other answers datagrams on the loopback address; both record what they
 * receive and take their answers from script_, which a test can change between calls. A test reads
 * the record back through received and count, and can send events or notices of its own to the
 * client. ClientEnvironment supplies the registry values, folders and log file that the client
 * reads, so it has to exist before a control is built.
 */
#include "client/testing/fake_server.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "lib/settings/config.h"
#include "lib/wire/job_outcome.h"
#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/text.h"

namespace vok::client::testing {

namespace {

using namespace vok::win;

// Tells the core window's thread to send one queued event; it is the fakes' own message and no
// part of the server's protocol.
constexpr UINT kEmitEvent = WM_APP + 1;

// Stops at the first zero byte, so a text sent with its terminator and one sent without it are
// recorded alike: AB followed by a zero gives AB. A null pointer gives an empty text.
std::string textOf(const COPYDATASTRUCT* cds) {
  std::string s(static_cast<const char*>(cds->lpData), cds->lpData ? cds->cbData : 0);
  return s.substr(0, s.find('\0'));
}

// Starts a thread with one window of a class whose procedure is proc; returns its ids.
std::thread windowThread(const char* className, WNDPROC proc, HWND* window, uint32_t* threadId) {
  WNDCLASS wc;
  wc.lpfnWndProc = std::move(proc);
  wc.lpszClassName = className;
  RegisterClass(wc);  // already registered by an earlier fake: the same procedure shape
  // The caller waits on this until the thread has stored the window and the thread id, so both can
  // be used as soon as the function returns.
  std::promise<void> ready;
  auto made = ready.get_future();
  // The window is made inside the thread because a window's messages go to the thread that created
  // it.
  std::thread t([&ready, className, window, threadId] {
    *window = CreateWindow(className, "");
    *threadId = currentThreadId();
    ready.set_value();
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
    // Done here after WM_QUIT, since a window can be destroyed only by its own thread.
    if (*window != 0 && IsWindow(*window)) DestroyWindow(*window);
  });
  made.wait();
  return t;
}

}  // namespace

// --- The local server -------------------------------------------------------------------------

// The window classes of the fakes are registered once per process; their procedures reach the
// fake of the moment through this pointer.
static std::atomic<FakeLocalServer*> gLocal{nullptr};

// The pointer is set before the threads start, so the first message already finds this fake.
// Without the core window the server looks alive, but the client finds no window for its requests.
FakeLocalServer::FakeLocalServer(bool withCoreWindow) {
  gLocal = this;
  check_ = windowThread(
      core::kCheckWindowClass,
      [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // A message that comes while no fake is set gets the default handling.
        FakeLocalServer* s = gLocal.load();
        return s ? s->checkProc(h, m, w, l) : DefWindowProc(h, m, w, l);
      },
      &checkWindow_, &checkThread_);
  if (withCoreWindow) {
    core_ = windowThread(
        core::kCoreWindowClass,
        [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
          FakeLocalServer* s = gLocal.load();
          return s ? s->coreProc(h, m, w, l) : DefWindowProc(h, m, w, l);
        },
        &coreWindow_, &coreThread_);
  }
}

FakeLocalServer::~FakeLocalServer() {
  // The threads are joined before the pointer is cleared and the members go, so no window
  // procedure can still be using this object.
  stop();
  gLocal = nullptr;
}

// The joinable checks allow a test to stop the server early and the destructor to call this again.
// WM_QUIT goes to the thread, not to the window, and ends its GetMessage loop.
void FakeLocalServer::stop() {
  if (core_.joinable()) {
    PostThreadMessage(coreThread_, WM_QUIT, 0, 0);
    core_.join();
  }
  if (check_.joinable()) {
    PostThreadMessage(checkThread_, WM_QUIT, 0, 0);
    check_.join();
  }
}

Received FakeLocalServer::received() {
  // Returns a copy made under the lock, because the window threads may add lines while the test
  // reads.
  std::lock_guard lock(mutex_);
  return received_;
}

// Counts the lines that begin with prefix. End a number with a space: COPY 1 would also match a
// line that starts with COPY 12.
size_t FakeLocalServer::count(const std::string& prefix) {
  size_t n = 0;
  for (const std::string& r : received()) n += r.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

void FakeLocalServer::record(std::string line) {
  std::lock_guard lock(mutex_);
  received_.push_back(std::move(line));
}

// With window 0 the message goes to the client that registered last.
void FakeLocalServer::post(UINT msg, int32_t wParam, int32_t lParam, HWND window) {
  PostMessage(window != 0 ? window : client_.load(), msg, static_cast<uint32_t>(wParam), lParam);
}

// Queues the text and lets the core thread send it, so the call returns without waiting for the
// client to take it. It needs the core window.
void FakeLocalServer::sendEvent(uint32_t dwData, const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    events_.emplace_back(dwData, text);
  }
  PostMessage(coreWindow_, kEmitEvent, 0, 0);
}

// cds and the text may be locals because SendMessage returns only after the receiver has handled
// them. The size does not count a terminating zero.
void FakeLocalServer::copyBack(HWND to, uint32_t dwData, const std::string& text) {
  COPYDATASTRUCT cds;
  cds.dwData = dwData;
  cds.cbData = static_cast<uint32_t>(text.size());
  cds.lpData = text.data();
  SendMessage(to, WM_COPYDATA, coreWindow_, static_cast<LPARAM>(reinterpret_cast<intptr_t>(&cds)));
}

LRESULT FakeLocalServer::checkProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case core::VOK_GETSTATE:
      record("STATE");
      return script_.state;
    case core::VOK_SERVERINFO:
      record("SERVERINFO");
      return script_.build;
    // Not recorded, unlike the other queries here, so counts in a test are not changed by it.
    case core::VOK_ALIVE:
      return 1;
    case core::VOK_GETREFUSED:
      record("REFUSED");
      return script_.refused;
    default:
      return DefWindowProc(h, m, w, l);
  }
}

LRESULT FakeLocalServer::coreProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  // The sleep holds up the window's thread and so every later request too. Events from sendEvent
  // are left out, and the check window answers without delay.
  if (const int32_t delay = script_.replyDelayMs; delay > 0 && m != kEmitEvent)
    clock::sleepMs(static_cast<uint32_t>(delay));
  const auto sender = static_cast<HWND>(w);
  switch (m) {
    case WM_COPYDATA: {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(static_cast<intptr_t>(l));
      const std::string text = textOf(cds);
      record("COPY " + std::to_string(cds->dwData) + " " + text);
      switch (cds->dwData) {
        case core::VOK_STARTEXECUTE:
          // A startAnswer of 0 or more is given as it is, which lets a test force an answer; a
          // negative one hands out the next id. Jobs, commands and direct I/O share this counter.
          return script_.startAnswer >= 0 ? script_.startAnswer.load() : script_.nextJob++;
        case core::VOK_LOCK:
          return script_.lockId;
        case core::VOK_UNLOCK:
          return script_.unlockAnswer;
        case core::VOK_SENDCOMMAND:
        case core::VOK_DIRECTIO: {
          std::string extra;
          {
            std::lock_guard lock(script_.textMutex);
            extra = script_.extraInfo;
          }
          // The prefix WAIT; marks a synchronous command, whose answer is its result. Direct I/O
          // never takes this path and is always answered with an id.
          const bool sync = cds->dwData == core::VOK_SENDCOMMAND && text.rfind("WAIT;", 0) == 0;
          if (sync) {
            // Sent before the return, so the client receives the text while it is still waiting
            // for the result.
            if (!extra.empty()) copyBack(sender, core::VOK_EXTRAINFO, extra);
            return script_.commandResult;
          }
          const int32_t id = script_.nextJob++;
          // When this is off the client gets an id but no end notice, so a test can follow a
          // command that does not end.
          if (script_.endAsyncCommands) {
            if (!extra.empty()) copyBack(sender, core::VOK_EXTRAINFO, extra);
            // The end notice is posted before the id is answered: the client must still see it.
            PostMessage(
                sender,
                cds->dwData == core::VOK_DIRECTIO ? core::VOK_ENDDIRECT : core::VOK_ENDCOMMAND,
                static_cast<uint32_t>(id), script_.commandResult);
          }
          return id;
        }
        default:
          return 1;
      }
    }
    case kEmitEvent: {
      std::pair<uint32_t, std::string> e;
      std::vector<HWND> clients;
      {
        std::lock_guard lock(mutex_);
        // Each posted message sends one event, in the order of the queue.
        if (events_.empty()) return 0;
        e = events_.front();
        events_.pop_front();
        // The list is copied so that the lock is free during copyBack. A client may send a request
        // while it handles the text, and record takes the same mutex.
        clients = clients_;
      }
      for (HWND c : clients) copyBack(c, e.first, e.second);
      return 0;
    }
    default:
      break;
  }
  // Reached only by messages other than WM_COPYDATA and kEmitEvent, so nothing is recorded twice.
  // The line is the message number, w and l, and w is the sender's window.
  record(std::to_string(m) + " " + std::to_string(static_cast<int64_t>(w)) + " " +
         std::to_string(l));
  switch (m) {
    case core::VOK_SENDTOSERVER:
      return 0;
    case core::VOK_GETFOLDERIN:
    case core::VOK_GETFOLDEROUT:
    case core::VOK_GETDTDFILE: {
      std::string text;
      {
        std::lock_guard lock(script_.textMutex);
        text = m == core::VOK_GETFOLDERIN    ? script_.folderIn
               : m == core::VOK_GETFOLDEROUT ? script_.folderOut
                                             : script_.dtd;
      }
      // The text goes back as a copy message marked with the request's own number, before the
      // request returns, so the client has it by the time it sees the 0.
      copyBack(sender, m, text);
      return 0;
    }
    case core::VOK_REGCLIENT: {
      std::lock_guard lock(mutex_);
      // The newest client becomes the default target of post, while the list gets every event.
      // Both happen whatever regAnswer says.
      client_ = sender;
      clients_.push_back(sender);
      return script_.regAnswer;
    }
    case core::VOK_UNREGCLIENT: {
      std::lock_guard lock(mutex_);
      // Only the event list changes; client_ still names the last client registered.
      std::erase(clients_, sender);
      return 0;
    }
    case core::VOK_OPENSESSION:
    case core::VOK_CLOSESESSION:
      return script_.sessionResult;
    case core::VOK_REMOVEJOB:
      return 1;
    case core::VOK_GETTIMEOUT:
      return script_.timeoutValue;
    case core::VOK_SHUTDOWN:
      return script_.shutdownAnswer;
    case core::VOK_JOBOUTCOME:
      // A message result is a single number, so state and code are packed into one.
      return protocol::packJobOutcome({script_.outcomeState, script_.outcomeCode});
    default:
      return DefWindowProc(h, m, w, l);
  }
}

// --- The network server -----------------------------------------------------------------------

FakeNetworkServer::FakeNetworkServer() {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // A second socket with a port of its own, from which notify can send as someone other than the
  // server.
  stranger_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // The port was left at 0 for bind, so the system chose a free one; it is read back here for the
  // client to use. Several fakes can thus run side by side.
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  {
    // Share names, as a server on another PC would give them; the client's Initialize maps them to
    // local paths.
    std::lock_guard lock(script_.textMutex);
    script_.folderIn = "\\\\SRV\\VOKIN";
    script_.folderOut = "\\\\SRV\\VOKOUT";
  }
  // Started last, since the loop uses the socket and the script at once.
  thread_ = std::thread([this] { loop(); });
}

FakeNetworkServer::~FakeNetworkServer() {
  // The loop sees the flag within its 20 ms poll, or after the answer in progress. The sockets are
  // closed only after the join, because the thread uses them.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  ::close(fd_);
  ::close(stranger_);
}

Received FakeNetworkServer::received() {
  std::lock_guard lock(mutex_);
  return received_;
}

size_t FakeNetworkServer::count(const std::string& prefix) {
  size_t n = 0;
  for (const std::string& r : received()) n += r.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

bool FakeNetworkServer::waitFor(const std::string& prefix, uint32_t timeoutMs) {
  std::unique_lock lock(mutex_);
  // The whole record is searched, so a datagram that came before the call counts as well. The loop
  // wakes this wait after each one it stores.
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    for (const std::string& r : received_) {
      if (r.rfind(prefix, 0) == 0) return true;
    }
    return false;
  });
}

void FakeNetworkServer::sendTo(const std::string& text, const sockaddr_in& to) {
  ::sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// The target is the sender of the last datagram received, so the client must have sent one before.
// With fromStranger the text comes from another port than the server's.
void FakeNetworkServer::notify(const std::string& text, bool fromStranger) {
  sockaddr_in to;
  {
    std::lock_guard lock(mutex_);
    to = client_;
  }
  ::sendto(fromStranger ? stranger_ : fd_, text.data(), text.size(), 0,
           reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void FakeNetworkServer::loop() {
  char buffer[512];
  while (!stop_) {
    pollfd p{fd_, POLLIN, 0};
    // The short wait lets the loop look at stop_ about every 20 ms even when nothing arrives.
    if (::poll(&p, 1, 20) <= 0) continue;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const ssize_t n =
        ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n <= 0) continue;
    const std::string datagram(buffer, static_cast<size_t>(n));
    {
      // Stored before the answer is made, so a test sees the request even with silent set or a
      // long delay.
      std::lock_guard lock(mutex_);
      received_.push_back(datagram);
      client_ = from;
    }
    changed_.notify_all();
    if (!script_.silent) answer(datagram, from);
  }
}

void FakeNetworkServer::answer(const std::string& d, const sockaddr_in& from) {
  if (const int32_t delay = script_.replyDelayMs; delay > 0)
    clock::sleepMs(static_cast<uint32_t>(delay));
  // A datagram is a key in angle brackets and an argument: <UNLOCK>7 has its closing bracket at 7,
  // which gives the key UNLOCK and the argument 7. Without a closing bracket there is no answer.
  const size_t close = d.find('>');
  if (close == std::string::npos) return;
  const std::string key = d.substr(1, close - 1);
  const std::string arg = d.substr(close + 1);
  auto reply = [&](const std::string& k, int64_t v) {
    sendTo("<" + k + ">" + std::to_string(v), from);
  };
  std::string extra, in, out, dtd;
  {
    // The texts are copied under their own lock, so a test may change them while the fake is
    // answering.
    std::lock_guard lock(script_.textMutex);
    extra = script_.extraInfo;
    in = script_.folderIn;
    out = script_.folderOut;
    dtd = script_.dtd;
  }
  // An answer may carry another key than its request, such as REGSTS for REGCLIENT. A key that
  // none of these lines knows gets no answer, and the client runs into its time-out.
  if (key == "REGCLIENT") return reply("REGSTS", script_.regAnswer);
  if (key == "CHECKSTATUS") return reply("CHECKSTATUS", script_.state);
  if (key == "GETIN") return sendTo("<FOLDERIN>" + in, from);
  if (key == "GETOUT") return sendTo("<FOLDEROUT>" + out, from);
  if (key == "GETDTD") return sendTo("<GETDTD>" + dtd, from);
  if (key == "GETTIMEOUT") return reply("GETTIMEOUT", script_.timeoutValue);
  if (key == "FILE")
    return reply("START",
                 script_.startAnswer >= 0 ? script_.startAnswer.load() : script_.nextJob++);
  if (key == "LOCK") return reply("LOCKSTS", script_.lockId);
  if (key == "UNLOCK") return reply("UNLOCKSTS", script_.unlockAnswer);
  if (key == "OPENWORK") return reply("OPENSTS", script_.sessionResult);
  if (key == "CLOSEWORK") return reply("CLOSESTS", script_.sessionResult);
  if (key == "REMOVEJOB") return reply("REMOVESTS", 1);
  if (key == "GETSERVERINFO") return reply("GETSERVERINFO", script_.build);
  if (key == "SHUTDOWN") return reply("SHUTDOWN", script_.shutdownAnswer);
  if (key == "GETREFUSED") return reply("GETREFUSED", script_.refused);
  if (key == "JOBOUTCOME") {
    const protocol::JobOutcome o{script_.outcomeState, script_.outcomeCode};
    // The job id from the request is repeated in the answer, together with the scripted state and
    // code.
    return sendTo("<JOBOUTCOME>" + protocol::jobOutcomeText(text::atol32(arg), o), from);
  }
  if (key == "SENDCOMMAND" || key == "DIRECTIO") {
    const bool sync = key == "SENDCOMMAND" && arg.rfind("WAIT;", 0) == 0;
    if (sync) {
      // The extra text goes first, so it is on its way before the status that ends the client's
      // wait.
      if (!extra.empty()) sendTo("<EXTRAINFO>" + extra, from);
      return reply("COMMANDSTS", script_.commandResult);
    }
    const int32_t id = script_.nextJob++;
    // Here the id goes out before the end notice, the other way round from the local fake, which
    // posts the notice first.
    reply(key == "DIRECTIO" ? "DIRECTIOSTS" : "COMMANDSTS", id);
    if (!script_.endAsyncCommands) return;
    if (!extra.empty()) sendTo("<EXTRAINFO>" + extra, from);
    // The notice joins id and result with a hyphen: command 12 with result 0 ends as
    // <ENDCOMMAND>12-0.
    sendTo(std::string(key == "DIRECTIO" ? "<ENDDIRECT>" : "<ENDCOMMAND>") + std::to_string(id) +
               "-" + std::to_string(script_.commandResult.load()),
           from);
  }
}

// --- The environment --------------------------------------------------------------------------

ClientEnvironment::ClientEnvironment()
    : registry_("VOK_REGISTRY", dir_.file("registry.db")),
      runtime_("VOK_RUNTIME_DIR", dir_.file("run")) {
  namespace key = config::key;
  // The registry and runtime paths under dir_ are set by the member initializers, before this body
  // runs. The keys are made first because the values below are written into them.
  for (std::string_view k : {key::kMain, key::kMessageClient, key::kLogClient, key::kComputerName,
                             key::kIoFolder, key::kProgId, key::kControls}) {
    reg::createKey(reg::Hive::LocalMachine, k);
  }
  fs::makeDirs(dir_.file("io/TEMP"));
  config::setRemoteHostName("127.0.0.1");
  // The system chooses a FakeNetworkServer's port when it is built, so a network test still has to
  // supply the real one.
  config::setRemotePortNumberText("0");
  config::setLocalPortNumber(2100);
  config::setReferenceNumber(0);
  config::setClientLogFile(logFile());
  config::setClientLogSizeKb(1024);
  // A control reads this name when it is constructed, and with it Execute sends job.xml as
  // PC1-job.xml.
  reg::writeText(key::kComputerName, config::name::kComputerName, "PC1");
  config::setIoRoot(dir_.file("io"));
  reg::writeText(key::kMain, config::name::kRoot, dir_.path());
}

std::string ClientEnvironment::readLog() const {
  std::string text;
  fs::readFile(logFile(), text);
  return text;
}

}  // namespace vok::client::testing
