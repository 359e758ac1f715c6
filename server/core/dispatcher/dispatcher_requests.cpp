// The client requests of the core window: jobs, the lock, work sessions, single commands,
// direct I/O, registration, folders, the time-out query, shutdown, and their copy-data forms.
#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>

#include "lib/codes/result_codes.h"
#include "lib/settings/config.h"
#include "lib/wire/job_outcome.h"
#include "lib/wire/messages.h"
#include "lib/wire/tokens.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "server/base/outcomes/job_outcomes.h"
#include "server/core/dispatcher/dispatcher.h"
#include "server/core/dispatcher/dispatcher_call.h"
#include "server/core/protocol/datagram_listener.h"
#include "server/core/protocol/local_forms.h"

namespace vok::core {

using win::LRESULT;
using namespace dispatch;

namespace {

// A local client that another process names in a copy-data request (its wParam) must be a window
// of that process: no process speaks for another one's window. A request of this process (the
// server's own windows, the datagram listener) names its client itself.
bool windowOfSender(uint32_t window) {
  return !win::messageFromOtherProcess() || win::senderOwnsWindow(window);
}

// The requests whose own parameters cannot name their sender, so that a network client's come
// wrapped in VOK_TH_NETREQUEST.
constexpr win::UINT kWrappedRequests[] = {VOK_SENDTOSERVER, VOK_OPENSESSION, VOK_CLOSESESSION,
                                          VOK_SENDCOMMAND, VOK_REMOVEJOB};

// A client record handed over with a request; the one the datagram listener posts is a heap
// copy that the core window now owns.
class HandedRecord {
 public:
  // A sent record still belongs to its sender, who waits for the answer, so it is only borrowed. A
  // posted one has no one left to free it; owned_ then deletes it on every return path of the
  // handler.
  HandedRecord(win::WPARAM wp, bool posted) : record_(pointerOf<const jobs::ClientRecord>(wp)) {
    if (posted) owned_.reset(record_);
  }
  // The pointer is good only while this object lives, so a handler that binds a reference to the
  // record keeps the HandedRecord in its scope.
  const jobs::ClientRecord* get() const { return record_; }

