/*
 * Checks each call against the control's own state and, when the checks pass, turns it into
 * requests to the server, sent to its window on this PC or over the network as mode_ says. VOKMI
 * is a thin shell over Impl, which shares the connection, requests, notices and command table with
 * the process's other controls through Module. Initialize must succeed first, since connect stores
 * the mode that send depends on; commands, direct I/O and work sessions also need the lock. A
 * request's status comes back as the return value, while later notices reach the listener through
 * the raise methods.
 */
#include "client/control/vokmi_control.h"

#include <cstdarg>
#include <cstdio>

#include "client/control/exchange_files.h"
#include "client/control/interface_texts.h"
#include "client/control/piggy_rule.h"
#include "client/transport/module.h"
#include "client/transport/module_client.h"
#include "client/transport/share_mount.h"
#include "lib/settings/config.h"
#include "lib/wire/job_outcome.h"
#include "lib/wire/server_states.h"
#include "lib/xmljob/vokxml.h"
#include "platform/clock.h"

namespace vok::client {

namespace {

constexpr size_t kHostNameMax = 63;     // the control's 64-character fields
constexpr size_t kJobNameMax = 63;      // the file name Execute takes
constexpr uint32_t kQueryWaitMs = 300;  // the wait for a query's extra information
// Added to the command's own time-out when SendCommand waits for a piggy-back end notice.
constexpr uint32_t kPiggyExtraMs = 5000;

// GetReleaseInfo answers ClientRelease with this triple, without asking the server.
constexpr VOKMInfo kClientReleaseTriple{1, 81, 0};

}  // namespace

// --- Events and release triples ---------------------------------------------------------------

IVokmiEvents::~IVokmiEvents() = default;
void IVokmiEvents::NotifyJob(int32_t, int32_t) {}
void IVokmiEvents::NotifyError(int32_t, int32_t) {}
void IVokmiEvents::NotifyInputEvent(int32_t, const std::string&) {}
void IVokmiEvents::NotifyCommand(int32_t, int32_t, const std::string&) {}

CompareType VOKMInfo::CompareRelease(const VOKMInfo& o) const {
  if (relMajor == o.relMajor && relMinor == o.relMinor && verNumber == o.verNumber) return Equal;
  if (relMajor < o.relMajor || relMinor < o.relMinor || verNumber < o.verNumber) return Less;
  return Great;
}

// Splits the decimal digits and drops the last one: 18217 gives 18217 / 10000 = 1, 8217 / 100 = 82
// and 17 / 10 = 1, so 18210 to 18219 share one triple.
VOKMInfo VOKMInfo::fromBuild(int32_t build) {
  return VOKMInfo{build / 10000, (build % 10000) / 100, (build % 100) / 10};
}

// --- The control ------------------------------------------------------------------------------

class VOKMI::Impl final : public ModuleClient {
 public:
  Impl()
      : m_(Module::instance()),
        remoteHostName_(config::remoteHostName().substr(0, kHostNameMax)),
        computerName_(config::computerName().substr(0, kHostNameMax)),
        remotePort_(config::remotePortNumber()) {
    // From here the module holds a pointer to this control, which the destructor must take back
    // with forgetControl before the object goes.
    m_.controls().addLive(this);
  }
  ~Impl() {
    // Release needs the module to send the session's close and the unlock, so it runs before the
    // control is forgotten. The argument 0 leaves the shared module up for other controls.
    if (mode_ != NoActive) (void)Release(0);
    m_.forgetControl(this);
  }

