#include "server/core/dispatcher/dispatcher.h"

#include <array>
#include <cstring>
#include <memory>

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "lib/wire/tokens.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "server/base/jobs/client_notice.h"
#include "server/base/log/log.h"
#include "server/base/outcomes/job_outcomes.h"
#include "server/core/dispatcher/server_state.h"
#include "server/core/dispatcher/test_result.h"
#include "server/core/protocol/local_forms.h"

namespace vok::core {

using win::LPARAM;
using win::LRESULT;
using win::WPARAM;

namespace {

constexpr int kL = log::kLevelRequest;

// "%d" of wParam as the log shows it: a signed 16-bit value.
int w16(WPARAM w) { return static_cast<int16_t>(w); }
int l32(LPARAM l) { return static_cast<int32_t>(l); }

template <class T>
T* pointerOf(uint64_t v) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(v));
}

const char* textOf(LPARAM l) {
  const char* p = pointerOf<const char>(static_cast<uint64_t>(l));
  return p != nullptr ? p : "";
}

// The log's "Client: %x": the window of a local client, the address of a network one.
unsigned clientTag(const jobs::ClientRecord& c) {
  return c.mode == jobs::kModeNetwork ? c.address.sin_addr.s_addr : c.window;
}

// The job's end notice by the worker notice that reported it.
const jobs::JobNotice& endNoticeOf(win::UINT msg) {
  if (msg == VOK_TH_ENDCOMMAND) return jobs::kNoticeEndCommand;
  if (msg == VOK_TH_ENDDIRECT) return jobs::kNoticeEndDirect;
  return jobs::kNoticeEnd;
}

}  // namespace

struct Dispatcher::Call {
  win::HWND hwnd;
  win::UINT msg;
  WPARAM wp;
  LPARAM lp;
  bool posted;  // posted (not sent): a record handed over with it belongs to the core window
};

namespace {

using Handler = LRESULT (Dispatcher::*)(const Dispatcher::Call&);

struct Route {
  win::UINT msg;
  Handler handler;
};

constexpr std::array<Route, 36> kRoutes{{
    {VOK_STARTEXECUTE, &Dispatcher::onStartExecute},
    {VOK_SENDTOSERVER, &Dispatcher::onSendToServer},
    {VOK_GETFOLDERIN, &Dispatcher::onFolderRequest},
    {VOK_GETFOLDEROUT, &Dispatcher::onFolderRequest},
    {VOK_GETDTDFILE, &Dispatcher::onFolderRequest},
    {VOK_REGCLIENT, &Dispatcher::onRegClient},
    {VOK_UNREGCLIENT, &Dispatcher::onUnregClient},
    {VOK_LOCK, &Dispatcher::onLock},
    {VOK_UNLOCK, &Dispatcher::onUnlock},
    {VOK_OPENSESSION, &Dispatcher::onOpenSession},
    {VOK_CLOSESESSION, &Dispatcher::onCloseSession},
    {VOK_SENDCOMMAND, &Dispatcher::onSendCommand},
    {VOK_DIRECTIO, &Dispatcher::onDirectIo},
    {VOK_REMOVEJOB, &Dispatcher::onRemoveJob},
    {VOK_GETTIMEOUT, &Dispatcher::onGetTimeout},
    {VOK_SHUTDOWN, &Dispatcher::onShutdown},
    {VOK_JOBOUTCOME, &Dispatcher::onJobOutcome},
    {win::WM_COPYDATA, &Dispatcher::onCopyData},
    {VOK_TH_ENDTHREAD, &Dispatcher::onEndOfJob},
    {VOK_TH_ENDCOMMAND, &Dispatcher::onEndOfJob},
    {VOK_TH_ENDDIRECT, &Dispatcher::onEndOfJob},
    {VOK_TH_OPENFISCONTROL, &Dispatcher::onOpenFiscalControl},
    {VOK_TH_CHECKFISSTATUS, &Dispatcher::onCheckFiscalStatus},
    {VOK_TH_EXECUTECMD, &Dispatcher::onExecuteCommand},
    {VOK_TH_RQTOCLIENT, &Dispatcher::onRequestToClient},
    {VOK_TH_UPDATECONNECTION, &Dispatcher::onUpdateConnection},
    {VOK_TH_DIRECTIO, &Dispatcher::onThreadDirectIo},
    {VOK_TH_REDOCONNECTION, &Dispatcher::onRedoConnection},
    {VOK_TH_CHECKDIRECTIO, &Dispatcher::onCheckDirectIo},
    {VOK_TH_REDOBOXCONNECTION, &Dispatcher::onRedoBoxConnection},
    {VOK_TH_END_RT_COMMAND, &Dispatcher::onEndRtCommand},
    {VOK_USER_GETECRINFO, &Dispatcher::onGetEcrInfo},
    {win::WM_CREATE, &Dispatcher::onCreate},
    {win::WM_CLOSE, &Dispatcher::onClose},
    {win::WM_QUERYENDSESSION, &Dispatcher::onQueryEndSession},
    {win::WM_TIMER, &Dispatcher::onTimer},
}};

}  // namespace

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
  for (const Route& r : kRoutes) {
    if (r.msg == msg) return (this->*r.handler)(Call{hwnd, msg, wp, lp, posted});
  }
  return win::DefWindowProc(hwnd, msg, wp, lp);
}

