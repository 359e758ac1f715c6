// ExecuteLocalCommand: the requests to a server on this PC, one row per request.
#include <array>
#include <cstring>
#include <string>

#include "client/transport/module_client.h"
#include "client/transport/requests.h"
#include "lib/wire/job_outcome.h"
#include "lib/wire/tokens.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace vok::client {

using win::HWND;
using win::LRESULT;

namespace {
constexpr size_t kUnlockPayloadSize = 32;  // the lock id in decimal, zero-filled
constexpr uint32_t kSessionExtraMs = 800;
constexpr uint32_t kSyncCommandExtraMs = 1000;

// Makes the NUL part of the string, so size(), and with it the byte count that localCopyData
// sends, includes the terminator: "AB" travels as 3 bytes.
std::string withNul(std::string_view text) {
  std::string s(text);
  s += '\0';
  return s;
}
}  // namespace

// The structure and the bytes it points to stay alive on the caller's side only for the duration
// of the send. An empty payload, as lock sends it, goes out as a null pointer with length 0. The
// listener window travels as wParam, where WM_COPYDATA carries the sender.
int32_t Requests::localCopyData(HWND core, uint32_t dwData, std::string_view bytes,
                                uint32_t timeoutMs, LRESULT* answer) {
  win::COPYDATASTRUCT cds;
  cds.dwData = dwData;
  cds.cbData = static_cast<uint32_t>(bytes.size());
  cds.lpData = bytes.empty() ? nullptr : bytes.data();
  return localMessage(core, win::WM_COPYDATA, notices_.listener(),
                      static_cast<win::LPARAM>(reinterpret_cast<intptr_t>(&cds)), timeoutMs,
                      answer);
}

int32_t Requests::localMessage(HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam,
                               uint32_t timeoutMs, LRESULT* answer) {
  connection_.log().writeHeld();  // the request's lines are on disk before it leaves
  LRESULT result = 0;
  if (hwnd == 0 || win::SendMessageTimeout(hwnd, msg, wParam, lParam, win::SMTO_NORMAL, timeoutMs,
                                           &result) == 0) {
    return isErrTimeOut;
  }
  *answer = result;
  return 0;
}

// The text does not come back as the message's answer but through the shared extra information.
// That is why it is cleared before the send: a text left from an earlier request would end the
// wait at once and be returned as this one's. The message's own answer is not looked at, and
// args.text changes only on success.
int32_t Requests::localFolderText(HWND core, Request request, RequestArgs& args) {
  if (core == 0) return isErrServerNoRun;
  ExtraInfo& extra = notices_.extraInfo();
  extra.clear();
  LRESULT ignored = 0;
  if (localMessage(core, static_cast<win::UINT>(request), notices_.listener(), 0,
                   kUntimedSendBoundMs, &ignored) != 0) {
    return isErrTimeOut;
  }
  // The server copies the text back before its answer returns; another thread's listener may
  // still be handling it.
  if (!waitDispatching([&extra] { return !extra.empty(); }, kBaseTimeoutMs, extra.filled())) {
    return isErrTimeOut;
  }
  args.text = extra.get();
  return 0;
}

// One function per request, all with the signature of Form so that kRows can point to them.
// Results take two forms: some functions return the server's answer itself, others store it in the
// arguments and return 0 or an error code. A caller has to know which form a request uses, since 0
// can mean success or a zero answer.
struct LocalForms {
  using Form = int32_t (*)(Requests&, ModuleClient*, HWND, RequestArgs&);
  struct Row {
    Request request;  // the request
    Form run;         // how it travels and how its result is formed
  };