  // ModuleClient.
  int32_t activationMode() const override { return mode_; }
  int32_t sendType() const override { return sendType_; }
  // Clears the local state only; no request is sent, so this suits a lock and session that no
  // longer need to be given back.
  void dropLockAndSession() override {
    lockId_ = 0;
    sessionOpen_ = false;
  }
  // Gives back the session first and the lock second, the same order as Release. Unlike Release it
  // leaves mode_, the folders and the active list as they are.
  void closeAtProcessExit() override {
    RequestArgs a;
    if (sessionOpen_) (void)send(Request::CloseSession, a);
    if (lockId_ != 0) {
      a.number = lockId_;
      (void)send(Request::Unlock, a);
    }
    sessionOpen_ = false;
    lockId_ = 0;
  }
  // Like the other raise methods, this drops the event when no listener is set; nothing is kept
  // for one that is set later.
  void raiseNotifyJob(int32_t id, int32_t code) override {
    if (listener_) listener_->NotifyJob(id, code);
  }
  void raiseNotifyError(int32_t id, int32_t code) override {
    if (listener_) listener_->NotifyError(id, code);
  }
  void raiseNotifyInputEvent(int32_t source, const std::string& data) override {
    if (listener_) listener_->NotifyInputEvent(source, data);
  }
  void raiseNotifyCommand(int32_t id, int32_t code, const std::string& extra) override {
    if (listener_) listener_->NotifyCommand(id, code, extra);
  }

  IVokmiEvents* listener_ = nullptr;
  Module& m_;
  std::string remoteHostName_;
  std::string computerName_;
  int32_t remotePort_ = 0;
  std::string inFolder_;
  std::string outFolder_;
  // connect sets it as its last step and Release resets it, so any value but NoActive means that
  // the folders and the time-out were fetched.
  int32_t mode_ = NoActive;
  int32_t sendType_ = SendSync;
  // The number the server gave with the lock, needed again to unlock; 0 means that no lock is
  // held.
  int32_t lockId_ = 0;
  bool sessionOpen_ = false;
  // The server's core window in local mode, found by connect and passed with each local request.
  // It stays 0 in network mode.
  win::HWND core_ = 0;

  ClientLog& clientLog() { return m_.connection().log(); }
  void log(const char* text) { clientLog().write(text); }
  void logf(const char* format, int32_t v) { clientLog().writef(format, v); }
  // Lets a guard write its text and return its status in one statement.
  int32_t logged(const char* text, int32_t status) {
    log(text);
    return status;
  }

  // Sending a request in a mode; with mode 0 nothing is sent and the result is 0.
  int32_t sendIn(int32_t mode, Request r, RequestArgs& a) {
    if (mode == NetworkActivation) return m_.requests().executeRemote(this, r, a);
    if (mode == LocalActivation) return m_.requests().executeLocal(this, core_, r, a);
    return 0;
  }
  // Uses the stored mode, so it sends nothing before connect has finished; connect itself calls
  // sendIn with the mode it was given.
  int32_t send(Request r, RequestArgs& a) { return sendIn(mode_, r, a); }
  // For requests whose status is the whole answer: text or numbers returned in the arguments are
  // lost with the local a.
  int32_t send(Request r) {
    RequestArgs a;
    return send(r, a);
  }
  bool active() const { return mode_ != NoActive; }

  // --- Initialize.
  int32_t Initialize(int32_t mode) {
    clientLog().writef("-->Initialize(). Mode: %d\n", mode);
    // The mode is checked before the active state, so a wrong mode gives isErrCommand even on a
    // control that is already active.
    if (mode != NetworkActivation && mode != LocalActivation) return isErrCommand;
    // A second Initialize needs a Release first; the existing connection and its lock are left
    // untouched.
    if (active()) return logged("-->Initialize() --> return isErrTooManyInit", isErrTooManyInit);
    if (!m_.startConnection()) {
      m_.teardown();
      return logged("-->Initialize() --> return isErrInitOcx", isErrInitOcx);
    }
    // Notices come in through the listener window, so without one the control could send requests
    // but would not learn how they end.
    if (m_.notices().listener() == 0) {
      m_.teardown();
      return logged("-->Initialize() --> return isErrListener", isErrListener);
    }
    const int32_t status = connect(mode);
    // Has to follow connect, because the outcome requests go through send and need mode_.
    if (status == isSuccess) recoverEndedJobs();
    // SendCommand's piggy-back wait uses this event; it is made whatever status connect returned.
    m_.notices().createPiggyEvent();
    logf("--> Initialize --> return %d", status);
    return status;
  }

