/*
 * Connects the core window's dispatcher to the modules that do the work. Creating the core window
 * runs the start-up in a fixed order, since later steps use what earlier ones made: time-outs and
 * log, then network, settings, command libraries, devices and the component check. After that the
 * dispatcher's requests and the device events arrive here and are passed to the device manager,
 * the executor, the worker threads or the work-session functions. The global worker context
 * receives plain pointers into this object, so they must be withdrawn before it goes. The working
 * mode kept there is read again for every session request.
 */
#include "server/app/server_core.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>

#include "lib/cmdfile/vokcmd.h"
#include "lib/codes/control_slots.h"
#include "lib/codes/result_codes.h"
#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "lib/xmljob/vokxml.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/text.h"
#include "server/app/service_notify.h"
#include "server/base/jobs/client_list.h"
#include "server/base/jobs/client_notice.h"
#include "server/base/jobs/ecr_user_data.h"
#include "server/base/jobs/job_queue.h"
#include "server/base/log/log.h"
#include "server/base/outcomes/outcome_store.h"
#include "server/core/dispatcher/server_state.h"
#include "server/exec/executor/extra_info.h"
#include "server/exec/job_thread/inline_command.h"
#include "server/exec/job_thread/worker_context.h"
#include "server/exec/job_thread/worker_threads.h"
#include "server/exec/work_session/fiscal_state.h"
#include "server/exec/work_session/work_session.h"

