// The gate and the route table of the core window, and the helpers its handlers share.
#include "server/core/dispatcher/dispatcher.h"

#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "lib/wire/messages.h"
#include "lib/wire/tokens.h"
#include "platform/registry.h"
#include "server/base/jobs/client_notice.h"
#include "server/base/log/log.h"
#include "server/core/dispatcher/dispatcher_call.h"
#include "server/core/protocol/local_forms.h"

namespace vok::core {

using win::LPARAM;
using win::LRESULT;
using win::WPARAM;
using namespace dispatch;

namespace {

// The system messages the core window handles besides the client requests and the notices of
// lib/wire/messages.h.
constexpr win::UINT kSystemMessages[] = {win::WM_COPYDATA, win::WM_CREATE, win::WM_CLOSE,
                                         win::WM_QUERYENDSESSION, win::WM_TIMER};

// How the gate writes the line of a message (every form but kNone and kCore begins with
// "Ricevuto " and the message's name).
enum class LogForm {
  kNone,          // no line
  kPlain,         // "Ricevuto %s"
  kParams,        // "Ricevuto %s: wParam %d, lparam: %d"
  kClient,        // "Ricevuto %s: Client: %x" of the client record at wParam
  kClientLParam,  // kClient, then "Ricevuto %s: lParam: %d"
  kCommand,       // "Ricevuto %s: %s, wParam: %x" with the command line at lParam
  kJobClient,     // "Ricevuto %s, Client: %x" of the client of the job of wParam
  kEndClient,     // as kJobClient with two blanks before "Client"
  kCopyData,      // "Ricevuto WM_COPYDATA - VOK_..." of the record's dwData
  kCore,          // "VokCore: %s"
};

// Every message of the list has exactly one route, and the routes have handlers.
template <class Table, class List>
constexpr bool routedOnce(const Table& table, const List& list) {
  for (const win::UINT msg : list) {
    int routes = 0;
    for (const auto& r : table) routes += r.msg == msg ? 1 : 0;
    if (routes != 1) return false;
  }
  return true;
}
// Every row names its message. (Its handler is a member named in the row; GCC cannot compare
// member pointers in a constant expression under UBSan, so that is left to the reader.)
template <class Table>
constexpr bool routesComplete(const Table& table) {
  for (const auto& r : table) {
    if (r.name.empty()) return false;
  }
  return true;
}

}  // namespace

struct Dispatcher::Route {
  using Handler = LRESULT (Dispatcher::*)(const Call&);
  win::UINT msg;
  std::string_view name;
  LogForm log;
  Handler handler;
  int level = kL;
};

// The table: one row per message of the core window. The gate's look-up is O(N); the table is
// short.
struct Dispatcher::Routes {
  static constexpr Route kTable[] = {
      // Client requests.
      {VOK_STARTEXECUTE, "VOK_STARTEXECUTE", LogForm::kClient, &Dispatcher::onStartExecute},
      {VOK_SENDTOSERVER, "VOK_SENDTOSERVER", LogForm::kPlain, &Dispatcher::onSendToServer},
      {VOK_GETFOLDERIN, "VOK_GETFOLDERIN", LogForm::kParams, &Dispatcher::onFolderRequest},
      {VOK_GETFOLDEROUT, "VOK_GETFOLDEROUT", LogForm::kParams, &Dispatcher::onFolderRequest},
      {VOK_GETDTDFILE, "VOK_GETDTDFILE", LogForm::kParams, &Dispatcher::onFolderRequest},
      {VOK_REGCLIENT, "VOK_REGCLIENT", LogForm::kParams, &Dispatcher::onRegClient},
      {VOK_UNREGCLIENT, "VOK_UNREGCLIENT", LogForm::kParams, &Dispatcher::onUnregClient},
      {VOK_LOCK, "VOK_LOCK", LogForm::kClient, &Dispatcher::onLock},
      {VOK_UNLOCK, "VOK_UNLOCK", LogForm::kClientLParam, &Dispatcher::onUnlock},
      {VOK_OPENSESSION, "VOK_OPENSESSION", LogForm::kParams, &Dispatcher::onOpenSession},
      {VOK_CLOSESESSION, "VOK_CLOSESESSION", LogForm::kParams, &Dispatcher::onCloseSession},
      {VOK_SENDCOMMAND, "VOK_SENDCOMMAND", LogForm::kCommand, &Dispatcher::onSendCommand},
      {VOK_DIRECTIO, "VOK_DIRECTIO", LogForm::kParams, &Dispatcher::onDirectIo},
      {VOK_REMOVEJOB, "VOK_REMOVEJOB", LogForm::kPlain, &Dispatcher::onRemoveJob},
      {VOK_GETTIMEOUT, "VOK_GETTIMEOUT", LogForm::kParams, &Dispatcher::onGetTimeout},
      {VOK_SHUTDOWN, "VOK_SHUTDOWN", LogForm::kParams, &Dispatcher::onShutdown},
      {VOK_JOBOUTCOME, "VOK_JOBOUTCOME", LogForm::kParams, &Dispatcher::onJobOutcome},
      {win::WM_COPYDATA, "WM_COPYDATA", LogForm::kCopyData, &Dispatcher::onCopyData},
      // Worker notices.
      {VOK_TH_ENDTHREAD, "VOK_TH_ENDTHREAD", LogForm::kEndClient, &Dispatcher::onEndOfJob},
      {VOK_TH_ENDCOMMAND, "VOK_TH_ENDCOMMAND", LogForm::kJobClient, &Dispatcher::onEndOfJob},
      {VOK_TH_ENDDIRECT, "VOK_TH_ENDDIRECT", LogForm::kNone, &Dispatcher::onEndOfJob},
      {VOK_TH_OPENFISCONTROL, "VOK_TH_OPENFISCONTROL", LogForm::kPlain,
       &Dispatcher::onOpenFiscalControl},
      {VOK_TH_CHECKFISSTATUS, "VOK_TH_CHECKFISSTATUS", LogForm::kPlain,
       &Dispatcher::onCheckFiscalStatus},
      {VOK_TH_EXECUTECMD, "VOK_TH_EXECUTECMD", LogForm::kCore, &Dispatcher::onExecuteCommand},
      {VOK_TH_RQTOCLIENT, "VOK_TH_RQTOCLIENT", LogForm::kPlain, &Dispatcher::onRequestToClient},
      {VOK_TH_UPDATECONNECTION, "VOK_TH_UPDATECONNECTION", LogForm::kPlain,
       &Dispatcher::onUpdateConnection},
      {VOK_TH_DIRECTIO, "VOK_TH_DIRECTIO", LogForm::kPlain, &Dispatcher::onThreadDirectIo},
      {VOK_TH_REDOCONNECTION, "VOK_TH_REDOCONNECTION", LogForm::kPlain,
       &Dispatcher::onRedoConnection},
      {VOK_TH_CHECKDIRECTIO, "VOK_TH_CHECKDIRECTIO", LogForm::kParams,
       &Dispatcher::onCheckDirectIo},
      {VOK_TH_REDOBOXCONNECTION, "VOK_TH_REDOBOXCONNECTION", LogForm::kPlain,
       &Dispatcher::onRedoBoxConnection},
      {VOK_TH_END_RT_COMMAND, "VOK_TH_END_RT_COMMAND", LogForm::kParams,
       &Dispatcher::onEndRtCommand},
      {VOK_USER_GETECRINFO, "VOK_USER_GETECRINFO", LogForm::kPlain, &Dispatcher::onGetEcrInfo},
      {VOK_TH_NETREQUEST, "VOK_TH_NETREQUEST", LogForm::kNone, &Dispatcher::onNetworkRequest},
      // The window's own life.
      {win::WM_CREATE, "WM_CREATE", LogForm::kNone, &Dispatcher::onCreate},
      {win::WM_CLOSE, "WM_CLOSE", LogForm::kPlain, &Dispatcher::onClose},
      {win::WM_QUERYENDSESSION, "WM_QUERYENDSESSION", LogForm::kPlain,
       &Dispatcher::onQueryEndSession},
      {win::WM_TIMER, "WM_TIMER", LogForm::kPlain, &Dispatcher::onTimer, log::kLevelTimerTick},
  };
  static_assert(std::size(kTable) ==
                    std::size(kCoreRequests) + std::size(kCoreNotices) + std::size(kSystemMessages),
                "one route for each message of the core window, and no other");
  static_assert(routedOnce(kTable, kCoreRequests), "a client request without its one route");
  static_assert(routedOnce(kTable, kCoreNotices), "a notice without its one route");
  static_assert(routedOnce(kTable, kSystemMessages), "a system message without its one route");
  static_assert(routesComplete(kTable), "a route without its name");
};

Dispatcher::Dispatcher(CoreServices& services, events::ClientEvents& clientEvents,
                       events::SinkContainer& sinks, protocol::ServerNames& names,
                       jobs::JobQueue& jobs, jobs::ClientList& clients, jobs::EcrUserData& userData)
    : services_(services),
      clientEvents_(clientEvents),
      sinks_(sinks),
      names_(names),
      jobs_(jobs),
      clients_(clients),
      userData_(userData) {}

LRESULT Dispatcher::dispatchPosted(const win::MSG& msg) {
  nextIsPosted_ = true;
  const LRESULT r = win::DispatchMessage(&msg);
  nextIsPosted_ = false;
  return r;
}

LRESULT Dispatcher::handle(win::HWND hwnd, win::UINT msg, WPARAM wp, LPARAM lp) {
  // Only the first procedure call after dispatchPosted() is the posted message itself; the
  // messages sent to the core while it runs are not.
  const bool posted = std::exchange(nextIsPosted_, false);
  if (core_ == 0) core_ = hwnd;
  // The gate: another process reaches the core only with integers and copy-data bytes.
  if (win::messageFromOtherProcess() && !protocol::acceptedFromOtherProcess(msg, lp)) return 0;
  // A message delivered while a request runs for its client (nested in a send) is not that
  // client's.
  const jobs::ClientRecord* outer = std::exchange(requester_, nullptr);
  // The lines of a client's request reach the file (and the journal) together, before it is
  // answered; a notice to a client and a device call write them first. Only these requests:
  // they are short, while other messages (the start-up) may run long. A worker's command line
  // too: its gate line goes with the executor's first lines, written before the device call.
  // A client request's settings are checked against the store once, at the first read: a value
  // committed before the request began is what the whole of it reads. A message that reaches
  // the core while one runs, other than the request's own sends to the core, checks again.
  const bool clientRequest = msg == win::WM_COPYDATA || msg == VOK_TH_NETREQUEST;
  const bool ownSend = win::sendingThreadId() == win::currentThreadId();
  std::optional<log::LineBatch> lines;
  std::optional<reg::ReadScope> reads;
  if (clientRequest || msg == VOK_TH_EXECUTECMD) lines.emplace();
  if (clientRequest || (readScopes_ > 0 && !ownSend)) reads.emplace();
  const int scopesBefore = std::exchange(readScopes_, readScopes_ + (reads ? 1 : 0));
  const LRESULT result = run(Call{hwnd, msg, wp, lp, posted});
  readScopes_ = scopesBefore;
  requester_ = outer;
  return result;
}

LRESULT Dispatcher::run(const Call& c) {
  for (const Route& r : Routes::kTable) {
    if (r.msg != c.msg) continue;
    logReceived(r, c);
    return (this->*r.handler)(c);
  }
  return win::DefWindowProc(c.hwnd, c.msg, c.wp, c.lp);
}

void Dispatcher::logReceived(const Route& r, const Call& c) {
  if (!log::LogActive()) return;
  const int n = static_cast<int>(r.name.size());
  const char* name = r.name.data();
  const auto* client = pointerOf<const jobs::ClientRecord>(c.wp);
  switch (r.log) {
    case LogForm::kNone:
      return;
    case LogForm::kPlain:
      log::WriteLogF(r.level, "Ricevuto %.*s", n, name);
      return;
    case LogForm::kParams:
      log::WriteLogF(r.level, "Ricevuto %.*s: wParam %d, lparam: %d", n, name, w16(c.wp),
                     l32(c.lp));
      return;
    case LogForm::kClient:
    case LogForm::kClientLParam:
      if (client == nullptr) return;  // refused by its handler
      log::WriteLogF(r.level, "Ricevuto %.*s: Client: %x", n, name, clientTag(*client));
      if (r.log == LogForm::kClientLParam)
        log::WriteLogF(r.level, "Ricevuto %.*s: lParam: %d", n, name, l32(c.lp));
      return;
    case LogForm::kCommand:
      log::WriteLogF(r.level, "Ricevuto %.*s: %s, wParam: %x", n, name, textOf(c.lp),
                     static_cast<unsigned>(c.wp));
      return;
    case LogForm::kJobClient:
      log::WriteLogF(r.level, "Ricevuto %.*s, Client: %x", n, name,
                     clientTag(clientOfWorker(static_cast<uint32_t>(c.wp))));
      return;
    case LogForm::kEndClient:
      log::WriteLogF(r.level, "Ricevuto %.*s,  Client: %x", n, name,
                     clientTag(clientOfWorker(static_cast<uint32_t>(c.wp))));
      return;
    case LogForm::kCopyData:
      if (const auto* cds = pointerOf<const win::COPYDATASTRUCT>(static_cast<uint64_t>(c.lp))) {
        const std::string_view line = protocol::copyDataLogLine(cds->dwData);
        if (!line.empty()) log::WriteLog(line, r.level);
      }
      return;
    case LogForm::kCore:
      log::WriteLogF(r.level, "VokCore: %.*s", n, name);
      return;
  }
}

// --- Helpers ---------------------------------------------------------------------------------

void dispatch::logRefused(const jobs::ClientRecord& client, const char* request, const char* why) {
  log::WriteLogF(kL, "Client: %x %s rifiutato: %s", clientTag(client), request, why);
}

void Dispatcher::postMain(win::UINT msg, WPARAM wp, LPARAM lp) const {
  if (main_ != 0) win::PostMessage(main_, msg, wp, lp);
}

int32_t Dispatcher::addJob(const jobs::ClientRecord& client, StartedWorker& worker,
                           const std::function<StartedWorker()>& remake, int32_t state,
                           const std::string& fileName) {
  jobs::ListLock<jobs::JobQueue> hold(jobs_);
  jobs::JobRecord job;
  job.client = client;
  job.state = state;
  job.fileName = fileName;
  // The worker made is the first candidate; while its id is taken, another one is made.
  bool first = true;
  const uint32_t id = jobs_.AddUnderFreeId(std::move(job), [&] {
    if (!std::exchange(first, false)) worker = remake();
    return jobs::IdCandidate{worker.id, worker.stop};
  });
  if (id == 0) worker = {};
  return jobs_.Count();
}

bool Dispatcher::refusedWhileStopping(win::UINT msg) const {
  if (userData_.closing.load() == 0) return false;
  std::string_view name;
  for (const Route& r : Routes::kTable) {
    if (r.msg == msg) name = r.name;
  }
  log::WriteLogF(kL, "  >>Server in chiusura: %.*s rifiutato", static_cast<int>(name.size()),
                 name.data());
  return true;
}

jobs::ClientRecord Dispatcher::clientOfWorker(uint32_t jobId) {
  jobs::ListLock<jobs::JobQueue> hold(jobs_);
  const jobs::JobRecord* job = jobs_.GetAt(jobs_.FindWorker(jobId));
  return job != nullptr ? job->client : jobs::ClientRecord{};
}

jobs::ClientRecord Dispatcher::lockClient() {
  const uint32_t lockId = userData_.Hook();
  jobs::ListLock<jobs::JobQueue> hold(jobs_);
  const jobs::JobRecord* exclusive = jobs_.GetAt(jobs_.FindId(lockId));
  return exclusive != nullptr ? exclusive->client : jobs::ClientRecord{};
}

bool Dispatcher::holdsLock(const jobs::ClientRecord& client) {
  return jobs::sameClient(client, lockClient());
}

std::vector<uint32_t> Dispatcher::localClientWindows() {
  jobs::ListLock<jobs::ClientList> hold(clients_);
  std::vector<uint32_t> windows;
  for (int32_t i = 1; i <= clients_.Count(); ++i) {
    const jobs::ClientRecord* r = clients_.GetAt(i);
    if (r->mode == jobs::kModeLocal) windows.push_back(r->window);
  }
  return windows;
}

LRESULT Dispatcher::runFor(const jobs::ClientRecord& client, const Call& c) {
  const jobs::ClientRecord* outer = std::exchange(requester_, &client);
  const LRESULT result = run(c);
  requester_ = outer;
  return result;
}

bool Dispatcher::fromClient(const jobs::ClientRecord& owner) const {
  if (requester_ != nullptr) return jobs::sameClient(*requester_, owner);
  if (!win::messageFromOtherProcess()) return true;
  return owner.mode == jobs::kModeLocal && win::senderOwnsWindow(owner.window);
}

void Dispatcher::logRefusedSender(const char* request, const char* why) const {
  if (requester_ == nullptr && win::messageFromOtherProcess()) {
    log::WriteLogF(kL, "Processo %u %s rifiutato: %s", win::senderProcessId(), request, why);
    return;
  }
  logRefused(requester_ != nullptr ? *requester_ : jobs::ClientRecord{}, request, why);
}

bool Dispatcher::refusedUnderLock(const char* request) {
  if (userData_.locked.load() != 1 || fromClient(lockClient())) return false;
  logRefusedSender(request, refusal::kNotLockHolder);
  return true;
}

bool Dispatcher::senderRegistered(const Call& c) {
  if (!win::messageFromOtherProcess()) {
    const auto* client = pointerOf<const jobs::ClientRecord>(c.wp);
    return client != nullptr && clients_.Find(*client) != 0;
  }
  if (win::senderProcessId() == 0) return false;
  const std::vector<uint32_t> windows = localClientWindows();
  // O(N) questions to the windows' processes, outside the list's lock; the list is short and
  // the request rare.
  for (const uint32_t window : windows) {
    if (win::senderOwnsWindow(window)) return true;
  }
  return false;
}

int32_t Dispatcher::forgetGoneLocalClients() {
  const std::vector<uint32_t> windows = localClientWindows();
  // O(N) window look-ups outside the list's lock (a window of another process is a question to
  // it; one of a process that ended fails at once). Only asked when the list is full.
  int32_t forgotten = 0;
  for (const uint32_t window : windows) {
    if (win::IsWindow(window)) continue;
    int32_t position = 0;
    {
      jobs::ListLock<jobs::ClientList> hold(clients_);
      position = clients_.Find(jobs::localClient(window));
      if (position != 0) clients_.RemoveAt(position);
    }
    if (position == 0) continue;
    ++forgotten;
    log::WriteLogF(kL, "Client: %x rimosso dall'elenco: la sua finestra non esiste più", window);
    postMain(VOK_MW_CLIENTLIST, kListRowRemoved, position);
  }
  return forgotten;
}

bool Dispatcher::sendDatagram(const jobs::ClientRecord& client, std::string_view text,
                              uint32_t jobId) {
  jobs::DatagramPort* port = jobs::datagramPort();
  const int32_t error = port != nullptr ? port->sendText(client.address, text) : -1;
  if (error == 0) return true;
  log::WriteLogF(kL, "Thread : %d", static_cast<int>(jobId));
  log::WriteLogF(kL, " >> Error sending datagram to client : %d", error);
  return false;
}

void Dispatcher::sendStatus(const jobs::ClientRecord& client, std::string_view keyword,
                            int32_t value) {
  if (client.mode != jobs::kModeNetwork) return;
  const std::string text = protocol::tokenNumber(keyword, value);
  jobs::DatagramPort* port = jobs::datagramPort();
  const int32_t error = port != nullptr ? port->sendText(client.address, text) : -1;
  const std::string kw(keyword);
  if (error == 0) {
    log::WriteLogF(kL, "Send token to client: %s", text.c_str());
  } else {
    log::WriteLogF(kL, " >> Error sending '<%s>%d' to client : %d", kw.c_str(), value, error);
  }
}

void Dispatcher::forwardExtraInfo(const jobs::ClientRecord& client) {
  const std::string info = services_.extraInfo();
  if (info.empty()) return;
  if (client.mode == jobs::kModeLocal) {
    clientEvents_.queueCopyData(client.window, VOK_EXTRAINFO, info);
  } else if (client.mode == jobs::kModeNetwork) {
    sendDatagram(client, protocol::tokenText(protocol::token::kExtraInfo, info), 0);
  }
}

void Dispatcher::startSessionTimer() {
  sessionTimer_ = win::SetTimer(core_, kSessionTimerId, kSessionTimerPeriodMs);
}

void Dispatcher::stopSessionTimer() {
  if (core_ != 0) win::KillTimer(core_, kSessionTimerId);
  sessionTimer_ = 0;
}

}  // namespace vok::core