  // Collects everything in locals and writes the members only after the last request has
  // succeeded. A failure on the way therefore leaves mode_ at NoActive and the control's folders
  // unchanged.
  int32_t connect(int32_t mode) {
    RequestArgs a;
    // In local mode the missing window tells at once that no server runs, before any request is
    // tried.
    if (mode == LocalActivation && win::FindWindow(core::kCheckWindowClass, nullptr) == 0) {
      return logged("-->Initialize() --> return isErrServerNoRun", isErrServerNoRun);
    }
    // The result here is a server state, not a status: 0 means that no server answered, and a
    // starting server is refused too, so the caller can try again later.
    const int32_t state = sendIn(mode, Request::CheckStatus, a);
    if (state == 0) return logged("-->Initialize() --> return isErrServerNoRun", isErrServerNoRun);
    if (state == core::kStateStarting) {
      return logged("-->Initialize() --> return isErrServerInitializing", isErrServerInitializing);
    }
    if (!m_.requests().registerToServer(mode)) {
      m_.teardown();
      return logged("-->Initialize() --> return isErrRegister", isErrRegister);
    }
    // From this point local requests need a window to go to, so the lookup comes before the folder
    // requests. A server whose check window exists but whose core window does not counts as not
    // running.
    if (mode == LocalActivation) {
      core_ = win::FindWindow(core::kCoreWindowClass, nullptr);
      if (core_ == 0) return isErrServerNoRun;
    }
    std::string folders[3];
    constexpr Request kFetched[] = {Request::GetFolderIn, Request::GetFolderOut,
                                    Request::GetDtdFile};
    // The order of kFetched fixes the meaning of the slots: 0 is the input folder, 1 the output
    // folder and 2 the DTD file. Each turn takes new arguments, so no text is carried over from
    // the request before.
    for (size_t i = 0; i < 3; ++i) {
      RequestArgs f;
      if (const int32_t rc = sendIn(mode, kFetched[i], f); rc != 0) return rc;
      folders[i] = f.text;
    }
    RequestArgs t;
    if (const int32_t rc = sendIn(mode, Request::GetTimeout, t); rc != 0) return rc;
    // Across the network the server names its folders as shares, which this PC reaches through the
    // configured mount. The DTD path is not mapped and stays as the server sent it.
    if (mode == NetworkActivation) {
      const std::string mount = config::shareMount();
      folders[0] = localPathOfShare(folders[0], mount);
      folders[1] = localPathOfShare(folders[1], mount);
    }
    inFolder_ = folders[0];
    outFolder_ = folders[1];
    // The DTD path and the time-out value go to shared module objects, so they apply to the other
    // controls of the process too, unlike the two folders.
    m_.connection().setDtdPath(folders[2]);
    m_.requests().setTimeoutValue(static_cast<uint32_t>(t.number));
    m_.controls().addActive(this);
    // Set last, since active() is what the other methods test before they send.
    mode_ = mode;
    return isSuccess;
  }

  // The jobs of this control from before a reconnection that ended while it was away: their END
  // is queued, so NotifyJob comes from the loop, once (the pending entry goes with the first
  // END handled). A server that cannot tell leaves them waiting.
  void recoverEndedJobs() {
    for (const int32_t id : m_.notices().pending().jobsOf(this)) {
      int32_t state = 0;
      int32_t code = 0;
      if (askOutcome(id, state, code) != 0) return;
      // A job without a final outcome stays pending and waits for its ordinary end notice.
      if (!protocol::outcomeIsFinal(state)) continue;
      clientLog().writef("-->Initialize() --> job %d ended meanwhile: %d", id, code);
      m_.notices().queueJobEnd(id, code);
    }
  }

  // The arguments carry the question in and the answer out: number holds the job id before the
  // call and the state after it. Callers must be active, because with mode 0 send returns 0
  // without an answer and state would then be the job id itself.
  int32_t askOutcome(int32_t jobId, int32_t& state, int32_t& code) {
    RequestArgs a;
    a.number = jobId;
    const int32_t rc = send(Request::JobOutcome, a);
    if (rc != 0) return rc;
    state = a.number;
    code = a.number2;
    return 0;
  }