 private:
  const jobs::ClientRecord* record_;
  std::unique_ptr<const jobs::ClientRecord> owned_;
};

}  // namespace

// A worker is made, entered in the queue, recorded, and only then resumed. A failure at any of
// these leaves worker.id at 0 and runs on to the same end, so the caller gets 0 and a network
// client gets "<START>0".
LRESULT Dispatcher::onStartExecute(const Call& c) {
  const auto* client = pointerOf<const jobs::ClientRecord>(c.wp);
  if (client == nullptr) return kRefused;
  const std::string jobText = textOf(c.lp);
  log::WriteLogF(kL, "  >>Execute new file: %s", jobText.c_str());
  // Kept as a function because addJob may need another worker when the first one's id is already
  // taken.
  const auto make = [&] { return services_.makeJobWorker(jobText); };
  StartedWorker worker;
  // A job text names a file of the IN folder: a path would reach outside it.
  if (!refusedWhileStopping(c.msg) && fs::isBareFileName(jobText)) worker = make();
  // The count to show when nothing is entered; addJob replaces it with the new one.
  int32_t count = jobs_.Count();
  if (worker.id != 0) {
    postMain(VOK_MW_STATUSTEXT, kStatusTextPart, longOf(kNewJobText));
    count = addJob(*client, worker, make, jobs::kStateWaiting, jobText);
  }
  // Tested again rather than joined to the block above: addJob empties the worker when it finds no
  // free id.
  if (worker.id == 0) {
    log::WriteLogF(kL, ">>Error create thread for file: %s", jobText.c_str());
  } else {
    // A job file's outcome is kept before its id is answered.
    if (outcomes_) outcomes::recordJobQueued(*outcomes_, worker.id, *client, jobText);
    // Resumed last, so that whatever the worker does first finds its job record under its id.
    if (worker.resume) worker.resume();
    log::WriteLogF(kL, ">>Create thread : %lu", static_cast<unsigned long>(worker.id));
  }
  // A network client cannot see the return value, so the same id goes to it as a datagram, 0
  // included.
  if (client->mode == jobs::kModeNetwork) {
    sendDatagram(*client,
                 protocol::tokenNumber(protocol::token::kStart, static_cast<int32_t>(worker.id)),
                 worker.id);
  }
  postMain(VOK_MW_JOBCOUNT, static_cast<win::WPARAM>(count), 0);
  if (worker.id != 0) postMain(VOK_MW_JOBLIST, kListRowAdded, 0);
  return static_cast<int32_t>(worker.id);
}

LRESULT Dispatcher::onSendToServer(const Call& c) {
  const auto jobId = static_cast<uint32_t>(c.wp);
  const bool proceed = c.lp != 0;
  log::WriteLogF(kL, "Thread : %d", static_cast<int>(jobId));
  log::WriteLogF(kL, " >> Client responde %s (%d)", proceed ? "CONTINUE" : "ABORT", l32(c.lp));
  // Only the job's client answers its question: another one (or an id of no job) is ignored.
  std::optional<jobs::ClientRecord> owner;
  {
    jobs::ListLock<jobs::JobQueue> hold(jobs_);
    if (const jobs::JobRecord* job = jobs_.GetAt(jobs_.FindId(jobId))) owner = job->client;
  }
  if (!owner || !fromClient(*owner)) {
    logRefusedSender("VOK_SENDTOSERVER", refusal::kNotJobsClient);
    return 0;
  }
  {
    jobs::ListLock<jobs::JobQueue> hold(jobs_);
    if (jobs::JobRecord* job = jobs_.GetAt(jobs_.FindId(jobId))) job->state = jobs::kStateRunning;
  }
  const sync::Handle answer = sync::OpenEvent(proceed ? kClientOkEventName : kClientKoEventName);
  if (answer) sync::SetEvent(answer);
  return 0;
}

// The text travels back as a copy-data message tagged with the request's own number, which is how
// the client tells the answers apart. The return value is 0 whichever text was asked for.
LRESULT Dispatcher::onFolderRequest(const Call& c) {
  std::string text;
  if (c.msg == VOK_GETFOLDERIN) {
    text = fs::join(config::ioRoot(), "IN");
  } else if (c.msg == VOK_GETFOLDEROUT) {
    text = fs::join(config::ioRoot(), "OUT");
  } else {
    text = names_.dtdPath();
  }
  clientEvents_.sendCopyData(static_cast<win::HWND>(c.wp), c.msg, text);
  return 0;
}

LRESULT Dispatcher::onRegClient(const Call& c) {
  jobs::ClientRecord client;
  if (c.lp == jobs::kModeNetwork) {
    const auto* from = pointerOf<const jobs::ClientRecord>(c.wp);
    if (from == nullptr) return kRefused;
    // Only the address is taken from the record handed over; networkClient builds the rest anew.
    client = jobs::networkClient(from->address);
  } else if (c.lp == jobs::kModeLocal) {
    client = jobs::localClient(static_cast<uint32_t>(c.wp));
  }
  // A client registers once: its events come once however often it asks.
  if (clients_.Find(client) != 0) {
    log::WriteLogF(kL, "Client: %x già registrato", clientTag(client));
    return kRegistered;
  }
  // Comes after the search for a listed client, so under SingleClient a third client is refused
  // while one of the first two may still ask again and get 1.
  if (!settings_.multiClient && clients_.Count() >= kSingleClientRegistrations) return kRefused;
  if (client.mode == jobs::kModeNetwork) {
    const jobs::AddressBytes a = jobs::addressBytes(client.address);
    log::WriteLogF(kL, "Ricevuto VOK_REGCLIENT: Client window: %x, Mode: %x", client.window,
                   client.mode);
    log::WriteLogF(kL, "[IP],[Port] %d.%d.%d.%d , %d", a.b[0], a.b[1], a.b[2], a.b[3],
                   static_cast<int>(client.address.sin_port));
  }
  // The setting is unsigned and Register takes a signed cap: without the limit 4294967295 would
  // turn into -1.
  const auto cap = static_cast<int32_t>(
      std::min<uint32_t>(settings_.maxClients, std::numeric_limits<int32_t>::max()));
  jobs::Registration done = clients_.Register(client, cap);
  // A full list first lets go of the local clients that ended without unregistering.
  if (done == jobs::Registration::kFull && forgetGoneLocalClients() > 0)
    done = clients_.Register(client, cap);
  if (done == jobs::Registration::kFull) {
    logRefused(client, "VOK_REGCLIENT", refusal::kListFull);
    return kRefused;
  }
  // A row is announced only when one was added; a result that is neither added nor full still
  // answers registered.
  if (done == jobs::Registration::kAdded) postMain(VOK_MW_CLIENTLIST, kListRowAdded, 0);
  return kRegistered;
}

// Answers 0 whether or not the client was listed.
LRESULT Dispatcher::onUnregClient(const Call& c) {
  jobs::ClientRecord client;
  if (c.lp == jobs::kModeNetwork) {
    const auto* from = pointerOf<const jobs::ClientRecord>(c.wp);
    if (from == nullptr) return 0;
    client = *from;
  } else if (c.lp == jobs::kModeLocal) {
    client = jobs::localClient(static_cast<uint32_t>(c.wp));
  }
  int32_t position = 0;
  {
    // Search and removal share one hold of the lock, since a position found earlier could name
    // another client by the time it is used.
    jobs::ListLock<jobs::ClientList> hold(clients_);
    position = clients_.Find(client);
    if (position != 0) clients_.RemoveAt(position);
  }
  if (position != 0) postMain(VOK_MW_CLIENTLIST, kListRowRemoved, position);
  return 0;
}

LRESULT Dispatcher::onLock(const Call& c) {
  const HandedRecord handed(c.wp, c.posted);
  if (handed.get() == nullptr) return kRefused;
  const jobs::ClientRecord& client = *handed.get();
  uint32_t lockId = 0;
  if (refusedWhileStopping(c.msg)) {
    // Refused: the answer below is 0.
  } else if (userData_.inUse.load() == 0 && userData_.locked.load() == 0) {
    // Set before the exclusive job is entered and taken back when that fails; otherwise the box
    // would stay locked with no id to unlock it.
    userData_.locked = 1;
    lockId = jobs_.AddExclusiveJob(client, userData_);
    if (lockId == 0) userData_.locked = 0;  // no free lock id: refused
    if (lockId != 0 && c.lp != kLockWithoutTimer && settings_.timeOutWorkSession != 0) {
      startSessionTimer();
      userData_.sessionStart = clock::tickCount();
    }
    if (lockId != 0) postMain(VOK_MW_JOBLIST, kListRowAdded, 0);
  } else {
    // The two flags are independent, so one refused request can write both lines.
    if (userData_.inUse.load() == 1)
      log::WriteLogF(kL, "Client: %x ECR già in uso", clientTag(client));
    if (userData_.locked.load() == 1)
      log::WriteLogF(kL, "Client: %x ECR già bloccato", clientTag(client));
  }
  // Sent for a refusal too, as "<LOCKSTS>0".
  sendStatus(client, protocol::token::kLockSts, static_cast<int32_t>(lockId));
  log::WriteLogF(kL, ">>LOCK Periphericals: %d", static_cast<int>(lockId));
  postMain(VOK_MW_JOBCOUNT, static_cast<win::WPARAM>(jobs_.Count()), 0);
  return lockId;
}

// Here 0 is success and 1 a refusal, the reverse of onLock, where 0 means no lock. A request
// without a record is refused before any status is sent.
LRESULT Dispatcher::onUnlock(const Call& c) {
  const HandedRecord handed(c.wp, c.posted);
  if (handed.get() == nullptr) return kUnlockRefused;
  const jobs::ClientRecord& client = *handed.get();
  const int32_t lockId = l32(c.lp);
  int32_t result = kUnlockRefused;
  log::WriteLog(userData_.locked.load() == 1 ? "ECR locked" : "ECR not locked", kL);
  if (userData_.locked.load() == 1 && userData_.Hook() == static_cast<uint32_t>(lockId)) {
    // The lock id is a small number anybody could try: only the lock's client may end it.
    if (!holdsLock(client)) {
      logRefused(client, "VOK_UNLOCK", refusal::kNotLockHolder);
    } else {
      // onLock needs locked and inUse both at 0, so both are cleared here; leaving either set
      // would refuse the next lock.
      userData_.locked = 0;
      userData_.inUse = 0;
      userData_.lockHook = 0;
      result = kUnlocked;
      if (settings_.dinamicComm) services_.closeConnections();
      int32_t position = 0;
      {
        // The exclusive job is removed only after holdsLock has passed, as the lock's client is
        // read from that job.
        jobs::ListLock<jobs::JobQueue> hold(jobs_);
        position = jobs_.FindId(static_cast<uint32_t>(lockId));
        if (position != 0) jobs_.RemoveAt(position);
      }
      stopSessionTimer();
      postMain(VOK_MW_JOBLIST, kListRowRemoved, position);
      log::WriteLogF(kL, ">>UNLOCK Periphericals: %ld", static_cast<long>(lockId));
    }
  }
  sendStatus(client, protocol::token::kUnlockSts, result);
  log::WriteLogF(kL, ">>UNLOCK Status: %ld", static_cast<long>(result));
  postMain(VOK_MW_JOBCOUNT, static_cast<win::WPARAM>(jobs_.Count()), 0);
  return result;
}

// Under a lock the work session is the lock's: another client's request is refused as busy.
LRESULT Dispatcher::onOpenSession(const Call&) {
  if (refusedUnderLock("VOK_OPENSESSION")) return kBusyForOthers;
  return services_.openWorkSession(userData_.Hook());
}

LRESULT Dispatcher::onCloseSession(const Call&) {
  if (refusedUnderLock("VOK_CLOSESESSION")) return kBusyForOthers;
  return services_.closeWorkSession(userData_.Hook());
}

LRESULT Dispatcher::onSendCommand(const Call& c) {
  // Under a lock the register is the lock's client's: another one's command does not run (the
  // synchronous form answers busy, the other no job).
  if (refusedUnderLock("VOK_SENDCOMMAND")) return c.wp == kCommandWait ? kBusyForOthers : kRefused;
  const std::string line = textOf(c.lp);
  userData_.sessionStart = clock::tickCount();  // a command is activity of the session
  const uint32_t lockId = userData_.Hook();
  if (c.wp == kCommandWait) {
    userData_.inUse = 1;
    const int32_t result = services_.executeInLine(lockId, line);
    forwardExtraInfo(lockClient());
    userData_.inUse = 0;
    return result;
  }
  const auto make = [&] { return services_.makeCommandWorker(lockId, line); };
  StartedWorker worker = make();
  if (worker.id == 0) return kRefused;
  postMain(VOK_MW_STATUSTEXT, kStatusTextPart, longOf(kNewJobText));
  addJob(lockClient(), worker, make, jobs::kStateRunning, line);
  if (worker.id == 0) return kRefused;
  if (worker.resume) worker.resume();
  postMain(VOK_MW_JOBLIST, kListRowAdded, 0);
  return static_cast<int32_t>(worker.id);
}

LRESULT Dispatcher::onDirectIo(const Call& c) {
  // Under a lock the box belongs to the lock's client.
  if (userData_.locked.load() == 1) {
    // wParam is read only under a lock; without one, direct I/O needs no client.
    const auto* client = pointerOf<const jobs::ClientRecord>(c.wp);
    if (client == nullptr || !holdsLock(*client)) {
      logRefused(client != nullptr ? *client : jobs::ClientRecord{}, "VOK_DIRECTIO",
                 refusal::kNotLockHolder);
      return kRefused;
    }
  }
  const std::string text = textOf(c.lp);
  const uint32_t lockId = userData_.Hook();
  const auto make = [&] { return services_.makeDirectIoWorker(lockId, text); };
  StartedWorker worker = make();
  if (worker.id == 0) return kRefused;
  if (main_ != 0) {
    // Sent with a time limit, so a main window that hangs holds the core thread for no longer than
    // kCopyDataTimeoutMs.
    win::SendMessageTimeout(main_, VOK_MW_STATUSTEXT, kStatusTextPart, longOf(kNewJobText),
                            win::SMTO_NORMAL, kCopyDataTimeoutMs, nullptr);
  }
  userData_.sessionStart = clock::tickCount();
  addJob(lockClient(), worker, make, jobs::kStateWaiting, text);
  // addJob empties the worker when no free id was found; nothing was entered then and nothing may
  // be resumed.
  if (worker.id == 0) return kRefused;
  if (worker.resume) worker.resume();
  postMain(VOK_MW_JOBLIST, kListRowAdded, 0);
  return worker.id;
}

LRESULT Dispatcher::onRemoveJob(const Call& c) {
  if (c.wp == 0) return kRefused;
  const auto jobId = static_cast<uint32_t>(c.wp);
  // Only the job's client removes it (a job that is not there is answered as removed).
  std::optional<jobs::ClientRecord> owner;
  {
    jobs::ListLock<jobs::JobQueue> hold(jobs_);
    if (const jobs::JobRecord* job = jobs_.GetAt(jobs_.FindId(jobId))) owner = job->client;
  }
  if (owner && !fromClient(*owner)) {
    logRefusedSender("VOK_REMOVEJOB", refusal::kNotJobsClient);
    return kRefused;
  }
  return jobs_.RemoveJob(jobId);
}

LRESULT Dispatcher::onGetTimeout(const Call&) {
  // With 2 retries and 6000 ms the answer is 2 * 65536 + 6000 = 137072. Each half keeps 16 bits,
  // so a time-out of 70000 would read as 4464.
  return static_cast<LRESULT>(((settings_.numRetryCmd & kHalfMask) << kHalfBits) |
                              (settings_.fiscalTimeout & kHalfMask));
}

// Nothing is closed here: the request is checked, new locks are blocked and the main window is
// asked to close. The order of the checks matters for the log, as an unregistered sender never
// learns whether jobs are queued.
LRESULT Dispatcher::onShutdown(const Call& c) {
  if (!senderRegistered(c)) {
    if (win::messageFromOtherProcess()) {
      log::WriteLogF(kL, "Processo %u VOK_SHUTDOWN rifiutato: %s", win::senderProcessId(),
                     refusal::kNotRegistered);
    } else {
      const auto* client = pointerOf<const jobs::ClientRecord>(c.wp);
      logRefused(client != nullptr ? *client : jobs::ClientRecord{}, "VOK_SHUTDOWN",
                 refusal::kNotRegistered);
    }
    return kRefused;
  }
  // The exclusive job of a lock counts too, so a held lock alone keeps the server up.
  if (jobs_.Count() != 0) {
    log::WriteLog(">>Client request to shutdown: FALSE", kL);
    return kRefused;
  }
  userData_.locked = 1;  // nothing else can start
  userData_.inUse = 1;
  log::WriteLog(">>Client request to shutdown: TRUE", kL);
  postMain(win::WM_CLOSE, 0, kCloseWithoutAsking);
  return kShutdownAccepted;
}

LRESULT Dispatcher::onJobOutcome(const Call& c) {
  return protocol::packJobOutcome(
      outcomes::currentOutcome(outcomes_, jobs_, static_cast<uint32_t>(c.wp)));
}

LRESULT Dispatcher::onCopyData(const Call& c) {
  const auto* cds = pointerOf<const win::COPYDATASTRUCT>(static_cast<uint64_t>(c.lp));
  if (cds == nullptr) return kCopyDataIgnored;
  const std::optional<protocol::CopyDataRequest> r =
      protocol::decodeCopyData(cds->dwData, cds->lpData, cds->cbData);
  if (!r) return kCopyDataIgnored;
  // The request in its plain form, for the client {local, the sender's window}.
  const jobs::ClientRecord client = jobs::localClient(static_cast<uint32_t>(c.wp));
  const auto plain = [&](win::WPARAM wp, win::LPARAM lp) {
    return run(Call{c.hwnd, r->request, wp, lp, false});
  };
  switch (r->request) {
    case VOK_STARTEXECUTE:
      return plain(wordOf(&client), longOf(r->text.c_str()));
    case VOK_LOCK:
      return plain(wordOf(&client), 0);
    case VOK_UNLOCK:
      if (!windowOfSender(client.window)) {
        logRefused(client, "VOK_UNLOCK", refusal::kForeignWindow);
        return kUnlockRefused;
      }
      return plain(wordOf(&client), r->number);
    case VOK_SENDCOMMAND:
      // Without a ';' there is no prefix: refused as a bad request, as the datagram form is.
      if (!r->hasSemicolon) return codes::kWrongParameters;
      if (!windowOfSender(client.window)) {
        logRefused(client, "VOK_SENDCOMMAND", refusal::kForeignWindow);
        return r->synchronous ? kBusyForOthers : kRefused;
      }
      // Run for the window's client, whom the lock check compares with the lock's.
      return runFor(client, Call{c.hwnd, r->request, r->synchronous ? kCommandWait : kCommandNoWait,
                                 longOf(r->text.c_str()), false});
    case VOK_DIRECTIO:
      if (!windowOfSender(client.window)) {
        logRefused(client, "VOK_DIRECTIO", refusal::kForeignWindow);
        return kRefused;
      }
      return plain(wordOf(&client), longOf(r->text.c_str()));
    default:
      return kCopyDataIgnored;
  }
}

LRESULT Dispatcher::onNetworkRequest(const Call& c) {
  const auto* client = pointerOf<const jobs::ClientRecord>(c.wp);
  const auto* request = pointerOf<const protocol::NetworkRequest>(static_cast<uint64_t>(c.lp));
  if (request == nullptr) return kRefused;
  // The record and the request are read only once a handed-over request is the core's.
  const auto runIt = [&]() -> LRESULT {
    if (client == nullptr || std::find(std::begin(kWrappedRequests), std::end(kWrappedRequests),
                                       request->msg) == std::end(kWrappedRequests)) {
      return kRefused;
    }
    return runFor(*client, Call{c.hwnd, request->msg, request->wp, request->lp, false});
  };
  // Handed over by the listener: answered to the client from here.
  if (request->handOff != nullptr) return request->handOff->serve(runIt);
  return runIt();
}

}  // namespace vok::core
