#include "server/core/protocol/datagram_listener.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <utility>

#include "lib/codes/result_codes.h"
#include "lib/wire/job_outcome.h"
#include "lib/wire/messages.h"
#include "lib/wire/tokens.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "server/base/log/log.h"

namespace vok::protocol {
namespace {

using Outcome = DatagramListener::Outcome;

struct Context {
  const ListenerTargets& targets;
  const Request& request;
  const sockaddr_in& from;
  const ServerSocket& socket;
  HandOff& handOff;
};

// Pointers travel inside the integer parameters of a message, so what they point to must live
// until the receiver has read it.
win::LPARAM pointerParam(const void* p) {
  return static_cast<win::LPARAM>(reinterpret_cast<intptr_t>(p));
}
win::WPARAM pointerWParam(const void* p) {
  return static_cast<win::WPARAM>(reinterpret_cast<uintptr_t>(p));
}

// The 32-bit result of a request sent to the core (or check) window.
int32_t ask(win::HWND window, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  // SendMessage returns only after the window has handled the message, so callers may pass
  // pointers to their own locals. The result is cut to 32 bits; a handler that needs the wider
  // value calls SendMessage directly.
  return static_cast<int32_t>(win::SendMessage(window, msg, wp, lp));
}

Outcome reply(std::string text) { return Outcome{std::move(text), false}; }
Outcome none() { return Outcome{}; }

// A request whose sender the core window checks although its own parameters cannot name it:
// handed over as VOK_TH_NETREQUEST, and answered "<replyKeyword>result" by the core. When it
// cannot be posted it is answered as a send that failed (0).
Outcome handOver(const Context& c, win::UINT msg, win::WPARAM wp, win::LPARAM lp,
                 std::string_view replyKeyword, std::optional<std::string> text = std::nullopt) {
  if (c.handOff.handOver(c.targets.coreWindow, c.from, msg, wp, lp, replyKeyword,
                         std::move(text))) {
    return none();
  }
  if (replyKeyword.empty()) return none();
  return reply(tokenNumber(replyKeyword, 0));
}

// Only the server itself may end its listener: anybody else would cut off every network client.
Outcome onExit(const Context& c) {
  // No reply goes with it: the loop leaves on exit before it looks at one.
  if (c.socket.sentByItself(c.from)) return Outcome{std::nullopt, true};
  const jobs::AddressBytes a = jobs::addressBytes(c.from);
  log::WriteLogF(log::kLevelRequest, "<EXIT> rifiutato: [IP],[Port] %d.%d.%d.%d , %d", a.b[0],
                 a.b[1], a.b[2], a.b[3], static_cast<int>(c.from.sin_port));
  return none();
}

Outcome onFile(const Context& c) {
  // The dispatcher sends "<START>" itself.
  const jobs::ClientRecord client = jobs::networkClient(c.from);
  // The record is on the stack and the text belongs to the request, which is enough because the
  // message is sent and not posted. The result is dropped, as the client gets no answer from here.
  ask(c.targets.coreWindow, core::VOK_STARTEXECUTE, pointerWParam(&client),
      pointerParam(c.request.argument.c_str()));
  return none();
}

Outcome onSendSrv(const Context& c) {
  const JobAnswer a = parseJobAnswer(c.request.argument);
  return handOver(c, core::VOK_SENDTOSERVER, static_cast<uint32_t>(a.jobId), a.answer, {});
}

Outcome onGetIn(const Context& c) {
  return reply(tokenText(token::kFolderIn, c.targets.names->shareIn()));
}
Outcome onGetOut(const Context& c) {
  return reply(tokenText(token::kFolderOut, c.targets.names->shareOut()));
}
Outcome onGetDtd(const Context& c) {
  return reply(tokenText(token::kGetDtd, c.targets.names->dtdPath()));
}

Outcome onRegClient(const Context& c) {
  // The sender's own address and port make up the record, so a client can register only the socket
  // it sends from.
  const jobs::ClientRecord client = jobs::networkClient(c.from);
  return reply(tokenNumber(token::kRegSts, ask(c.targets.coreWindow, core::VOK_REGCLIENT,
                                               pointerWParam(&client), jobs::kModeNetwork)));
}

Outcome onUnregClient(const Context& c) {
  const jobs::ClientRecord client = jobs::networkClient(c.from);
  ask(c.targets.coreWindow, core::VOK_UNREGCLIENT, pointerWParam(&client), jobs::kModeNetwork);
  return none();
}

// LOCK and UNLOCK are posted: the core window takes the heap record over (and frees it).
void postWithRecord(const Context& c, win::UINT msg, win::LPARAM lp) {
  // A record on the stack would be gone by the time the core window gets to a posted message,
  // hence the heap copy.
  auto client = std::make_unique<jobs::ClientRecord>(jobs::networkClient(c.from));
  // Ownership passes only when the post succeeded: release() then stops this side from freeing the
  // record. When it failed nobody else will free it, and the unique_ptr does so on return.
  if (win::PostMessage(c.targets.coreWindow, msg, pointerWParam(client.get()), lp)) {
    [[maybe_unused]] jobs::ClientRecord* owned = client.release();
  }
}
Outcome onLock(const Context& c) {
  postWithRecord(c, core::VOK_LOCK, 0);
  return none();
}
Outcome onUnlock(const Context& c) {
  // The number rides in lParam beside the record: "<UNLOCK>00017" posts 17.
  postWithRecord(c, core::VOK_UNLOCK, text::atol32(c.request.argument));
  return none();
}

Outcome onOpenWork(const Context& c) {
  return handOver(c, core::VOK_OPENSESSION, 0, 0, token::kOpenSts);
}
Outcome onCloseWork(const Context& c) {
  return handOver(c, core::VOK_CLOSESESSION, 0, 0, token::kCloseSts);
}

Outcome onSendCommand(const Context& c) {
  const CommandRequest command = parseCommandRequest(c.request.argument);
  // Without a ';' there is no prefix: the request is refused as a bad request.
  if (!command.hasSemicolon) return reply(tokenNumber(token::kCommandSts, codes::kWrongParameters));
  return handOver(c, core::VOK_SENDCOMMAND, command.synchronous ? 1 : 0, 0, token::kCommandSts,
                  command.line);
}

// DIRECTIO and SHUTDOWN carry the sender, whom the core window checks (the lock's holder, a
// registered client).
Outcome onDirectIo(const Context& c) {
  // The record is read during the send, so here a local one is enough, unlike for LOCK.
  const jobs::ClientRecord client = jobs::networkClient(c.from);
  return reply(tokenNumber(token::kDirectIoSts,
                           ask(c.targets.coreWindow, core::VOK_DIRECTIO, pointerWParam(&client),
                               pointerParam(c.request.argument.c_str()))));
}

Outcome onRemoveJob(const Context& c) {
  const auto id = static_cast<uint32_t>(text::atol32(c.request.argument));
  return handOver(c, core::VOK_REMOVEJOB, id, 0, token::kRemoveSts);
}

// The keyword is known but asks for nothing, neither a message nor a reply; it still needs its
// entry in the table.
Outcome onCheckConn(const Context&) { return none(); }

Outcome onCheckStatus(const Context& c) {
  return reply(
      tokenNumber(token::kCheckStatus, ask(c.targets.checkWindow, core::VOK_GETSTATE, 0, 0)));
}
Outcome onGetTimeout(const Context& c) {
  return reply(
      tokenNumber(token::kGetTimeout, ask(c.targets.coreWindow, core::VOK_GETTIMEOUT, 0, 0)));
}
Outcome onGetServerInfo(const Context& c) {
  return reply(
      tokenNumber(token::kGetServerInfo, ask(c.targets.checkWindow, core::VOK_SERVERINFO, 0, 0)));
}
Outcome onShutdown(const Context& c) {
  const jobs::ClientRecord client = jobs::networkClient(c.from);
  return reply(tokenNumber(
      token::kShutdown, ask(c.targets.coreWindow, core::VOK_SHUTDOWN, pointerWParam(&client), 0)));
}
Outcome onCheckFromClient(const Context&) {
  return reply(tokenText(token::kCheckFromClient, kCheckFromClientAnswer));
}

Outcome onJobOutcome(const Context& c) {
  // The id is repeated in the reply, as in "4711-4-1004", so the client can tell which job the
  // answer is about.
  const int32_t jobId = text::atol32(c.request.argument);
  // The whole 64-bit result: the state and the code.
  const win::LRESULT packed =
      win::SendMessage(c.targets.coreWindow, core::VOK_JOBOUTCOME, static_cast<uint32_t>(jobId), 0);
  return reply(tokenText(token::kJobOutcome, jobOutcomeText(jobId, unpackJobOutcome(packed))));
}

Outcome onGetRefused(const Context&) {
  // Read straight from the process-wide counter, without asking a window.
  return reply(tokenNumber(token::kGetRefused, refusedCountAnswer()));
}

// Ties a keyword to a plain function; a function pointer keeps the table constexpr, so it can be
// checked while compiling.
struct Handler {
  Keyword code;
  Outcome (*run)(const Context&);
};

// The order has no effect, since handle() searches by code. A new keyword needs its entry here, or
// the static_assert below stops the build.
constexpr Handler kHandlers[] = {
    {Keyword::Exit, onExit},
    {Keyword::File, onFile},
    {Keyword::SendSrv, onSendSrv},
    {Keyword::GetIn, onGetIn},
    {Keyword::GetOut, onGetOut},
    {Keyword::RegClient, onRegClient},
    {Keyword::UnregClient, onUnregClient},
    {Keyword::GetDtd, onGetDtd},
    {Keyword::Lock, onLock},
    {Keyword::Unlock, onUnlock},
    {Keyword::OpenWork, onOpenWork},
    {Keyword::CloseWork, onCloseWork},
    {Keyword::SendCommand, onSendCommand},
    {Keyword::DirectIo, onDirectIo},
    {Keyword::RemoveJob, onRemoveJob},
    {Keyword::CheckConn, onCheckConn},
    {Keyword::CheckStatus, onCheckStatus},
    {Keyword::GetTimeout, onGetTimeout},
    {Keyword::GetServerInfo, onGetServerInfo},
    {Keyword::Shutdown, onShutdown},
    {Keyword::CheckFromClient, onCheckFromClient},
    {Keyword::JobOutcome, onJobOutcome},
    {Keyword::GetRefused, onGetRefused},
};

// Every keyword of the table has exactly one handler, and no handler is for anything else.
constexpr bool eachKeywordHandledOnce() {
  for (const KeywordEntry& k : kKeywords) {
    int handlers = 0;
    for (const Handler& h : kHandlers) handlers += h.code == k.code ? 1 : 0;
    if (handlers != 1) return false;
  }
  // With one handler found for each keyword, equal sizes leave no room for a further handler whose
  // code is not in the table.
  return std::size(kHandlers) == std::size(kKeywords);
}
static_assert(eachKeywordHandledOnce(), "a keyword without its one handler");

}  // namespace

// --- The hand-off ------------------------------------------------------------------------------

bool HandOff::waitAnswered(win::HWND core, const std::atomic<bool>& stopping) {
  std::unique_lock hold(mutex_);
  for (;;) {
    if (state_ == State::kIdle) return true;
    if (stopping.load()) return false;
    // A request the core has not taken stays with a window that is gone: it will never run.
    if (state_ == State::kQueued && !win::IsWindow(core)) {
      state_ = State::kRunning;  // the listener's now: answered below, as a failed send
      hold.unlock();
      answer(0, false);
      return true;
    }
    answered_.wait_for(hold, std::chrono::milliseconds(kWaitSliceMs));
  }
}

bool HandOff::handOver(win::HWND core, const sockaddr_in& from, win::UINT msg, win::WPARAM wp,
                       win::LPARAM lp, std::string_view replyKeyword,
                       std::optional<std::string> text) {
  if (core == 0) return false;
  {
    std::lock_guard hold(mutex_);
    if (state_ != State::kIdle) return false;  // the caller waits for the answer first
    client_ = jobs::networkClient(from);
    to_ = from;
    replyKeyword_ = replyKeyword;
    const bool withText = text.has_value();
    text_ = withText ? std::move(*text) : std::string();
    request_.msg = msg;
    request_.wp = wp;
    request_.lp = withText ? pointerParam(text_.c_str()) : lp;
    state_ = State::kQueued;
  }
  if (win::PostMessage(core, core::VOK_TH_NETREQUEST, pointerWParam(&client_),
                       pointerParam(&request_))) {
    return true;
  }
  std::lock_guard hold(mutex_);
  state_ = State::kIdle;
  return false;
}

void HandOff::interrupt() {
  std::lock_guard hold(mutex_);
  answered_.notify_all();
}

bool HandOff::pending() {
  std::lock_guard hold(mutex_);
  return state_ != State::kIdle;
}

bool HandOff::drain(win::HWND core, uint32_t ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  std::unique_lock hold(mutex_);
  // A request the core has not taken is dropped with a window that is gone.
  const auto released = [&] {
    return state_ == State::kIdle || (state_ == State::kQueued && !win::IsWindow(core));
  };
  while (!released() && std::chrono::steady_clock::now() < end) {
    // In slices: the window may go away without anybody telling the hand-off.
    answered_.wait_until(
        hold, std::min(end, std::chrono::steady_clock::now() + std::chrono::milliseconds(50)));
  }
  return released();
}

bool HandOff::claim() {
  std::lock_guard hold(mutex_);
  if (state_ != State::kQueued) return false;
  state_ = State::kRunning;
  return true;
}

void HandOff::answer(int32_t result, bool flushLog) {
  // The lines of the request reach the log before its client hears the answer.
  if (flushLog) log::LineBatch::flushThread();
  if (!replyKeyword_.empty()) socket_.sendOnce(tokenNumber(replyKeyword_, result), to_);
  // Notified under the lock: once the owner sees the hand-off idle, this thread has let go of it.
  std::lock_guard hold(mutex_);
  state_ = State::kIdle;
  answered_.notify_one();  // a system call only when the listener waits
}

// --- The listener ------------------------------------------------------------------------------

DatagramListener::~DatagramListener() {
  stop();
  // The core thread may still hold a pointer to the request handed over: it keeps the hand-off
  // until it has answered, for a bounded time. The core's own thread never waits for itself (it
  // destroys the listener after its loop, and a gone window drops the message).
  const win::HWND core = targets_.coreWindow;
  const bool coreElsewhere = core != 0 && win::GetWindowThreadProcessId(core) != 0 &&
                             win::GetWindowThreadProcessId(core) != win::GetCurrentThreadId();
  if (!coreElsewhere || handOff_->drain(core, kHandOffDrainMs)) return;
  // A core that keeps a request this long may still run it: the hand-off stays allocated.
  log::WriteLog("Listener: richiesta ancora in corso nel core alla chiusura", log::kLevelRequest);
  [[maybe_unused]] HandOff* kept = handOff_.release();
}

DatagramListener::Outcome DatagramListener::handle(const Request& request,
                                                   const sockaddr_in& from) {
  if (targets_.names == nullptr) return {};
  // Nothing overtakes the answer of the request handed over before.
  if (!handOff_->waitAnswered(targets_.coreWindow, stopping_)) return {};
  for (const Handler& h : kHandlers) {
    if (h.code == request.code) return h.run(Context{targets_, request, from, socket_, *handOff_});
  }
  return {};  // not a request: no reply
}

bool DatagramListener::start() {
  // A loop that ended by itself leaves the thread joinable, so start() then returns false and
  // launches nothing until stop() has joined it.
  if (thread_.joinable()) return running_.load();
  stopping_ = false;
  // Set before the thread exists: set afterwards, it could overwrite the false that a quickly
  // ending loop has just written.
  running_ = true;
  try {
    // The std::thread constructor throws when the system cannot give a thread; the catch turns
    // that into false.
    thread_ = std::thread([this] { run(); });
  } catch (...) {
    running_ = false;
    return false;
  }
  return true;
}

void DatagramListener::stop() {
  stopping_ = true;
  handOff_->interrupt();  // a wait for the core looks at the flag now
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

void DatagramListener::run() {
  // One byte more than a request keeps, so the kept text always ends inside the buffer.
  char buffer[kDatagramCapacity + 1];
  while (!stopping_.load()) {
    sockaddr_in from{};
    // The socket may fill 256 of the 257 bytes, which leaves the last one for the NUL written
    // below.
    const long n = socket_.receive(buffer, kDatagramCapacity, &from, kReceiveSliceMs);
    if (n == 0) continue;  // nothing came in this slice
    if (n < 0) {
      // A stopped socket will not deliver again, so the loop ends; any other error is retried.
      if (socket_.stopped()) break;
      clock::sleepMs(targets_.pauseMs);  // an unbound socket only gives errors: wait and retry
      continue;
    }
    // Counted before the sender is checked, so refused datagrams are included.
    ++received_;
    if (!targets_.allowed.allows(from.sin_addr.s_addr)) {
      refuse(from);
      continue;
    }
    buffer[n] = '\0';
    const Outcome outcome = handle(parseRequest(buffer, static_cast<size_t>(n)), from);
    // Leaves before the reply and the pause.
    if (outcome.exit) break;
    if (outcome.reply) socket_.sendOnce(*outcome.reply, from);
    if (targets_.pauseMs > 0) clock::sleepMs(targets_.pauseMs);
  }
  // Each way out of the loop passes here, so running() turns false also when nobody called stop().
  running_ = false;
}

void DatagramListener::refuse(const sockaddr_in& from) {
  // The call both counts the drop and decides on the log line, so it must be made exactly once for
  // each refused datagram.
  switch (refused_.refused(from.sin_addr.s_addr, clock::tickCount())) {
    case RefusedSenders::Log::Sender:
      log::WriteLogF(log::kLevelRequest,
                     "Datagramma rifiutato da %s: indirizzo non ammesso (AllowedClients)",
                     dottedAddress(from.sin_addr.s_addr).c_str());
      break;
    case RefusedSenders::Log::TooMany:
      log::WriteLog(
          "Datagrammi rifiutati da troppi indirizzi: i nuovi non sono scritti uno per uno",
          log::kLevelRequest);
      break;
    case RefusedSenders::Log::Nothing:
      break;
  }
}

}  // namespace vok::protocol