  int32_t GetJobOutcome(int32_t jobId, int32_t& state, int32_t& code) {
    logf("--> GetJobOutcome(). JobID: %d", jobId);
    if (!active())
      return logged("--> GetJobOutcome() --> return isErrCtrlNoActive", isErrCtrlNoActive);
    const int32_t rc = askOutcome(jobId, state, code);
    logf("--> GetJobOutcome() --> return %d", rc);
    return rc;
  }

  int32_t GetRefusedCount(int32_t& count) {
    // Without this check an inactive control would get 0 from send and report an untouched number
    // as the count.
    if (!active()) return isErrCtrlNoActive;
    RequestArgs a;
    const int32_t rc = send(Request::RefusedCount, a);
    if (rc == 0) count = a.number;
    return rc;
  }

  // --- Release.
  int32_t Release(int32_t moduleReference) {
    logf("-->Release(). ModReference: %d", moduleReference);
    int32_t result = 0;
    // With -1 the lock is given back and the server is asked to shut down, but the control stays
    // active: mode_, the folders and its place in the active list are kept. Any other value takes
    // the control out of service.
    if (moduleReference == -1) {
      if (lockId_ != 0) (void)Unlock();
      result = send(Request::Shutdown);
    } else {
      // Both requests must go out before mode_ becomes NoActive, since send does nothing after
      // that. Their statuses are ignored, so the local state is cleared even when the server does
      // not answer, and result stays 0.
      if (sessionOpen_) (void)send(Request::CloseSession);
      if (lockId_ != 0) {
        RequestArgs a;
        a.number = lockId_;
        (void)send(Request::Unlock, a);
      }
      lockId_ = 0;
      sessionOpen_ = false;
      mode_ = NoActive;
      inFolder_.clear();
      outFolder_.clear();
      core_ = 0;
      m_.controls().removeActive(this);
      // A nonzero reference also takes down the module, which the other controls of the process
      // use as well.
      if (moduleReference != 0) m_.teardown();
    }
    logf("-->Release() --> return %d", result);
    return result;
  }

  // --- Jobs.
  int32_t Execute(const std::string& file) {
    log("-->Execute()");
    if (!active()) return logged("-->Execute() --> return isErrCtrlNoActive", isErrCtrlNoActive);
    // The limit covers the name alone, before the prefix is added. With a computer name of at most
    // 63 characters the text sent can reach 63 + 1 + 63 = 127.
    if (file.empty() || file.size() > kJobNameMax)
      return logged("-->Execute() --> return isErrCommand", isErrCommand);
    RequestArgs a;
    // The computer name tells apart equal file names from different PCs: on PC1, job.xml is sent
    // as PC1-job.xml.
    a.text = computerName_ + "-" + file;
    const int32_t rc = send(Request::StartExecute, a);
    logf("-->Execute() --> return %d", rc);
    return rc;
  }

  int32_t ResumeJob(int32_t jobId, int32_t doContinue) {
    log("--> ResumeJob()");
    if (!active()) return logged("--> ResumeJob() -- return isErrCtrlNoActive", isErrCtrlNoActive);
    RequestArgs a;
    a.number = jobId;
    // Any nonzero value counts as yes, so -1, the automation form of true, is sent as 1.
    a.number2 = doContinue != 0 ? 1 : 0;
    const int32_t rc = send(Request::SendToServer, a);
    logf("--> ResumeJob() --> return %d", rc);
    return rc;
  }

  // Asks the listener window first, so the answer comes from the thread that handles the notices.
  // When there is no window, or it does not answer within kBaseTimeoutMs, the pending list is read
  // directly.
  int32_t GetJobStatus(int32_t jobId) {
    if (!active()) return isErrCtrlNoActive;
    const win::HWND listener = m_.notices().listener();
    win::LRESULT status = 0;
    if (listener != 0 &&
        win::SendMessageTimeout(listener, kJobStatusMessage, static_cast<uint32_t>(jobId), 0,
                                win::SMTO_NORMAL, kBaseTimeoutMs, &status) != 0) {
      return static_cast<int32_t>(status);
    }
    return m_.notices().pending().status(jobId);
  }

