// The core message dispatcher: the procedure of the core window ("VOKCORECLASS1.0"), which
// handles every client request, every worker notice, the session timer and the server's stop,
// one message at a time on the core thread. It owns the lock of the peripherals (ECRUserData),
// the session timer, the job records of the work it starts, and the notices to the clients and
// to the main window.
//
// Dispatch is one private table of {message, name, log form, handler} (dispatcher.cpp). In
// front of it one gate: a message from another process is only taken in its integer forms
// (protocol/local_forms.h), and the gate writes the message's "Ricevuto ..." line before its
// handler runs. The handlers live by kind: client requests (dispatcher_requests.cpp), worker
// notices (dispatcher_workers.cpp), the window's own life (dispatcher_lifecycle.cpp).
//
// Requests that act for a client are checked against their sender: only the lock's client ends
// the lock (VOK_UNLOCK) or sends direct I/O while it holds it; only a registered client shuts
// the server down; a process names only its own windows in copy-data; a client is listed once,
// and the list holds at most MaxClients. Each refusal answers the request's refusal and writes
// one line "Client: %x <request> rifiutato: <why>".
//
// Thread: core only. handle() is the core window's procedure; dispatchPosted() is the core
// loop's DispatchMessage, which tells the handlers that a message was posted (a record posted
// by the datagram listener then belongs to the core window).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/settings/config.h"
#include "platform/sync.h"
#include "platform/window.h"
#include "server/base/jobs/client_list.h"
#include "server/base/jobs/ecr_user_data.h"
#include "server/base/jobs/job_queue.h"
#include "server/core/dispatcher/core_services.h"
#include "server/core/events/client_events.h"
#include "server/core/events/sinks.h"
#include "server/core/protocol/server_names.h"

namespace vok::outcomes {
class OutcomeStore;
}

namespace vok::core {

// The settings the dispatcher keeps (read by the start-up).
struct DispatcherSettings {
  uint32_t fiscalTimeout = 6000;  // effective FiscalTimeout (at least 6000 ms)
  uint32_t numRetryCmd = 0;
  uint32_t timeOutWorkSession = 0;                       // 0: the session timer never runs
  bool multiClient = true;                               // SingleClient is not "YES"
  bool dinamicComm = false;                              // connections opened for each use
  uint32_t maxClients = config::kMaxClientsWhenMissing;  // the client list's cap (MaxClients)
};

// The texts the main window shows in its status bar (posted by address: they are static).
inline constexpr const char* kNewJobText = "Nuovo lavoro in esecuzione";

class Dispatcher {
 public:
  // The wait for a client window to take a copy-data answer; a hung client is skipped.
  static constexpr uint32_t kCopyDataTimeoutMs = events::ClientEvents::kCopyDataTimeoutMs;

  Dispatcher(CoreServices& services, events::ClientEvents& clientEvents,
             events::SinkContainer& sinks, protocol::ServerNames& names, jobs::JobQueue& jobs,
             jobs::ClientList& clients, jobs::EcrUserData& userData);
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

  void setSettings(const DispatcherSettings& s) { settings_ = s; }
  const DispatcherSettings& settings() const { return settings_; }
  void setMainWindow(win::HWND main) { main_ = main; }
  win::HWND mainWindow() const { return main_; }
  win::HWND coreWindow() const { return core_; }
  // The start-up run by WM_CREATE (the core start-up); and the mutex "VOKMutexThread1.0" it
  // creates, whose handle the close lets go.
  void setCreateHandler(std::function<void()> onCreate) { onCreate_ = std::move(onCreate); }
  void setThreadMutex(sync::Handle mutex) { threadMutex_ = std::move(mutex); }
  // The store of the job files' outcomes (none: nothing is recorded, and only the queue
  // answers VOK_JOBOUTCOME). It must outlive the dispatcher's use.
  void setOutcomeStore(outcomes::OutcomeStore* store) { outcomes_ = store; }

  // The core window's procedure.
  win::LRESULT handle(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);
  // DispatchMessage of a posted message.
  win::LRESULT dispatchPosted(const win::MSG& msg);

 private:
  struct Call;
  struct Route;
  struct Routes;  // the table (dispatcher.cpp)

  // The route of the call's message, after the gate's log line; DefWindowProc when none.
  win::LRESULT run(const Call& c);
  // The gate's "Ricevuto ..." line of a call, in its route's log form.
  void logReceived(const Route& route, const Call& c);

  // --- Client requests (dispatcher_requests.cpp).
  win::LRESULT onStartExecute(const Call& c);
  win::LRESULT onSendToServer(const Call& c);
  win::LRESULT onFolderRequest(const Call& c);
  win::LRESULT onRegClient(const Call& c);
  win::LRESULT onUnregClient(const Call& c);
  win::LRESULT onLock(const Call& c);
  win::LRESULT onUnlock(const Call& c);
  win::LRESULT onOpenSession(const Call& c);
  win::LRESULT onCloseSession(const Call& c);
  win::LRESULT onSendCommand(const Call& c);
  win::LRESULT onDirectIo(const Call& c);
  win::LRESULT onRemoveJob(const Call& c);
  win::LRESULT onGetTimeout(const Call& c);
  win::LRESULT onShutdown(const Call& c);
  win::LRESULT onJobOutcome(const Call& c);
  // A copy-data request is rebuilt into its plain form and run through the table at once.
  win::LRESULT onCopyData(const Call& c);
  // The datagram listener's VOK_TH_NETREQUEST: the request it holds, run for its client; one the
  // listener handed over (posted) is answered to the client from here (protocol::HandOff).
  win::LRESULT onNetworkRequest(const Call& c);