  // A copy-data request whose answer is the id of a new job; the id goes to the pending list.
  static int32_t startWithPending(Requests& r, ModuleClient* c, HWND core, win::UINT msg,
                                  const std::string& text, PendingKind kind) {
    LRESULT answer = 0;
    if (r.localCopyData(core, msg, withNul(text), kBaseTimeoutMs, &answer) != 0)
      return isErrTimeOut;
    const auto id = static_cast<int32_t>(answer);
    // An id of 0 means that no job was made, so nothing is added to the pending list, yet 0 is
    // still returned to the caller.
    if (id != 0) r.notices_.addPending(id, c, kind);
    return id;
  }
  static int32_t startExecute(Requests& r, ModuleClient* c, HWND core, RequestArgs& a) {
    return startWithPending(r, c, core, core::VOK_STARTEXECUTE, a.text, PendingKind::Job);
  }
  // The number passes through uint32_t so that a negative value is not sign-extended in a wider
  // WPARAM: -1 travels as 4294967295. The second number is reduced to a flag, so 5 and 1 both
  // arrive as 1.
  static int32_t sendToServer(Requests& r, ModuleClient*, HWND core, RequestArgs& a) {
    LRESULT answer = 0;
    if (r.localMessage(core, core::VOK_SENDTOSERVER, static_cast<uint32_t>(a.number),
                       a.number2 != 0 ? 1 : 0, kBaseTimeoutMs, &answer) != 0) {
      return isErrTimeOut;
    }
    return static_cast<int32_t>(answer);
  }
  static int32_t folderText(Requests& r, HWND core, RequestArgs& a, Request request) {
    return r.localFolderText(core, request, a);
  }
  static int32_t folderIn(Requests& r, ModuleClient*, HWND core, RequestArgs& a) {
    return folderText(r, core, a, Request::GetFolderIn);
  }
  static int32_t folderOut(Requests& r, ModuleClient*, HWND core, RequestArgs& a) {
    return folderText(r, core, a, Request::GetFolderOut);
  }
  static int32_t dtdFile(Requests& r, ModuleClient*, HWND core, RequestArgs& a) {
    return folderText(r, core, a, Request::GetDtdFile);
  }
  // Unlike most requests here, a failed send gives 0 and not isErrTimeOut, so the result is the
  // same as for an answer of 0.
  static int32_t registration(Requests& r, HWND core, win::UINT msg) {
    LRESULT answer = 0;
    if (r.localMessage(core, msg, r.notices_.listener(), kLocalActivation, kUntimedSendBoundMs,
                       &answer) != 0)
      return 0;
    return static_cast<int32_t>(answer);
  }
  static int32_t regClient(Requests& r, ModuleClient*, HWND core, RequestArgs&) {
    return registration(r, core, core::VOK_REGCLIENT);
  }
  static int32_t unregClient(Requests& r, ModuleClient*, HWND core, RequestArgs&) {
    return registration(r, core, core::VOK_UNREGCLIENT);
  }
  // The answer is the lock id, with 0 meaning that the lock was not granted. The id is left in
  // number, the field unlock reads it from, and is also entered in the pending list for this
  // control.
  static int32_t lock(Requests& r, ModuleClient* c, HWND core, RequestArgs& a) {
    LRESULT answer = 0;
    if (r.localCopyData(core, core::VOK_LOCK, {}, kBaseTimeoutMs, &answer) != 0)
      return isErrTimeOut;
    a.number = static_cast<int32_t>(answer);
    if (a.number == 0) return isErrPeriphericalsLocked;
    r.notices_.addPending(a.number, c);
    return 0;
  }
  static int32_t unlock(Requests& r, ModuleClient*, HWND core, RequestArgs& a) {
    std::string payload(kUnlockPayloadSize, '\0');
    const std::string id = std::to_string(a.number);
    // At most 31 bytes are copied, so the last byte stays NUL. Id 1234 fills 4 bytes and leaves 28
    // zeros; an int32_t needs 11 characters at most, so no id is cut.
    std::memcpy(payload.data(), id.data(), std::min(id.size(), kUnlockPayloadSize - 1));
    LRESULT answer = 0;
    if (r.localCopyData(core, core::VOK_UNLOCK, payload, kBaseTimeoutMs, &answer) != 0)
      return isErrTimeOut;
    return static_cast<int32_t>(answer);
  }
  static int32_t session(Requests& r, HWND core, win::UINT msg, std::string_view name) {
    // Worked out in 64 bits so that a large multiplier cannot wrap around to a short wait. The cap
    // one below kInfinite keeps the wait bounded. A multiplier of 0 leaves just the extra 800 ms.
    const uint64_t wait = static_cast<uint64_t>(r.multiplier_) * kBaseTimeoutMs + kSessionExtraMs;
    const auto timeWait = static_cast<uint32_t>(std::min<uint64_t>(wait, win::kInfinite - 1));
    r.connection_.log().writef("--> ExecuteLocalCommand(). Command %.*s. timeWait: %u",
                               static_cast<int>(name.size()), name.data(), timeWait);
    LRESULT answer = 0;
    if (r.localMessage(core, msg, 0, 0, timeWait, &answer) != 0) return isErrTimeOut;
    return static_cast<int32_t>(answer);
  }
  static int32_t openSession(Requests& r, ModuleClient*, HWND core, RequestArgs&) {
    return session(r, core, core::VOK_OPENSESSION, "VOK_OPENSESSION");
  }
  static int32_t closeSession(Requests& r, ModuleClient*, HWND core, RequestArgs&) {
    return session(r, core, core::VOK_CLOSESESSION, "VOK_CLOSESESSION");
  }
  // A request without a control counts as synchronous. An asynchronous command waits only the base
  // time, and a non-zero answer is entered in the pending list as the id to expect a notice for. A
  // synchronous one may hold the caller for the command's own time-out plus 1000 ms, and its
  // answer is the final result, so nothing is left pending.
  static int32_t sendCommand(Requests& r, ModuleClient* c, HWND core, RequestArgs& a) {
    const bool async = c != nullptr && c->sendType() == kSendAsync;
    r.connection_.log().writef("                           VOK Command: %s", a.text.c_str());
    r.connection_.log().writef("                           TypeSend: %d",
                               async ? kSendAsync : kSendSync);
    const std::string payload = withNul(protocol::commandArgument(!async, a.text));
    const uint32_t timeout =
        async ? kBaseTimeoutMs : r.commandTimeoutMs(a.text, kSyncCommandExtraMs);
    LRESULT answer = 0;
    if (r.localCopyData(core, core::VOK_SENDCOMMAND, payload, timeout, &answer) != 0)
      return isErrTimeOut;
    const auto result = static_cast<int32_t>(answer);
    if (async && result != 0) r.notices_.addPending(result, c);
    return result;
  }
  // Travels like startExecute but is entered as PendingKind::Other, so the pending list can tell
  // its id from that of a job.
  static int32_t directIo(Requests& r, ModuleClient* c, HWND core, RequestArgs& a) {
    return startWithPending(r, c, core, core::VOK_DIRECTIO, a.text, PendingKind::Other);
  }
  // The server's answer is dropped: 0 says that the message was answered in time, not that a job
  // was removed.
  static int32_t removeJob(Requests& r, ModuleClient*, HWND core, RequestArgs& a) {
    LRESULT answer = 0;
    if (r.localMessage(core, core::VOK_REMOVEJOB, static_cast<uint32_t>(a.number), 0,
                       kBaseTimeoutMs, &answer) != 0) {
      return isErrTimeOut;
    }
    return 0;
  }
  // These queries go to the window of class kCheckWindowClass, looked up anew on each call, and
  // not to the core window. No such window, a time-out and an answer of 0 all give 0.
  static int32_t checkQuery(Requests& r, win::UINT msg) {
    const HWND check = win::FindWindow(core::kCheckWindowClass, nullptr);
    LRESULT answer = 0;
    if (check == 0 || r.localMessage(check, msg, 0, 0, kUntimedSendBoundMs, &answer) != 0) return 0;
    return static_cast<int32_t>(answer);
  }
  static int32_t checkStatus(Requests& r, ModuleClient*, HWND, RequestArgs&) {
    return checkQuery(r, core::VOK_GETSTATE);
  }
  static int32_t serverInfo(Requests& r, ModuleClient*, HWND, RequestArgs&) {
    return checkQuery(r, core::VOK_SERVERINFO);
  }
  static int32_t getTimeout(Requests& r, ModuleClient*, HWND core, RequestArgs& a) {
    // Tested before the send because localMessage would report a zero window as a time-out.
    if (core == 0) return isErrServerNoRun;
    LRESULT answer = 0;
    if (r.localMessage(core, core::VOK_GETTIMEOUT, r.notices_.listener(), 0, kUntimedSendBoundMs,
                       &answer) != 0) {
      return isErrTimeOut;
    }
    a.number = static_cast<int32_t>(answer);
    return 0;
  }
  static int32_t shutdown(Requests& r, ModuleClient*, HWND core, RequestArgs&) {
    LRESULT answer = 0;
    if (r.localMessage(core, core::VOK_SHUTDOWN, 0, 0, kBaseTimeoutMs, &answer) != 0)
      return isErrTimeOut;
    // The answer is turned round: non-zero means the server agreed and becomes 0, while zero
    // becomes isErrServerBusy.
    return answer != 0 ? 0 : isErrServerBusy;
  }
  static int32_t jobOutcome(Requests& r, ModuleClient*, HWND core, RequestArgs& a) {
    if (core == 0) return isErrServerNoRun;
    LRESULT answer = 0;
    if (r.localMessage(core, core::VOK_JOBOUTCOME, static_cast<uint32_t>(a.number), 0,
                       kBaseTimeoutMs, &answer) != 0) {
      return isErrTimeOut;
    }
    // State and code arrive packed in one answer. The state overwrites number, which held the job
    // id until here, so a caller that still needs the id must keep its own copy.
    const protocol::JobOutcome o = protocol::unpackJobOutcome(answer);
    a.number = o.state;
    a.number2 = o.code;
    return 0;
  }
  // Returns 0 in every case; the count goes to number and is also 0 when the check window cannot
  // be reached.
  static int32_t refusedCount(Requests& r, ModuleClient*, HWND, RequestArgs& a) {
    a.number = checkQuery(r, core::VOK_GETREFUSED);
    return 0;
  }