  // Takes this control's jobs out of the pending list, then asks the server to remove each one.
  // The result is that of the last request, or 0 when there was no job.
  int32_t RemoveAllJob() {
    log("--> RemoveAllJob()");
    if (!active()) return isErrCtrlNoActive;
    int32_t result = 0;
    for (const int32_t id : m_.notices().pending().takeAllOf(this)) {
      RequestArgs a;
      a.number = id;
      result = send(Request::RemoveJob, a);
    }
    logf("--> RemoveAllJob() --> return %d", result);
    return result;
  }

  // --- Lock and session.
  int32_t Lock() {
    log("--> LockPeriphericals()");
    if (!active())
      return logged("--> LockPeriphericals() --> return isErrCtrlNoActive", isErrCtrlNoActive);
    // Locks are not counted: a second call succeeds without asking the server, and one Unlock then
    // frees the peripherals however often Lock was called.
    if (lockId_ != 0)
      return logged("--> LockPeriphericals() --> already locked, return isSuccess", isSuccess);
    RequestArgs a;
    const int32_t rc = send(Request::Lock, a);
    if (rc == 0) lockId_ = a.number;
    logf("--> LockPeriphericals() --> return %d", rc);
    return rc;
  }

  int32_t Unlock() {
    log("--> UnlockPeriphericals()");
    if (!active())
      return logged("--> UnlockPeriphericals() --> return isErrCtrlNoActive", isErrCtrlNoActive);
    if (lockId_ == 0) {
      return logged("--> UnlockPeriphericals() --> return isErrPeriphericalsNoLocked",
                    isErrPeriphericalsNoLocked);
    }
    RequestArgs a;
    a.number = lockId_;
    const int32_t rc = send(Request::Unlock, a);
    // After a failure the number is kept, so the caller can try again and Release still sends an
    // unlock.
    if (rc == 0) lockId_ = 0;
    logf("--> UnlockPeriphericals() --> return %d", rc);
    return rc;
  }

  int32_t BeginWorkSession() {
    log("--> BeginWorkSession()");
    if (!active())
      return logged("--> BeginWorkSession() --> return isErrCtrlNoActive", isErrCtrlNoActive);
    // The lock is tested before the session, so a caller with neither is told about the lock
    // first.
    if (lockId_ == 0) {
      return logged("--> BeginWorkSession() --> return isErrPeriphericalsNoLocked",
                    isErrPeriphericalsNoLocked);
    }
    if (sessionOpen_)
      return logged("--> BeginWorkSession() --> return isErrWorkOpened", isErrWorkOpened);
    const int32_t rc = send(Request::OpenSession);
    sessionOpen_ = true;
    logf("--> BeginWorkSession() --> return %d", rc);
    return rc;
  }

  int32_t EndWorkSession() {
    // The failure texts are formed without being written, as the original does.
    if (!active()) return isErrCtrlNoActive;
    // Same order as in BeginWorkSession: a missing lock is reported before a missing session.
    if (lockId_ == 0) return isErrPeriphericalsNoLocked;
    if (!sessionOpen_) return isErrWorkNotOpen;
    log("--> EndWorkSession()");
    const int32_t rc = send(Request::CloseSession);
    sessionOpen_ = false;
    logf("--> EndWorkSession() --> return %d", rc);
    return rc;
  }