namespace vok::startup {

namespace {

constexpr int kL = log::kLevelRequest;
constexpr win::WPARAM kStatusBarIconPart = 2;
constexpr win::LPARAM kStatusBarReadyIcon = 144;
constexpr win::WPARAM kShowReportCommand = 32791;
constexpr uint32_t kAfterStartUpMs = 100;
constexpr size_t kHostNameMax = 512;

// Gives the word that ends the log lines about a step's result.
const char* outcome(bool ok) { return ok ? "success" : "failed"; }

// A worker runs below the normal priority (one step of niceness above the server's), as the
// work of the clients gives way to the core and the listener; then it is let go.
core::StartedWorker started(const std::optional<exec::SuspendedWorker>& w) {
  // No worker, or one with job 0, yields an empty StartedWorker with nothing to resume.
  if (!w || w->jobId == 0) return {};
  const uint32_t id = w->jobId;
  const uint32_t thread = w->threadId;
  // The job and thread numbers are captured by value because w is only a reference and may be gone
  // when the dispatcher runs this.
  return core::StartedWorker{id, w->handle, [id, thread] {
                               // A niceness of -1 is a valid result of getpriority, so only errno
                               // tells it from a failure and it must be cleared first.
                               errno = 0;
                               const int nice = ::getpriority(PRIO_PROCESS, 0);
                               // From niceness 0 the worker gets 1. If reading or setting it
                               // fails, the worker is resumed all the same at its present
                               // priority; otherwise its job would stay suspended.
                               if (errno == 0)
                                 (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(thread),
                                                     nice + 1);
                               (void)exec::workerThreads().resume(id);
                             }};
}

}  // namespace

CoreOptions coreOptionsFromSettings() {
  CoreOptions options;
  options.timeOutRequestClient = config::timeOutRequestClient();
  options.numRetryCmd = config::numRetryCmd();
  // A switched-off session time-out becomes 0, which startUp takes as leaving the value in
  // ecrUserData alone.
  options.timeOutWorkSession = config::enableTimeOutSession() ? config::timeOutWorkSession() : 0;
  return options;
}

// The dispatcher receives references to the sinks, names and client events, so it is declared last
// in the class: it is built after them and destroyed before them.
ServerCore::ServerCore(const CoreOptions& options)
    : options_(options),
      clientEvents_(jobs::clientList(), jobs::jobQueue()),
      dispatcher_(*this, clientEvents_, sinks_, names_, jobs::jobQueue(), jobs::clientList(),
                  jobs::ecrUserData()) {
  dispatcher_.setMainWindow(options.mainWindow);
  // Nothing is loaded in the constructor. The start-up waits for the core window, whose handle the
  // listener and the device manager need.
  dispatcher_.setCreateHandler([this] { startUp(dispatcher_.coreWindow()); });
}

// The listener stops first, because it runs on its own thread and uses the socket and names owned
// here.
ServerCore::~ServerCore() {
  stopListener();
  outcomes::outcomeStore().close();
  // Withdraws the port only if it is still this object's; one registered by somebody else stays.
  if (jobs::datagramPort() == &port_) jobs::setDatagramPort(nullptr);
  // These pointers lead into commands_, properties_ and executor_, which are destroyed right after
  // this body.
  exec::WorkerContext& c = exec::workerContext();
  c.coreWindow = 0;
  c.executor = nullptr;
  c.properties = nullptr;
  c.commandList = nullptr;
  releaseLibraries();
}

// May run twice, since the destructor calls it as well. listener_ is null when the network is
// switched off.
void ServerCore::stopListener() {
  socket_.stop();
  if (listener_) listener_->stop();
}

// --- The core start-up, steps 1 to 17 ----------------------------------------------------------

void ServerCore::startUp(win::HWND coreWindow) {
  // Kept before any step runs, as the network and device steps hand this handle on.
  core_ = coreWindow;
  // Must come before step 10, which reads the fiscal time-out back from the manager.
  readTimeouts();                                                                // 1
  openServerLog();                                                               // 2
  openOutcomeStore();                                                            // 2, beside it
  dispatcher_.setThreadMutex(sync::CreateMutex(false, core::kThreadMutexName));  // 3
  startNetwork();                                                                // 4, 5
  moveExchangeFolders();                                                         // 6
  names_.setDtdPath(fs::join(config::root(), config::ioDtdFile()));              // 7
  properties_.setControls(&manager_);                                            // 8
  (void)properties_.SetPropertiesFile(config::ini());
  if (options_.timeOutWorkSession != 0) {  // 9
    jobs::ecrUserData().sessionTimeOut = options_.timeOutWorkSession;
  }
  core::DispatcherSettings settings;  // 10
  // Taken from the manager and not from the settings, so the dispatcher works with the value
  // already raised to the minimum.
  settings.fiscalTimeout = manager_.fiscalTimeout();
  settings.numRetryCmd = options_.numRetryCmd;
  settings.timeOutWorkSession = options_.timeOutWorkSession;
  settings.multiClient = !config::singleClient();
  settings.maxClients = config::maxClients();
  // Also kept in the member, which loadDevices reads in step 12 to decide whether to connect at
  // once.
  settings.dinamicComm = dinamicComm_ = config::dinamicComm();
  dispatcher_.setSettings(settings);
  manager_.setEventFlags(devices::EventFlags::fromSettings());
  loadLibraries();                   // 11
  loadDevices();                     // 12
  checkComponents();                 // 13
  // Signalled only after the component check, so whoever waits for the event finds the server
  // state already decided.
  signalStartUp();                   // 14
  // The message carries the address of the live list, not a copy, so statuses_ has to exist for as
  // long as the main window may read it.
  postMain(core::VOK_MW_COMPONENTS,  // 15
           static_cast<win::WPARAM>(reinterpret_cast<uintptr_t>(&statuses_)), 0);
  postMain(core::VOK_MW_STATUSICON, kStatusBarIconPart, kStatusBarReadyIcon);
  // 16: the notification-area icon belongs to a real main window, which adds it when it gets
  // the status-bar icon notice above. 17: the start-up report, likewise only with a window.
  if (options_.hasWindow && config::showReport()) postMain(win::WM_COMMAND, kShowReportCommand, 0);
}

void ServerCore::readTimeouts() {
  // A configured fiscal time-out below the server's minimum is raised to it.
  manager_.setTimeouts(std::max(config::fiscalTimeout(), config::limits::kServerFiscalTimeoutMin),
                       config::effectiveVokTimeout());
}

void ServerCore::openServerLog() {
  // The level is set before the log opens, so it already applies to the first line.
  log::serverLog().SetLogLevel(config::debugLevel());
  if (log::OpenLog()) log::WriteLog("Start load component application", kL);
}

// The job outcomes, beside the log; without it the jobs run all the same, unrecorded.
void ServerCore::openOutcomeStore() {
  outcomes::OutcomeStore& store = outcomes::outcomeStore();
  const std::string path = outcomes::storePath(config::fileLog(), config::root());
  // A failure to open is only logged; the dispatcher is given the store either way.
  const bool opened = store.open(path, config::outcomeDays());
  log::WriteLogF(kL, "Open job outcome store %s %s", path.c_str(), outcome(opened));
  if (store.interruptedAtOpen() != 0) {
    log::WriteLogF(kL, ">>Lavori interrotti alla chiusura precedente: %d",
                   store.interruptedAtOpen());
  }
  dispatcher_.setOutcomeStore(&store);
}

// AllowedClients, read once at start-up. An entry that is neither an address nor a range is
// written to the log and serves nobody; a value of another kind serves nobody at all.
protocol::AllowedClients ServerCore::readAllowedClients() const {
  const config::ListRead setting = config::allowedClients();
  // Unreadable and empty must stay apart: an unreadable setting admits nobody, while an empty one
  // admits every network client.
  if (!setting.readable) {
    log::WriteLog("AllowedClients illeggibile: nessun client di rete ammesso", kL);
    return protocol::AllowedClients::nobody();
  }
  std::vector<std::string> invalid;
  protocol::AllowedClients allowed = protocol::AllowedClients::fromEntries(setting.words, &invalid);
  for (const std::string& entry : invalid)
    log::WriteLogF(kL, "AllowedClients: voce non valida ignorata: %s", entry.c_str());
  if (allowed.everyone()) {
    log::WriteLog("AllowedClients vuoto: ogni client di rete ammesso", kL);
  } else {
    log::WriteLogF(kL, "AllowedClients: %zu indirizzi o reti ammessi", allowed.rangeCount());
  }
  return allowed;
}

void ServerCore::startNetwork() {
  // Set before the network test, so the server has its configured name even with the network off.
  names_.setServerName(config::serverName());
  if (config::network() != 1) return;
  socket_.setPort(static_cast<uint16_t>(config::portNumber()));
  // A failed start of the socket is logged and does not stop the steps below: the port is still
  // registered and the listener still made.
  const bool bound = socket_.start();
  log::WriteLogF(kL, "Load socket server %s", outcome(bound));
  jobs::setDatagramPort(&port_);
  protocol::ListenerTargets targets;
  targets.coreWindow = core_;
  targets.checkWindow = options_.checkWindow;
  targets.names = &names_;
  targets.pauseMs = config::listenerPauseMs();
  // Read here once and passed to the listener with the other targets, so the list must be complete
  // before the listener is made.
  targets.allowed = readAllowedClients();
  listener_ = std::make_unique<protocol::DatagramListener>(socket_, targets);
  log::WriteLogF(kL, "Open socket listener %s", outcome(listener_->start()));
  std::string host = proc::hostName();
  if (host.size() > kHostNameMax) host.resize(kHostNameMax);
  // Case is ignored, so "CASSA1" against a stored "cassa1" does not rewrite the setting. A machine
  // with a new name does.
  if (!text::equalsNoCase(host, config::serverName())) (void)config::setServerName(host);
  // From here on the machine's own name replaces the configured one set at the top.
  names_.setServerName(host);
}

void ServerCore::moveExchangeFolders() {
  // The flag marks a pending change of folder. It is cleared below, so the move is carried out
  // once and not at every start.
  if (!config::ioRootChange()) return;
  // Both paths are read before the settings are overwritten, as the program needs the old and the
  // new one.
  const std::string oldRoot = config::ioRoot();
  const std::string newRoot = config::ioRootNew();
  const std::string program = config::ioBatchFile();
  if (!program.empty())
    (void)proc::startProgram(fs::join(config::root(), program), {oldRoot, newRoot});
  // The settings switch to the new root whether or not the program could be started, and without
  // looking at its result.
  log::WriteLog(" >> Change share folder\r", kL);
  (void)config::setIoRootChange(false);
  (void)config::setIoRoot(newRoot);
  (void)config::setIoRootNew("");
}

void ServerCore::loadLibraries() {
  // A negative count is taken as 0, giving an empty list. The vector gets its full size first
  // because GetCommandList writes straight into its storage.
  commands_.resize(static_cast<size_t>(std::max(GetCommandNumber(), 0)));
  if (!commands_.empty()) (void)GetCommandList(commands_.data());
  const auto count = static_cast<int32_t>(commands_.size());
  (void)InitCmdFile(commands_.data(), count);
  log::WriteLog("Load library VOKCmd success", kL);
  // A failure here is logged and the start-up goes on; the executor is made in either case.
  const int32_t xml = InitVOKXML(commands_.data(), count);
  if (xml != VOKXML_OK) {
    log::WriteLogF(kL, "Load libray VOKXml failed (%ld)", static_cast<long>(xml));
  } else {
    log::WriteLog("Load libray VOKXml sussess", kL);
  }
  // Set even when the XML library failed, so releaseLibraries later releases both.
  librariesLoaded_ = true;
  // The executor and the worker context keep the address of the list's storage, so commands_ must
  // not be resized after this.
  executor_ =
      std::make_unique<exec::CommandExecutor>(commands_.data(), execution_, &properties_, topUp_);
  exec::WorkerContext& c = exec::workerContext();
  c.commandList = commands_.data();
  c.properties = &properties_;
  // Published last, once the executor exists.
  c.executor = executor_.get();
}

void ServerCore::loadDevices() {
  // Sinks, windows and answer buffer are handed over before LoadControls, so they are in place
  // when the controls are loaded.
  manager_.setEventSinks(&sinks_);
  manager_.setConnectionSetups(&topUp_);
  manager_.setNoticeWindows(core_, options_.mainWindow);
  manager_.setAnswerBuffer(exec::extraInfo().buffer());
  exec::WorkerContext& c = exec::workerContext();
  c.mainWindow = options_.mainWindow;
  c.coreWindow = core_;
  // With dinamicComm_ set the connections are not opened here; checkFiscalStatus opens them at
  // each check.
  if (manager_.LoadControls(statuses_) == codes::kOk && !dinamicComm_) {
    (void)manager_.OpenConnectionsWithIntegration(statuses_, true);
  }
  // Runs even when loading failed, so the worker context gets the manager's mode in every case.
  storeWorkingMode();
}

void ServerCore::checkComponents() {
  if (statuses_.summary() == devices::kSummaryAllWorking) {
    // Only a summary with all components working makes the server ready; one that is down leads to
    // the error state, but the start-up still completes.
    core::serverState() = core::kStateReady;
    // Forced: the register is asked, whatever an earlier run left in the file.
    properties_.RefreshEcrProperties(true);
  } else {
    core::serverState() = core::kStateComponentError;
    properties_.LoadEcrProperties();
  }
}

void ServerCore::signalStartUp() {
  const sync::Handle done = sync::OpenEvent(core::kStartUpEventName);
  // The event may not exist, and then nothing is signalled; the pause that follows is kept in both
  // cases.
  if (done) sync::SetEvent(done);
  clock::sleepMs(kAfterStartUpMs);
}

void ServerCore::postMain(win::UINT msg, win::WPARAM wp, win::LPARAM lp) const {
  // Without a main window the message is dropped, so callers need not test for one.
  if (options_.mainWindow != 0) win::PostMessage(options_.mainWindow, msg, wp, lp);
}

void ServerCore::storeWorkingMode() { exec::workerContext().workingMode = manager_.workingMode(); }

// --- core::CoreServices ------------------------------------------------------------------------

core::StartedWorker ServerCore::makeJobWorker(const std::string& jobFile) {
  return started(exec::createJobThread(jobFile));
}

core::StartedWorker ServerCore::makeCommandWorker(uint32_t lockId, const std::string& line) {
  return started(exec::createCommandThread(lockId, line));
}

core::StartedWorker ServerCore::makeDirectIoWorker(uint32_t lockId, const std::string& text) {
  return started(exec::createDirectIoThread(lockId, text));
}

uint32_t ServerCore::jobOfWorkerThread(uint32_t threadId) {
  return exec::workerThreads().jobOfThread(threadId);
}

int32_t ServerCore::executeInLine(uint32_t lockId, const std::string& line) {
  // On the core thread nobody can answer a question while it waits: the client is not asked.
  return exec::ExecuteInLineCommand(lockId, line.c_str(), nullptr, exec::kConfirmNo);
}

uint32_t ServerCore::executeCommand(std::string_view line) {
  // The libraries never loaded: nothing can be executed.
  if (!executor_) return codes::resultWord(codes::kCallFailed, false);
  // The core is busy for as long as the command's call may take: the longer of its catalogue
  // time-out and FiscalTimeout, whichever the executor gives the device. The catalogue's
  // time-out reads the settings: only asked for while a watchdog runs.
  ServiceNotifier& service = ServiceNotifier::instance();
  // For example, a catalogue time-out of 30000 and a fiscal time-out of 20000 give 30000. Without
  // a watchdog the bound is 0.
  const uint32_t bound =
      service.watchdogOn()
          ? std::max(GetTimeOutForCommand(commands_.data(), std::string(line).c_str()),
                     manager_.fiscalTimeout())
          : 0;
  // A named object, because its lifetime marks the busy period: it must last until ExecuteCommand
  // has returned.
  const ServiceNotifier::CoreBusy busy(service, bound);
  return executor_->ExecuteCommand(line);
}

std::string ServerCore::extraInfo() { return exec::extraInfo().text(); }

int32_t ServerCore::openWorkSession(uint32_t lockId) {
  // The mode is loaded at each call, so a turn of the register's key applies to the next session.
  // As in executeInLine, the client is not asked.
  return exec::OpenWorkSession(exec::workerContext().workingMode.load(), lockId, exec::kConfirmNo);
}

int32_t ServerCore::closeWorkSession(uint32_t lockId) {
  return exec::CloseWorkSession(exec::workerContext().workingMode.load(), lockId, exec::kConfirmNo);
}

int32_t ServerCore::checkFiscalStatus() {
  // With dynamic communication the connections are opened as part of the check, so the mode and
  // the main window's component list are brought up to date before the status is asked.
  if (dinamicComm_) {
    (void)manager_.OpenConnectionsWithIntegration(statuses_, false);
    storeWorkingMode();
    postMain(core::VOK_MW_COMPONENTS,
             static_cast<win::WPARAM>(reinterpret_cast<uintptr_t>(&statuses_)), 0);
  }
  return exec::SessionStatusForMessage(manager_, exec::workerContext().workingMode.load());
}

int32_t ServerCore::openFiscalControl() {
  return exec::ReopenFiscalForMessage(manager_, exec::workerContext().workingMode.load());
}

void ServerCore::closeConnections() { (void)manager_.CloseConnections(true); }

// Only the result 1 counts as success; any other value gives false.
bool ServerCore::directIo(std::string_view text) { return manager_.DirectIO(text) == 1; }

int32_t ServerCore::redoConnections() {
  (void)manager_.RedoConnections(statuses_);
  // RedoConnections works on statuses_, so the summary is read afterwards and shows the new
  // states.
  return statuses_.summary();
}

void ServerCore::redoBoxConnection() { (void)manager_.RedoBoxConnection(); }

void ServerCore::updateConnection(int control, bool working) {
  // Records the new state of one control in the list that componentsWorking and the main window
  // read; no connection is opened or closed here.
  statuses_.applyUpdate(control,
                        working ? devices::kStatusConnected : devices::kStatusConnectFailed);
}

bool ServerCore::componentsWorking() { return statuses_.summary() == devices::kSummaryAllWorking; }

void ServerCore::refreshRegisterInformation(bool force) { properties_.RefreshEcrProperties(force); }

void ServerCore::releaseLibraries() {
  // Both the dispatcher and the destructor can call this; the flag makes the second call do
  // nothing.
  if (!librariesLoaded_) return;
  librariesLoaded_ = false;
  (void)ReleaseCmdFile();
  (void)ReleaseVOKXML();
}

// --- events::EventServices ---------------------------------------------------------------------

void ServerCore::notifyAllClients(const events::EventCode& event, std::string_view text) {
  (void)clientEvents_.notifyAllClients(event, text);
}

void ServerCore::setExtraInfo(std::string_view text) { exec::extraInfo().set(text); }

void ServerCore::directIoEnded(uint32_t jobId, int32_t result) {
  // Posted and not sent, so the device event does not wait for the core to handle it. Before
  // startUp there is no core window and the result is dropped.
  if (core_ != 0) win::PostMessage(core_, core::VOK_TH_ENDDIRECT, jobId, result);
}

void ServerCore::keyPositionChanged() {
  // Without a fiscal printer there is no key to read, so the last known mode stays.
  if (manager_.control(codes::Slot::FiscalPrinter) == nullptr) return;
  // Uses ReadWorkingMode, not the workingMode value that storeWorkingMode copies, since the key
  // has just moved.
  exec::workerContext().workingMode = manager_.ReadWorkingMode();
}

void ServerCore::topUpNotification(int16_t commandId, int32_t returnCode,
                                   std::string_view description) {
  // Passed to topUp_, the same object the executor and the device manager were given, so the
  // notice reaches the service that takes part in the command.
  topUp_.onTopUpNotification(commandId, returnCode, description);
}

void ServerCore::chipCardNotification(int16_t commandId, int32_t returnCode,
                                      std::string_view description, std::string_view cardData) {
  topUp_.onChipCardNotification(commandId, returnCode, description, cardData);
}

}  // namespace vok::startup