  // The order of the rows does not matter as long as each request appears once, since the first
  // match is taken. The array size must grow with the table: a size larger than the number of rows
  // would compile and leave rows whose run pointer is null.
  static constexpr std::array<Row, 20> kRows{{
      {Request::StartExecute, startExecute},
      {Request::SendToServer, sendToServer},
      {Request::GetFolderIn, folderIn},
      {Request::GetFolderOut, folderOut},
      {Request::GetDtdFile, dtdFile},
      {Request::RegClient, regClient},
      {Request::UnregClient, unregClient},
      {Request::Lock, lock},
      {Request::Unlock, unlock},
      {Request::OpenSession, openSession},
      {Request::CloseSession, closeSession},
      {Request::SendCommand, sendCommand},
      {Request::DirectIo, directIo},
      {Request::RemoveJob, removeJob},
      {Request::CheckStatus, checkStatus},
      {Request::GetTimeout, getTimeout},
      {Request::ServerInfo, serverInfo},
      {Request::Shutdown, shutdown},
      {Request::JobOutcome, jobOutcome},
      {Request::RefusedCount, refusedCount},
  }};
};

namespace {
// The pointer refers to the static table and stays valid for the whole run of the program; null
// means the request has no local form.
const LocalForms::Row* localRow(Request request) {
  for (const LocalForms::Row& row : LocalForms::kRows) {
    if (row.request == request) return &row;
  }
  return nullptr;
}
}  // namespace

// Runs a request without writing the log lines of executeLocal; a request without a row gives
// isErrCommand and leaves the arguments as they were.
int32_t Requests::runLocal(ModuleClient* control, HWND core, Request request, RequestArgs& args) {
  const LocalForms::Row* row = localRow(request);
  return row == nullptr ? isErrCommand : row->run(*this, control, core, args);
}

int32_t Requests::executeLocal(ModuleClient* control, HWND core, Request request,
                               RequestArgs& args) {
  ClientLog& log = connection_.log();
  // The lines up to the request's sending go to the file together (one write).
  ClientLog::Hold hold(log);
  if (localRow(request) == nullptr) {
    log.writef("--> ExecuteLocalCommand() --> return %d", isErrCommand);
    return isErrCommand;
  }
  const std::string_view name = requestName(request);
  log.writef("--> ExecuteLocalCommand(). Command %.*s", static_cast<int>(name.size()), name.data());
  const int32_t result = runLocal(control, core, request, args);
  log.writef("--> ExecuteLocalCommand() --> return %d", result);
  return result;
}

}  // namespace vok::client