  // --- Commands.
  int32_t SendCommand(const std::string& cmd, std::string& extraInfo) {
    log("--> SendCommand()");
    if (!active())
      return logged("--> SendCommand() -- return isErrCtrlNoActive", isErrCtrlNoActive);
    if (lockId_ == 0)
      return logged("--> SendCommand() -- return isErrPeriphericalsNoLocked",
                    isErrPeriphericalsNoLocked);
    // The limit itself is already too long: the longest text accepted has kCommandTextLimit - 1
    // characters.
    if (cmd.empty() || cmd.size() >= kCommandTextLimit) {
      return logged("--> SendCommand() -- return IDS_ECR_ERRORPARAM", ieErrorParam);
    }
    char line[VOKXML_LINE_CAPACITY] = {};
    // The translator must be ready before it is called, and the order of the two conditions
    // ensures it. Both failures give the same status, and nothing has been sent yet.
    if (!m_.translatorReady() || TranslateTagToString(cmd.c_str(), line) != 0) {
      return logged("--> SendCommand() -- return isErrCommand", isErrCommand);
    }
    ExtraInfo& extraText = m_.notices().extraInfo();
    // Must come before the request: text left from an earlier command would end the wait for a
    // query at once and be returned as this command's answer.
    extraText.clear();
    const std::string commandLine(line);
    // The name ends at the first semicolon, so NAME;1;2 gives NAME. Without a semicolon find
    // returns npos and the whole line is the name.
    const std::string name = commandLine.substr(0, commandLine.find(';'));
    const bool query = GetTypeOfCommand(m_.commands(), name.c_str()) == CT_QUERY;
    // Only a synchronous call needs the detour; an asynchronous caller gets the command's id and
    // the end notice anyway.
    const bool piggy = sendType_ == SendSync && isPiggyBackCommand(m_.commands(), commandLine);
    const int32_t savedSendType = sendType_;
    // The request layer can read the type through sendType(), so the change has to be in place
    // before send. The answer is then the id of a running command instead of its result.
    if (piggy) sendType_ = SendAsync;

    RequestArgs a;
    a.text = commandLine;
    int32_t result = send(Request::SendCommand, a);
    // The caller's extraInfo is written only on a synchronous end. An asynchronous command leaves
    // it alone, and its text comes with NotifyCommand.
    if (!piggy) {
      if (sendType_ == SendSync) {
        if (query) (void)waitForExtraInfo();
        extraInfo = extraText.get();
      }
    } else if (result > 0) {
      // The command runs on the piggy-back control: its end notice carries the result.
      Notices& notices = m_.notices();
      // The id tells the notices which end to wait for. An answer of 0 or less skips this branch
      // and is returned as it is.
      notices.beginPiggyWait(result);
      // The product is formed in 64 bits and then cut to kInfinite - 1, so a large value neither
      // wraps round nor becomes an endless wait. A command time-out of 30 with a multiplier of
      // 1000 would give 30 * 1000 + 5000 = 35000 ms.
      const uint64_t timeout =
          static_cast<uint64_t>(GetTimeOutForCommand(m_.commands(), commandLine.c_str())) *
              m_.requests().multiplier() +
          kPiggyExtraMs;
      // Messages are run during the wait because the end notice itself arrives as one; a plain
      // sleep would hold it back until the time-out.
      const bool ended =
          waitDispatching([&notices] { return notices.piggyEnded(); },
                          static_cast<uint32_t>(std::min<uint64_t>(timeout, win::kInfinite - 1)),
                          notices.piggyEvent());
      if (ended) {
        if (query) (void)waitForExtraInfo();
        extraInfo = extraText.get();
        result = notices.lastCommandResult();
      } else {
        // Tells the caller only that no end notice came in time; no request is sent to stop the
        // command.
        result = isErrRemoteTimeOut;
      }
      // Needed on both paths, or a later notice would still be matched against this id.
      notices.endPiggyWait();
    }
    // No path returns between the change and this line. Until here SendType reports SendAsync for
    // a piggy-back command, also to a listener called during the wait.
    sendType_ = savedSendType;
    logf("--> SendCommand() --> return %d", result);
    return result;
  }

  // The text of a query may follow its status, so this allows up to 300 ms for it. SendCommand
  // ignores the result: a query without text simply gives an empty string.
  bool waitForExtraInfo() {
    const ExtraInfo& extra = m_.notices().extraInfo();
    return waitDispatching([&extra] { return !extra.empty(); }, kQueryWaitMs, extra.filled());
  }

  int32_t DirectIO(const std::string& text) {
    log("--> DirectIO()");
    if (!active()) return logged("--> DirectIO() -- return isErrCtrlNoActive", isErrCtrlNoActive);
    if (lockId_ == 0)
      return logged("--> DirectIO() -- return isErrPeriphericalsNoLocked",
                    isErrPeriphericalsNoLocked);
    // The text goes to the server as given, without the translation that SendCommand makes, and
    // its end is reported by NotifyCommand.
    if (text.empty() || text.size() >= kCommandTextLimit)
      return logged("--> DirectIO() -- return IDS_ECR_ERRORPARAM", ieErrorParam);
    m_.notices().extraInfo().clear();
    RequestArgs a;
    a.text = text;
    const int32_t rc = send(Request::DirectIo, a);
    logf("--> DirectIO() --> return %d", rc);
    return rc;
  }