  // --- Worker notices (dispatcher_workers.cpp).
  win::LRESULT onEndOfJob(const Call& c);
  win::LRESULT onOpenFiscalControl(const Call& c);
  win::LRESULT onCheckFiscalStatus(const Call& c);
  win::LRESULT onExecuteCommand(const Call& c);
  win::LRESULT onRequestToClient(const Call& c);
  win::LRESULT onUpdateConnection(const Call& c);
  win::LRESULT onThreadDirectIo(const Call& c);
  win::LRESULT onRedoConnection(const Call& c);
  win::LRESULT onCheckDirectIo(const Call& c);
  win::LRESULT onRedoBoxConnection(const Call& c);
  win::LRESULT onEndRtCommand(const Call& c);
  win::LRESULT onGetEcrInfo(const Call& c);

  // --- The window's own life (dispatcher_lifecycle.cpp).
  win::LRESULT onCreate(const Call& c);
  win::LRESULT onClose(const Call& c);
  win::LRESULT onQueryEndSession(const Call& c);
  win::LRESULT onTimer(const Call& c);

  // --- Helpers (dispatcher.cpp).
  // Enters a worker's job record under the queue's lock, with an id no other job has: the
  // worker's, or when that one is taken the id of another worker from remake (worker is then
  // that one; empty when no free id was found, nothing entered). Answers the number of jobs.
  int32_t addJob(const jobs::ClientRecord& client, StartedWorker& worker,
                 const std::function<StartedWorker()>& remake, int32_t state,
                 const std::string& fileName);
  // True, with a log line naming the request (its route's name), once the server is stopping
  // (ECRUserData's closing): a new job or lock is then refused with the answer of a refusal (0).
  bool refusedWhileStopping(win::UINT msg) const;
  // The client of the worker's job of that id, read under the queue's lock; an empty record
  // when none.
  jobs::ClientRecord clientOfWorker(uint32_t jobId);
  // The client of the exclusive job (the lock's client); an empty record when none.
  jobs::ClientRecord lockClient();
  // True when the client is the lock's client.
  bool holdsLock(const jobs::ClientRecord& client);
  // Runs a request for the client that sent it (a network client's, a copy-data request's).
  win::LRESULT runFor(const jobs::ClientRecord& client, const Call& c);
  // True when the request being handled comes from owner: the client it is run for (runFor);
  // else, from another process, when owner is a local client whose window is that process's;
  // a request of the server itself (its windows, its workers) speaks for any client.
  bool fromClient(const jobs::ClientRecord& owner) const;
  // Logs the refusal of the request being handled, naming its sender.
  void logRefusedSender(const char* request, const char* why) const;
  // True, with the refusal logged, when a lock is held and the request is not its client's.
  bool refusedUnderLock(const char* request);
  // The windows of the local clients of the list, read under its lock.
  std::vector<uint32_t> localClientWindows();
  // True when the sender of the call is a registered client: another process that owns the
  // window of a registered local client, or the record at wParam of a request of this process.
  bool senderRegistered(const Call& c);
  // Forgets the local clients whose window is gone (their process ended without unregistering);
  // how many.
  int32_t forgetGoneLocalClients();
  // The extra information of the command that just ended, to its client.
  void forwardExtraInfo(const jobs::ClientRecord& client);
  // A status datagram ("<KEYWORD>n") to a network client, with the listener-answer logs.
  void sendStatus(const jobs::ClientRecord& client, std::string_view keyword, int32_t value);
  bool sendDatagram(const jobs::ClientRecord& client, std::string_view text, uint32_t jobId);
  void postMain(win::UINT msg, win::WPARAM wp, win::LPARAM lp) const;
  void startSessionTimer();
  void stopSessionTimer();

  CoreServices& services_;
  events::ClientEvents& clientEvents_;
  events::SinkContainer& sinks_;
  protocol::ServerNames& names_;
  jobs::JobQueue& jobs_;
  jobs::ClientList& clients_;
  jobs::EcrUserData& userData_;
  DispatcherSettings settings_;
  win::HWND core_ = 0;
  win::HWND main_ = 0;
  std::function<void()> onCreate_;
  sync::Handle threadMutex_;
  outcomes::OutcomeStore* outcomes_ = nullptr;
  uintptr_t sessionTimer_ = 0;
  bool nextIsPosted_ = false;
  // The client the request being run speaks for (runFor); null for a message as delivered.
  const jobs::ClientRecord* requester_ = nullptr;
  // The settings scopes (reg::ReadScope) of the requests running now, the nested included.
  int readScopes_ = 0;
};

}  // namespace vok::core
