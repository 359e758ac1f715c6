// The core message dispatcher: the procedure of the core window ("VOKCORECLASS1.0"), which
// handles every client request, every worker notice, the session timer and the server's stop,
// one message at a time on the core thread. It owns the lock of the peripherals (ECRUserData),
// the session timer, the job records of the work it starts, and the notices to the clients and
// to the main window.
//
// Dispatch is one table of {message, handler, origin}; in front of it one gate: a message from
// another process is only taken in its integer forms (protocol/local_forms.h).
//
// Thread: core only. handle() is the core window's procedure; dispatchPosted() is the core
// loop's DispatchMessage, which tells the handlers that a message was posted (a record posted
// by the datagram listener then belongs to the core window).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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
  uint32_t timeOutWorkSession = 0;  // 0: the session timer never runs
  bool multiClient = true;          // SingleClient is not "YES"
  bool dinamicComm = false;         // connections opened for each use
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

  // The handlers (one per message; public for the table).
  struct Call;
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
  win::LRESULT onCopyData(const Call& c);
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
  win::LRESULT onCreate(const Call& c);
  win::LRESULT onClose(const Call& c);
  win::LRESULT onQueryEndSession(const Call& c);
  win::LRESULT onTimer(const Call& c);

 private:
  // The request bodies, shared by the plain and the copy-data forms.
  int32_t startExecute(const jobs::ClientRecord& client, const std::string& jobText);
  uint32_t lock(const jobs::ClientRecord& client, bool withoutTimer);
  int32_t unlock(const jobs::ClientRecord& client, int32_t lockId);
  int32_t sendCommand(bool synchronous, const std::string& line);
  uint32_t directIo(const std::string& text);

  // Enters a worker's job record under the queue's lock, with an id no other job has: the
  // worker's, or when that one is taken the id of another worker from remake (worker is then
  // that one; empty when no free id was found, nothing entered). Answers the number of jobs.
  int32_t addJob(const jobs::ClientRecord& client, StartedWorker& worker,
                 const std::function<StartedWorker()>& remake, int32_t state,
                 const std::string& fileName);
  // The client of the exclusive job (the lock's client); an empty record when none.
  jobs::ClientRecord lockClient();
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
};

}  // namespace vok::core