  // --- Server.
  VOKMInfo GetReleaseInfo(int32_t appInfo) {
    if (appInfo == ClientRelease) return kClientReleaseTriple;
    // A server's release can be asked only while active; otherwise, and for any other appInfo, the
    // answer is 0, 0, 0.
    if (appInfo == ServerRelease && active()) return VOKMInfo::fromBuild(send(Request::ServerInfo));
    return VOKMInfo{};
  }

  int32_t IsEcrConnected() {
    log("-->IsEcrConnected()");
    // Stays 0 when the control is inactive or the local check window is gone, so both end as
    // isErrServerNoRun.
    int32_t state = 0;
    if (mode_ == NetworkActivation) {
      state = send(Request::CheckStatus);
    } else if (mode_ == LocalActivation && win::FindWindow(core::kCheckWindowClass, nullptr) != 0) {
      state = send(Request::CheckStatus);
    }
    if (state == 0)
      return logged("-->IsEcrConnected() --> return isErrServerNoRun", isErrServerNoRun);
    if (state == core::kStateStarting) {
      return logged("-->IsEcrConnected() --> return isErrServerInitializing",
                    isErrServerInitializing);
    }
    // Only this state means that the server runs without its register; any state not tested here
    // counts as connected.
    if (state == core::kStateComponentError) {
      return logged("-->IsEcrConnected() --> return isErrEcrNotConnected", isErrEcrNotConnected);
    }
    return logged("-->IsEcrConnected() --> return isSuccess", isSuccess);
  }