// --- Helpers ---------------------------------------------------------------------------------

void Dispatcher::postMain(win::UINT msg, WPARAM wp, LPARAM lp) const {
  if (main_ != 0) win::PostMessage(main_, msg, wp, lp);
}

jobs::ClientRecord Dispatcher::lockClient() {
  const uint32_t lockId = userData_.Hook();
  jobs::ListLock<jobs::JobQueue> hold(jobs_);
  const jobs::JobRecord* exclusive = jobs_.GetAt(jobs_.FindId(lockId));
  return exclusive != nullptr ? exclusive->client : jobs::ClientRecord{};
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
    clientEvents_.sendCopyData(client.window, VOK_EXTRAINFO, info);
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

// --- Client requests -------------------------------------------------------------------------

LRESULT Dispatcher::onStartExecute(const Call& c) {
  const jobs::ClientRecord* client = pointerOf<const jobs::ClientRecord>(c.wp);
  if (client == nullptr) return 0;
  return startExecute(*client, textOf(c.lp));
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

int32_t Dispatcher::startExecute(const jobs::ClientRecord& client, const std::string& jobText) {
  log::WriteLogF(kL, "Ricevuto VOK_STARTEXECUTE: Client: %x", clientTag(client));
  log::WriteLogF(kL, "  >>Execute new file: %s", jobText.c_str());
  const auto make = [&] { return services_.makeJobWorker(jobText); };
  StartedWorker worker;
  // A job text names a file of the IN folder: a path would reach outside it.
  if (fs::isBareFileName(jobText)) worker = make();
  int32_t count = jobs_.Count();
  if (worker.id == 0) {
    log::WriteLogF(kL, ">>Error create thread for file: %s", jobText.c_str());
  } else {
    postMain(VOK_MW_STATUSTEXT, 1, static_cast<LPARAM>(reinterpret_cast<intptr_t>(kNewJobText)));
    count = addJob(client, worker, make, jobs::kStateWaiting, jobText);
    if (worker.id != 0 && outcomes_)
      outcomes::recordJobQueued(*outcomes_, worker.id, client, jobText);
    if (worker.resume) worker.resume();
    log::WriteLogF(kL, ">>Create thread : %lu", static_cast<unsigned long>(worker.id));
  }
  if (client.mode == jobs::kModeNetwork) {
    sendDatagram(client,
                 protocol::tokenNumber(protocol::token::kStart, static_cast<int32_t>(worker.id)),
                 worker.id);
  }
  postMain(VOK_MW_JOBCOUNT, static_cast<WPARAM>(count), 0);
  if (worker.id != 0) postMain(VOK_MW_JOBLIST, kListRowAdded, 0);
  return static_cast<int32_t>(worker.id);
}

LRESULT Dispatcher::onSendToServer(const Call& c) {
  const auto jobId = static_cast<uint32_t>(c.wp);
  const bool proceed = c.lp != 0;
  log::WriteLog("Ricevuto VOK_SENDTOSERVER", kL);
  log::WriteLogF(kL, "Thread : %d", static_cast<int>(jobId));
  log::WriteLogF(kL, " >> Client responde %s (%d)", proceed ? "CONTINUE" : "ABORT", l32(c.lp));
  {
    jobs::ListLock<jobs::JobQueue> hold(jobs_);
    if (jobs::JobRecord* job = jobs_.GetAt(jobs_.FindId(jobId))) job->state = jobs::kStateRunning;
  }
  const sync::Handle answer = sync::OpenEvent(proceed ? kClientOkEventName : kClientKoEventName);
  if (answer) sync::SetEvent(answer);
  return 0;
}

LRESULT Dispatcher::onFolderRequest(const Call& c) {
  std::string text;
  switch (c.msg) {
    case VOK_GETFOLDERIN:
      log::WriteLogF(kL, "Ricevuto VOK_GETFOLDERIN: wParam %d, lparam: %d", w16(c.wp), l32(c.lp));
      text = fs::join(config::ioRoot(), "IN");
      break;
    case VOK_GETFOLDEROUT:
      log::WriteLogF(kL, "Ricevuto VOK_GETFOLDEROUT: wParam %d, lparam: %d", w16(c.wp), l32(c.lp));
      text = fs::join(config::ioRoot(), "OUT");
      break;
    default:
      log::WriteLogF(kL, "Ricevuto VOK_GETDTDFILE: wParam %d, lparam: %d", w16(c.wp), l32(c.lp));
      text = names_.dtdPath();
      break;
  }
  clientEvents_.sendCopyData(static_cast<win::HWND>(c.wp), c.msg, text);
  return 0;
}

LRESULT Dispatcher::onRegClient(const Call& c) {
  log::WriteLogF(kL, "Ricevuto VOK_REGCLIENT: wParam %d, lparam: %d", w16(c.wp), l32(c.lp));
  // Two registrations are taken with SingleClient; the third is refused.
  if (!settings_.multiClient && clients_.Count() > 1) return 0;
  jobs::ClientRecord client;
  if (c.lp == jobs::kModeNetwork) {
    const jobs::ClientRecord* from = pointerOf<const jobs::ClientRecord>(c.wp);
    if (from == nullptr) return 0;
    client = jobs::networkClient(from->address);
    const jobs::AddressBytes a = jobs::addressBytes(client.address);
    log::WriteLogF(kL, "Ricevuto VOK_REGCLIENT: Client window: %x, Mode: %x", client.window,
                   client.mode);
    log::WriteLogF(kL, "[IP],[Port] %d.%d.%d.%d , %d", a.b[0], a.b[1], a.b[2], a.b[3],
                   static_cast<int>(client.address.sin_port));
  } else if (c.lp == jobs::kModeLocal) {
    client = jobs::localClient(static_cast<uint32_t>(c.wp));
  }
  clients_.Add(client);
  postMain(VOK_MW_CLIENTLIST, kListRowAdded, 0);
  return 1;
}

LRESULT Dispatcher::onUnregClient(const Call& c) {
  log::WriteLogF(kL, "Ricevuto VOK_UNREGCLIENT: wParam %d, lparam: %d", w16(c.wp), l32(c.lp));
  jobs::ClientRecord client;
  if (c.lp == jobs::kModeNetwork) {
    const jobs::ClientRecord* from = pointerOf<const jobs::ClientRecord>(c.wp);
    if (from == nullptr) return 0;
    client = *from;
  } else if (c.lp == jobs::kModeLocal) {
    client = jobs::localClient(static_cast<uint32_t>(c.wp));
  }
  int32_t position = 0;
  {
    jobs::ListLock<jobs::ClientList> hold(clients_);
    position = clients_.Find(client);
    if (position != 0) clients_.RemoveAt(position);
  }
  if (position != 0) postMain(VOK_MW_CLIENTLIST, kListRowRemoved, position);
  return 0;
}

LRESULT Dispatcher::onLock(const Call& c) {
  // A record posted by the datagram listener is a heap copy the core window now owns.
  std::unique_ptr<const jobs::ClientRecord> owned;
  const jobs::ClientRecord* client = pointerOf<const jobs::ClientRecord>(c.wp);
  if (c.posted) owned.reset(client);
  if (client == nullptr) return 0;
  return lock(*client, c.lp == 1);
}

uint32_t Dispatcher::lock(const jobs::ClientRecord& client, bool withoutTimer) {
  log::WriteLogF(kL, "Ricevuto VOK_LOCK: Client: %x", clientTag(client));
  uint32_t lockId = 0;
  if (userData_.inUse.load() == 0 && userData_.locked.load() == 0) {
    userData_.locked = 1;
    lockId = jobs_.AddExclusiveJob(client, userData_);
    if (lockId == 0) userData_.locked = 0;  // no free lock id: refused
    if (lockId != 0 && !withoutTimer && settings_.timeOutWorkSession != 0) {
      startSessionTimer();
      userData_.sessionStart = clock::tickCount();
    }
    if (lockId != 0) postMain(VOK_MW_JOBLIST, kListRowAdded, 0);
  } else {
    if (userData_.inUse.load() == 1)
      log::WriteLogF(kL, "Client: %x ECR già in uso", clientTag(client));
    if (userData_.locked.load() == 1)
      log::WriteLogF(kL, "Client: %x ECR già bloccato", clientTag(client));
  }
  sendStatus(client, protocol::token::kLockSts, static_cast<int32_t>(lockId));
  log::WriteLogF(kL, ">>LOCK Periphericals: %d", static_cast<int>(lockId));
  postMain(VOK_MW_JOBCOUNT, static_cast<WPARAM>(jobs_.Count()), 0);
  return lockId;
}

LRESULT Dispatcher::onUnlock(const Call& c) {
  std::unique_ptr<const jobs::ClientRecord> owned;
  const jobs::ClientRecord* client = pointerOf<const jobs::ClientRecord>(c.wp);
  if (c.posted) owned.reset(client);
  if (client == nullptr) return 1;
  return unlock(*client, l32(c.lp));
}

int32_t Dispatcher::unlock(const jobs::ClientRecord& client, int32_t lockId) {
  int32_t result = 1;
  log::WriteLogF(kL, "Ricevuto VOK_UNLOCK: Client: %x", clientTag(client));
  log::WriteLogF(kL, "Ricevuto VOK_UNLOCK: lParam: %d", lockId);
  log::WriteLog(userData_.locked.load() == 1 ? "ECR locked" : "ECR not locked", kL);
  if (userData_.locked.load() == 1 && userData_.Hook() == static_cast<uint32_t>(lockId)) {
    userData_.locked = 0;
    userData_.inUse = 0;
    userData_.lockHook = 0;
    result = 0;
    if (settings_.dinamicComm) services_.closeConnections();
    int32_t position = 0;
    {
      jobs::ListLock<jobs::JobQueue> hold(jobs_);
      position = jobs_.FindId(static_cast<uint32_t>(lockId));
      if (position != 0) jobs_.RemoveAt(position);
    }
    stopSessionTimer();
    postMain(VOK_MW_JOBLIST, kListRowRemoved, position);
    log::WriteLogF(kL, ">>UNLOCK Periphericals: %ld", static_cast<long>(lockId));
  }
  sendStatus(client, protocol::token::kUnlockSts, result);
  log::WriteLogF(kL, ">>UNLOCK Status: %ld", static_cast<long>(result));
  postMain(VOK_MW_JOBCOUNT, static_cast<WPARAM>(jobs_.Count()), 0);
  return result;
}

LRESULT Dispatcher::onOpenSession(const Call& c) {
  log::WriteLogF(kL, "Ricevuto VOK_OPENSESSION: wParam %d, lparam: %d", w16(c.wp), l32(c.lp));
  return services_.openWorkSession(userData_.Hook());
}

LRESULT Dispatcher::onCloseSession(const Call& c) {
  log::WriteLogF(kL, "Ricevuto VOK_CLOSESESSION: wParam %d, lparam: %d", w16(c.wp), l32(c.lp));
  return services_.closeWorkSession(userData_.Hook());
}

LRESULT Dispatcher::onSendCommand(const Call& c) { return sendCommand(c.wp == 1, textOf(c.lp)); }

int32_t Dispatcher::sendCommand(bool synchronous, const std::string& line) {
  log::WriteLogF(kL, "Ricevuto VOK_SENDCOMMAND: %s, wParam: %x", line.c_str(),
                 synchronous ? 1u : 0u);
  userData_.sessionStart = clock::tickCount();  // a command is activity of the session
  const uint32_t lockId = userData_.Hook();
  if (synchronous) {
    userData_.inUse = 1;
    const int32_t result = services_.executeInLine(lockId, line);
    forwardExtraInfo(lockClient());
    userData_.inUse = 0;
    return result;
  }
  const auto make = [&] { return services_.makeCommandWorker(lockId, line.substr(0, 515)); };
  StartedWorker worker = make();
  if (worker.id == 0) return 0;
  postMain(VOK_MW_STATUSTEXT, 1, static_cast<LPARAM>(reinterpret_cast<intptr_t>(kNewJobText)));
  const jobs::ClientRecord client = lockClient();
  addJob(client, worker, make, jobs::kStateRunning, line);
  if (worker.id == 0) return 0;
  if (worker.resume) worker.resume();
  postMain(VOK_MW_JOBLIST, kListRowAdded, 0);
  return static_cast<int32_t>(worker.id);
}

LRESULT Dispatcher::onDirectIo(const Call& c) {
  log::WriteLogF(kL, "Ricevuto VOK_DIRECTIO: wParam %d, lparam: %d", w16(c.wp), l32(c.lp));
  return directIo(textOf(c.lp));
}

uint32_t Dispatcher::directIo(const std::string& text) {
  const uint32_t lockId = userData_.Hook();
  const auto make = [&] { return services_.makeDirectIoWorker(lockId, text.substr(0, 515)); };
  StartedWorker worker = make();
  if (worker.id == 0) return 0;
  if (main_ != 0) {
    win::SendMessageTimeout(main_, VOK_MW_STATUSTEXT, 1,
                            static_cast<LPARAM>(reinterpret_cast<intptr_t>(kNewJobText)),
                            win::SMTO_NORMAL, kCopyDataTimeoutMs, nullptr);
  }
  userData_.sessionStart = clock::tickCount();
  const jobs::ClientRecord client = lockClient();
  addJob(client, worker, make, jobs::kStateWaiting, text);
  if (worker.id == 0) return 0;
  if (worker.resume) worker.resume();
  postMain(VOK_MW_JOBLIST, kListRowAdded, 0);
  return worker.id;
}

LRESULT Dispatcher::onRemoveJob(const Call& c) {
  log::WriteLog("Ricevuto VOK_REMOVEJOB", kL);
  if (c.wp == 0) return 0;
  return jobs_.RemoveJob(static_cast<uint32_t>(c.wp));
}

LRESULT Dispatcher::onGetTimeout(const Call& c) {
  log::WriteLogF(kL, "Ricevuto VOK_GETTIMEOUT: wParam %d, lparam: %d", w16(c.wp), l32(c.lp));
  return static_cast<LRESULT>(((settings_.numRetryCmd & 0xFFFFu) << 16) |
                              (settings_.fiscalTimeout & 0xFFFFu));
}

LRESULT Dispatcher::onShutdown(const Call& c) {
  log::WriteLogF(kL, "Ricevuto VOK_SHUTDOWN: wParam %d, lparam: %d", w16(c.wp), l32(c.lp));
  if (jobs_.Count() != 0) {
    log::WriteLog(">>Client request to shutdown: FALSE", kL);
    return 0;
  }
  userData_.locked = 1;  // nothing else can start
  userData_.inUse = 1;
  log::WriteLog(">>Client request to shutdown: TRUE", kL);
  postMain(win::WM_CLOSE, 0, 1);
  return 1;
}

LRESULT Dispatcher::onJobOutcome(const Call& c) {
  log::WriteLogF(kL, "Ricevuto VOK_JOBOUTCOME: wParam %d", static_cast<int32_t>(c.wp));
  return protocol::packJobOutcome(
      outcomes::currentOutcome(outcomes_, jobs_, static_cast<uint32_t>(c.wp)));
}

LRESULT Dispatcher::onCopyData(const Call& c) {
  const auto* cds = pointerOf<const win::COPYDATASTRUCT>(static_cast<uint64_t>(c.lp));
  if (cds == nullptr) return 1;
  const std::optional<protocol::CopyDataRequest> r =
      protocol::decodeCopyData(cds->dwData, cds->lpData, cds->cbData);
  if (!r) return 1;
  log::WriteLog(r->logLine, kL);
  const jobs::ClientRecord client = jobs::localClient(static_cast<uint32_t>(c.wp));
  switch (r->request) {
    case VOK_STARTEXECUTE:
      return startExecute(client, r->text);
    case VOK_LOCK:
      return lock(client, false);
    case VOK_UNLOCK:
      return unlock(client, r->number);
    case VOK_SENDCOMMAND:
      // Without a ';' there is no prefix: refused as a bad request, as the datagram form is.
      if (!r->hasSemicolon) return 2005;
      return sendCommand(r->synchronous, r->text);
    case VOK_DIRECTIO:
      return directIo(r->text);
    default:
      return 1;
  }
}

// --- Worker notices --------------------------------------------------------------------------

LRESULT Dispatcher::onEndOfJob(const Call& c) {
  if (c.msg == VOK_TH_ENDTHREAD && settings_.dinamicComm) services_.closeConnections();
  std::unique_ptr<jobs::JobRecord> job;
  int32_t count = 0;
  int32_t position = 0;
  {
    jobs::ListLock<jobs::JobQueue> hold(jobs_);
    // A direct-I/O job runs under a lock: the first job is the exclusive one, the second it.
    position = c.msg == VOK_TH_ENDDIRECT ? (jobs_.Count() >= 2 ? 2 : 0)
                                         : jobs_.FindId(static_cast<uint32_t>(c.wp));
    job = jobs_.RemoveAt(position);
    job->state = jobs::kStateEnded;
    job->result = l32(c.lp);
    job->thread.reset();
    count = jobs_.Count();
  }
  // A job file's outcome is kept before its client hears of it.
  if (c.msg == VOK_TH_ENDTHREAD && outcomes_)
    outcomes::recordJobEnded(*outcomes_, static_cast<uint32_t>(c.wp), l32(c.lp));
  postMain(VOK_MW_JOBCOUNT, static_cast<WPARAM>(count), 0);
  const jobs::ClientRecord& client = job->client;
  if (c.msg == VOK_TH_ENDTHREAD)
    log::WriteLogF(kL, "Ricevuto VOK_TH_ENDTHREAD,  Client: %x", clientTag(client));
  if (c.msg == VOK_TH_ENDCOMMAND)
    log::WriteLogF(kL, "Ricevuto VOK_TH_ENDCOMMAND, Client: %x", clientTag(client));
  if (c.msg != VOK_TH_ENDTHREAD) forwardExtraInfo(client);
  if (client.mode == jobs::kModeLocal && client.window == 0) {
    // A job the server started itself: its result for the main window's message dialog.
    auto record = std::make_unique<TestResultRecord>();
    record->result = job->result != 0 ? job->result : kTestResultSuccess;
    if (main_ != 0 &&
        win::PostMessage(main_, VOK_MW_TESTRESULT,
                         static_cast<WPARAM>(reinterpret_cast<uintptr_t>(record.get())), 0)) {
      [[maybe_unused]] TestResultRecord* handedOver = record.release();
    }
  } else {
    jobs::notifyClient(client, endNoticeOf(c.msg), job->id, job->result);
  }
  if (position != 0) postMain(VOK_MW_JOBLIST, kListRowRemoved, position);
  return 0;
}

LRESULT Dispatcher::onRequestToClient(const Call& c) {
  const auto jobId = static_cast<uint32_t>(c.wp);
  log::WriteLog("Ricevuto VOK_TH_RQTOCLIENT", kL);
  log::WriteLogF(kL, "Thread : %d", static_cast<int>(jobId));
  log::WriteLogF(kL, "  >> has required to client for error code : %d", l32(c.lp));
  jobs::ClientRecord client;
  {
    jobs::ListLock<jobs::JobQueue> hold(jobs_);
    jobs::JobRecord* job = jobs_.GetAt(jobs_.FindId(jobId));
    if (job == nullptr) return 0;  // no such job: nobody to ask
    job->state = jobs::kStateWaitingClient;
    client = job->client;
  }
  jobs::notifyClient(client, jobs::kNoticeQueryClient, jobId, l32(c.lp));
  return 0;
}

LRESULT Dispatcher::onExecuteCommand(const Call& c) {
  log::WriteLog("VokCore: VOK_TH_EXECUTECMD", kL);
  int32_t* result = pointerOf<int32_t>(static_cast<uint64_t>(c.lp));
  const uint32_t word = services_.executeCommand(
      pointerOf<const char>(c.wp) != nullptr ? pointerOf<const char>(c.wp) : "");
  if (result != nullptr) *result = static_cast<int32_t>(word);
  const sync::Handle done = sync::OpenEvent(kPiggyCmdEventName);
  if (done) sync::SetEvent(done);
  return 0;
}

LRESULT Dispatcher::onOpenFiscalControl(const Call& c) {
  log::WriteLog("Ricevuto VOK_TH_OPENFISCONTROL", kL);
  int32_t* result = pointerOf<int32_t>(c.wp);
  const int32_t r = services_.openFiscalControl();
  if (result != nullptr) *result = r;
  return 0;
}

LRESULT Dispatcher::onCheckFiscalStatus(const Call& c) {
  log::WriteLog("Ricevuto VOK_TH_CHECKFISSTATUS", kL);
  int32_t* result = pointerOf<int32_t>(c.wp);
  const int32_t r = services_.checkFiscalStatus();
  if (result != nullptr) *result = r;
  return 0;
}

LRESULT Dispatcher::onUpdateConnection(const Call& c) {
  log::WriteLog("Ricevuto VOK_TH_UPDATECONNECTION", kL);
  services_.updateConnection(static_cast<int>(c.wp), c.lp != 0);
  postMain(VOK_MW_COMPONENTS,
           static_cast<WPARAM>(reinterpret_cast<uintptr_t>(services_.componentStatusList())), 0);
  return 0;
}

LRESULT Dispatcher::onThreadDirectIo(const Call& c) {
  log::WriteLog("Ricevuto VOK_TH_DIRECTIO", kL);
  int32_t* result = pointerOf<int32_t>(static_cast<uint64_t>(c.lp));
  if (result != nullptr) *result = 0;
  const char* text = pointerOf<const char>(c.wp);
  if (text != nullptr && services_.directIo(text)) {
    sinks_.directIoSent();  // the box's answer event ends the job
  } else if (result != nullptr) {
    *result = 2000;
  }
  return 0;
}

LRESULT Dispatcher::onCheckDirectIo(const Call& c) {
  log::WriteLogF(kL, "Ricevuto VOK_TH_CHECKDIRECTIO: wParam %d, lparam: %d", w16(c.wp), l32(c.lp));
  return sinks_.directIoMaySend() ? 1 : 0;
}

LRESULT Dispatcher::onRedoConnection(const Call& c) {
  log::WriteLog("Ricevuto VOK_TH_REDOCONNECTION", kL);
  const int32_t outcome = services_.redoConnections();
  serverState() = outcome == 0 ? kStateReady : kStateComponentError;
  if (c.wp != 0)
    win::PostMessage(static_cast<win::HWND>(c.wp), VOK_TH_REDOCONNECTION_DONE,
                     static_cast<WPARAM>(outcome), 0);
  return 0;
}

LRESULT Dispatcher::onRedoBoxConnection(const Call&) {
  log::WriteLog("Ricevuto VOK_TH_REDOBOXCONNECTION", kL);
  serverState() = kStateStarting;
  services_.redoBoxConnection();
  return 0;
}

LRESULT Dispatcher::onEndRtCommand(const Call& c) {
  // The message has no sender in the system, and it never names the client to tell: it only
  // writes its log line.
  log::WriteLogF(kL, "Ricevuto VOK_TH_END_RT_COMMAND: wParam %d, lparam: %d", w16(c.wp), l32(c.lp));
  return 0;
}

LRESULT Dispatcher::onGetEcrInfo(const Call& c) {
  log::WriteLog("Ricevuto VOK_USER_GETECRINFO", kL);
  jobs::ListLock<jobs::JobQueue> hold(jobs_);
  if (jobs_.Count() != 0) return 0;
  services_.refreshRegisterInformation(services_.componentsWorking() && c.wp != 0);
  return 0;
}

// --- System messages -------------------------------------------------------------------------

LRESULT Dispatcher::onCreate(const Call& c) {
  core_ = c.hwnd;
  clientEvents_.setCoreWindow(c.hwnd);
  if (onCreate_) onCreate_();
  return 0;
}

LRESULT Dispatcher::onTimer(const Call& c) {
  log::WriteLog("Ricevuto WM_TIMER", log::kLevelTimerTick);
  if (c.wp != kSessionTimerId) return 0;
  if (!userData_.SessionTimedOut(clock::tickCount())) return 0;
  stopSessionTimer();
  if (userData_.inUse.load() == 1) {
    // A job runs: the session is extended by another period.
    userData_.sessionStart = clock::tickCount();
    startSessionTimer();
    return 0;
  }
  log::WriteLog("Session timeout. Notify client", kL);
  clientEvents_.notifySessionEnd(userData_.Hook());
  userData_.Reset();
  return 0;
}

LRESULT Dispatcher::onQueryEndSession(const Call&) {
  log::WriteLog("Ricevuto WM_QUERYENDSESSION", kL);
  clientEvents_.notifyServerEnd();
  return 1;
}

LRESULT Dispatcher::onClose(const Call& c) {
  log::WriteLog("Ricevuto WM_CLOSE", kL);
  clientEvents_.notifyServerEnd();
  services_.releaseLibraries();
  stopSessionTimer();
  if (!settings_.dinamicComm) services_.closeConnections();
  log::WriteLog("Unload module VOKCmd", kL);
  log::WriteLog("Unload module VOKXml", kL);
  log::WriteLog("Close ThreadMaster Exit Code: 0", kL);
  log::WriteLog("Unload module", kL);
  log::CloseLog();
  threadMutex_.close();
  win::DestroyWindow(c.hwnd);
  return 0;
}

}  // namespace vok::core
