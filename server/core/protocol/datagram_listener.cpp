#include "server/core/protocol/datagram_listener.h"

#include <iterator>
#include <memory>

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
};

win::LPARAM pointerParam(const void* p) {
  return static_cast<win::LPARAM>(reinterpret_cast<intptr_t>(p));
}
win::WPARAM pointerWParam(const void* p) {
  return static_cast<win::WPARAM>(reinterpret_cast<uintptr_t>(p));
}

// The 32-bit result of a request sent to the core (or check) window.
int32_t ask(win::HWND window, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  return static_cast<int32_t>(win::SendMessage(window, msg, wp, lp));
}

// A request whose sender the core window checks although its own parameters cannot name it.
int32_t askFor(const Context& c, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  const jobs::ClientRecord client = jobs::networkClient(c.from);
  const NetworkRequest request{msg, wp, lp};
  return ask(c.targets.coreWindow, core::VOK_TH_NETREQUEST, pointerWParam(&client),
             pointerParam(&request));
}

Outcome reply(std::string text) { return Outcome{std::move(text), false}; }
Outcome none() { return Outcome{}; }

// Only the server itself may end its listener: anybody else would cut off every network client.
Outcome onExit(const Context& c) {
  if (c.socket.sentByItself(c.from)) return Outcome{std::nullopt, true};
  const jobs::AddressBytes a = jobs::addressBytes(c.from);
  log::WriteLogF(log::kLevelRequest, "<EXIT> rifiutato: [IP],[Port] %d.%d.%d.%d , %d", a.b[0],
                 a.b[1], a.b[2], a.b[3], static_cast<int>(c.from.sin_port));
  return none();
}

Outcome onFile(const Context& c) {
  // The dispatcher sends "<START>" itself.
  const jobs::ClientRecord client = jobs::networkClient(c.from);
  ask(c.targets.coreWindow, core::VOK_STARTEXECUTE, pointerWParam(&client),
      pointerParam(c.request.argument.c_str()));
  return none();
}

Outcome onSendSrv(const Context& c) {
  const JobAnswer a = parseJobAnswer(c.request.argument);
  askFor(c, core::VOK_SENDTOSERVER, static_cast<uint32_t>(a.jobId), a.answer);
  return none();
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
  auto client = std::make_unique<jobs::ClientRecord>(jobs::networkClient(c.from));
  if (win::PostMessage(c.targets.coreWindow, msg, pointerWParam(client.get()), lp)) {
    [[maybe_unused]] jobs::ClientRecord* owned = client.release();
  }
}
Outcome onLock(const Context& c) {
  postWithRecord(c, core::VOK_LOCK, 0);
  return none();
}
Outcome onUnlock(const Context& c) {
  postWithRecord(c, core::VOK_UNLOCK, text::atol32(c.request.argument));
  return none();
}

Outcome onOpenWork(const Context& c) {
  return reply(tokenNumber(token::kOpenSts, askFor(c, core::VOK_OPENSESSION, 0, 0)));
}
Outcome onCloseWork(const Context& c) {
  return reply(tokenNumber(token::kCloseSts, askFor(c, core::VOK_CLOSESESSION, 0, 0)));
}

Outcome onSendCommand(const Context& c) {
  const CommandRequest command = parseCommandRequest(c.request.argument);
  // Without a ';' there is no prefix: the request is refused as a bad request.
  if (!command.hasSemicolon) return reply(tokenNumber(token::kCommandSts, codes::kWrongParameters));
  return reply(
      tokenNumber(token::kCommandSts, askFor(c, core::VOK_SENDCOMMAND, command.synchronous ? 1 : 0,
                                             pointerParam(command.line.c_str()))));
}

// DIRECTIO and SHUTDOWN carry the sender, whom the core window checks (the lock's holder, a
// registered client).
Outcome onDirectIo(const Context& c) {
  const jobs::ClientRecord client = jobs::networkClient(c.from);
  return reply(tokenNumber(token::kDirectIoSts,
                           ask(c.targets.coreWindow, core::VOK_DIRECTIO, pointerWParam(&client),
                               pointerParam(c.request.argument.c_str()))));
}

Outcome onRemoveJob(const Context& c) {
  const auto id = static_cast<uint32_t>(text::atol32(c.request.argument));
  return reply(tokenNumber(token::kRemoveSts, askFor(c, core::VOK_REMOVEJOB, id, 0)));
}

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
  const int32_t jobId = text::atol32(c.request.argument);
  // The whole 64-bit result: the state and the code.
  const win::LRESULT packed =
      win::SendMessage(c.targets.coreWindow, core::VOK_JOBOUTCOME, static_cast<uint32_t>(jobId), 0);
  return reply(tokenText(token::kJobOutcome, jobOutcomeText(jobId, unpackJobOutcome(packed))));
}

Outcome onGetRefused(const Context&) {
  return reply(tokenNumber(token::kGetRefused, refusedCountAnswer()));
}

struct Handler {
  Keyword code;
  Outcome (*run)(const Context&);
};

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
  return std::size(kHandlers) == std::size(kKeywords);
}
static_assert(eachKeywordHandledOnce(), "a keyword without its one handler");

}  // namespace

DatagramListener::Outcome DatagramListener::handle(const Request& request,
                                                   const sockaddr_in& from) {
  if (targets_.names == nullptr) return {};
  for (const Handler& h : kHandlers) {
    if (h.code == request.code) return h.run(Context{targets_, request, from, socket_});
  }
  return {};  // not a request: no reply
}

bool DatagramListener::start() {
  if (thread_.joinable()) return running_.load();
  stopping_ = false;
  running_ = true;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (...) {
    running_ = false;
    return false;
  }
  return true;
}

void DatagramListener::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  running_ = false;
}

void DatagramListener::run() {
  // One byte more than a request keeps, so the kept text always ends inside the buffer.
  char buffer[kDatagramCapacity + 1];
  while (!stopping_.load()) {
    sockaddr_in from{};
    const long n = socket_.receive(buffer, kDatagramCapacity, &from, kReceiveSliceMs);
    if (n == 0) continue;  // nothing came in this slice
    if (n < 0) {
      if (socket_.stopped()) break;
      clock::sleepMs(targets_.pauseMs);  // an unbound socket only gives errors: wait and retry
      continue;
    }
    ++received_;
    if (!targets_.allowed.allows(from.sin_addr.s_addr)) {
      refuse(from);
      continue;
    }
    buffer[n] = '\0';
    const Outcome outcome = handle(parseRequest(buffer, static_cast<size_t>(n)), from);
    if (outcome.exit) break;
    if (outcome.reply) socket_.sendOnce(*outcome.reply, from);
    if (targets_.pauseMs > 0) clock::sleepMs(targets_.pauseMs);
  }
  running_ = false;
}

void DatagramListener::refuse(const sockaddr_in& from) {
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