  bool ServerRunning() {
    if (mode_ == LocalActivation) return win::IsWindow(core_);
    if (mode_ == NetworkActivation) return send(Request::CheckStatus) != 0;
    return false;
  }
};

// --- VOKMI ------------------------------------------------------------------------------------

VOKMI::VOKMI() : impl_(std::make_unique<Impl>()) {}
VOKMI::~VOKMI() = default;

void VOKMI::SetEventListener(IVokmiEvents* listener) { impl_->listener_ = listener; }

std::string VOKMI::RemoteHostName() const { return impl_->remoteHostName_; }
int32_t VOKMI::RemotePortNumber() const { return impl_->remotePort_; }
int32_t VOKMI::ActivationMode() const { return impl_->mode_; }
std::string VOKMI::FolderInput() const { return impl_->inFolder_; }
std::string VOKMI::FolderOutput() const { return impl_->outFolder_; }
int32_t VOKMI::SendType() const { return impl_->sendType_; }
// Any value but SendAsync becomes SendSync, so sendType_ holds one of the two.
void VOKMI::SetSendType(int32_t sendType) {
  impl_->sendType_ = sendType == SendAsync ? SendAsync : SendSync;
}

int32_t VOKMI::Initialize(int32_t mode) { return impl_->Initialize(mode); }
int32_t VOKMI::Release(int32_t moduleReference) { return impl_->Release(moduleReference); }
int32_t VOKMI::Execute(const std::string& exchangeFile) { return impl_->Execute(exchangeFile); }
std::string VOKMI::GetErrorDescription(int32_t errorCode) { return errorDescription(errorCode); }
int32_t VOKMI::ResumeJob(int32_t jobId, int32_t doContinue) {
  return impl_->ResumeJob(jobId, doContinue);
}
int32_t VOKMI::GetJobStatus(int32_t jobId) { return impl_->GetJobStatus(jobId); }

// Makes no active check of its own: before Initialize, and after a Release other than -1, the
// folder passed on is empty.
int32_t VOKMI::SendFileToINFolder(const std::string& fileName) {
  impl_->log("--> SendFileToINFolder()");
  const int32_t rc = sendFileToInFolder(fileName, impl_->inFolder_, impl_->computerName_,
                                        impl_->m_.connection().dtdPath());
  impl_->logf("--> SendFileToINFolder() --> return %d", rc);
  return rc;
}

int32_t VOKMI::GetFileFromOUTFolder(const std::string& fileIn, const std::string& fileOut) {
  impl_->log("--> GetFileFromOUTFolder()");
  const int32_t rc = getFileFromOutFolder(fileIn, fileOut, impl_->outFolder_, impl_->computerName_);
  impl_->logf("--> GetFileFromOUTFolder() --> return %d", rc);
  return rc;
}

int32_t VOKMI::LockPeriphericals() { return impl_->Lock(); }
int32_t VOKMI::UnlockPeriphericals() { return impl_->Unlock(); }
int32_t VOKMI::SendCommand(const std::string& cmdString, std::string& extraInfo) {
  return impl_->SendCommand(cmdString, extraInfo);
}
int32_t VOKMI::BeginWorkSession() { return impl_->BeginWorkSession(); }
int32_t VOKMI::EndWorkSession() { return impl_->EndWorkSession(); }
int32_t VOKMI::DirectIO(const std::string& vokString) { return impl_->DirectIO(vokString); }
int32_t VOKMI::RemoveAllJob() { return impl_->RemoveAllJob(); }
VOKMInfo VOKMI::GetReleaseInfo(int32_t appInfo) { return impl_->GetReleaseInfo(appInfo); }

// The override goes to the shared connection and so holds for all controls of the process.
// RemoteHostName still returns the value read at construction, and the same goes for the port.
int32_t VOKMI::SetCurrentServerName(const std::string& remoteServerName) {
  impl_->m_.connection().setServerNameOverride(remoteServerName);
  return 0;
}

int32_t VOKMI::SetCurrentServerPort(int32_t serverPort) {
  impl_->m_.connection().setServerPortOverride(serverPort);
  return 0;
}

int32_t VOKMI::IsEcrConnected() { return impl_->IsEcrConnected(); }
bool VOKMI::ServerRunning() { return impl_->ServerRunning(); }
int32_t VOKMI::GetJobOutcome(int32_t jobId, int32_t& state, int32_t& code) {
  return impl_->GetJobOutcome(jobId, state, code);
}
int32_t VOKMI::GetRefusedCount(int32_t& count) { return impl_->GetRefusedCount(count); }

std::string VOKMI::AboutText() {
  return "About VOK Manager Interface\nVOK Manager Interface\nRelease 1.82.01  -  26.06.2009";
}

// Writes one log entry for each line of the text. The last line has no newline: find gives npos,
// substr stops at the end of the text, and the loop breaks.
void VOKMI::AboutBox() {
  const std::string about = AboutText();
  size_t start = 0;
  while (start <= about.size()) {
    const size_t end = about.find('\n', start);
    impl_->clientLog().write(std::string_view(about).substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

int32_t VOKMI::Pump(uint32_t timeoutMs) {
  const uint32_t start = clock::tickCount();
  for (;;) {
    bool ran = false;
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
      if (msg.message == win::WM_QUIT) {
        // PeekMessage has already removed the message, so it is posted again for the caller's own
        // loop. This gives -1 even when other messages ran before it.
        win::PostQuitMessage(static_cast<int>(msg.wParam));
        return -1;
      }
      win::DispatchMessage(&msg);
      ran = true;
    }
    if (ran) return 1;
    // A wake-up need not leave a message to run, so the loop waits again for what remains: with
    // 100 ms asked and 40 gone, 60 more. With a time-out of 0 the queue is emptied once and
    // nothing is waited for.
    const uint32_t elapsed = clock::ticksSince(start);
    if (elapsed >= timeoutMs) return 0;
    (void)sync::MsgWaitForMultipleObjects({}, false, timeoutMs - elapsed, sync::QS_ALLINPUT);
  }
}

// GetMessage gives 0 for WM_QUIT and a negative value on an error, and both end the loop.
void VOKMI::Run() {
  win::MSG msg;
  while (win::GetMessage(&msg, 0, 0, 0) > 0) win::DispatchMessage(&msg);
}

int VOKMI::EventFd() { return win::queueFd(); }

int32_t VOKMI::ModuleReferenceNumber() { return Module::instance().connection().referenceNumber(); }

}  // namespace vok::client
