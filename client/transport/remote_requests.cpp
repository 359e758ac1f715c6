// ExecuteRemoteCommand: the requests to a server on the network, one datagram and one reply
// each (none for the two the server never answers), one row per request.
#include <array>
#include <string>

#include "client/transport/module_client.h"
#include "client/transport/requests.h"
#include "lib/wire/job_outcome.h"
#include "lib/wire/tokens.h"
#include "platform/text.h"

namespace vok::client {

namespace {
namespace kw = protocol::keyword;
namespace tok = protocol::token;

constexpr uint32_t kSessionExtraMs = 800;
constexpr uint32_t kSyncCommandExtraMs = 800;
constexpr int32_t kWsaMessageSize = 10040;

// A failed exchange as most requests report it.
int32_t failure(int32_t error) { return error == kWsaTimedOut ? isErrRemoteTimeOut : error; }
}  // namespace

int32_t Requests::remote(std::string_view text, std::string_view replyKeyword, uint32_t timeoutMs,
                         std::string* reply) {
  // The server reads 255 bytes of a request: a longer one would run cut short.
  if (text.size() > kRequestDatagramMax) return kWsaMessageSize;
  connection_.log().writeHeld();  // the request's lines are on disk before it leaves
  return connection_.socket().exchange(text, replyKeyword, timeoutMs, reply);
}

int32_t Requests::remoteWithoutReply(std::string_view text) {
  if (text.size() > kRequestDatagramMax) return kWsaMessageSize;
  connection_.log().writeHeld();  // the request's lines are on disk before it leaves
  return connection_.socket().sendOnly(text);
}

// One function per request with a common signature, so the table can hold plain pointers. The
// returned number may be an error, an id or the server's own answer, and further results go back
// through RequestArgs; each form decides which.
struct RemoteForms {
  using Form = int32_t (*)(Requests&, ModuleClient*, RequestArgs&);
  struct Row {
    Request request;  // the request
    Form run;         // its datagram, its reply and how its result is formed
  };

  // Exchanges text and reads the reply as a number; failures as most requests report them.
  static int32_t numberReply(Requests& r, std::string_view text, std::string_view keyword,
                             uint32_t timeoutMs, int32_t* value) {
    std::string reply;
    if (const int32_t error = r.remote(text, keyword, timeoutMs, &reply); error != 0)
      return failure(error);
    *value = text::atol32(reply);
    // 0 says the exchange worked, not what the server answered; on failure value is left as it
    // was.
    return 0;
  }
  static int32_t textReply(Requests& r, std::string_view text, std::string_view keyword,
                           RequestArgs& a) {
    std::string reply;
    if (const int32_t error = r.remote(text, keyword, kBaseTimeoutMs, &reply); error != 0)
      return failure(error);
    a.text = reply;
    return 0;
  }

  // A failed exchange gives 0, which the caller cannot tell from a server that answers 0.
  // checkStatus and serverInfo do the same.
  static int32_t regClient(Requests& r, ModuleClient*, RequestArgs&) {
    int32_t v = 0;
    return numberReply(r, protocol::tokenText(kw::kRegClient, {}), tok::kRegSts, kBaseTimeoutMs,
                       &v) == 0
               ? v
               : 0;
  }
  static int32_t unregClient(Requests& r, ModuleClient*, RequestArgs&) {
    // The server never answers: sent, not waited for; the outcome is ignored.
    (void)r.remoteWithoutReply(protocol::tokenText(kw::kUnregClient, {}));
    return 0;
  }
  static int32_t checkStatus(Requests& r, ModuleClient*, RequestArgs&) {
    int32_t v = 0;
    return numberReply(r, protocol::tokenText(kw::kCheckStatus, {}), tok::kCheckStatus,
                       kBaseTimeoutMs, &v) == 0
               ? v
               : 0;
  }
  static int32_t folderIn(Requests& r, ModuleClient*, RequestArgs& a) {
    return textReply(r, protocol::tokenText(kw::kGetIn, {}), tok::kFolderIn, a);
  }
  static int32_t folderOut(Requests& r, ModuleClient*, RequestArgs& a) {
    return textReply(r, protocol::tokenText(kw::kGetOut, {}), tok::kFolderOut, a);
  }
  static int32_t dtdFile(Requests& r, ModuleClient*, RequestArgs& a) {
    return textReply(r, protocol::tokenText(kw::kGetDtd, {}), tok::kGetDtd, a);
  }
  static int32_t getTimeout(Requests& r, ModuleClient*, RequestArgs& a) {
    const int32_t rc = textReply(r, protocol::tokenText(kw::kGetTimeout, {}), tok::kGetTimeout, a);
    // A reply of "30" gives 30, and text with no leading number gives 0. a.text keeps the reply as
    // well.
    if (rc == 0) a.number = static_cast<int32_t>(std::strtoul(a.text.c_str(), nullptr, 10));
    return rc;
  }
  // The result is the job id, or an error number when the exchange failed; both come back the same
  // way.
  static int32_t startExecute(Requests& r, ModuleClient* c, RequestArgs& a) {
    int32_t id = 0;
    if (const int32_t rc = numberReply(r, protocol::tokenText(kw::kFile, a.text), tok::kStart,
                                       kBaseTimeoutMs, &id);
        rc != 0)
      return rc;
    // Id 0 is not entered, as onNotice ignores it. The kind Job is what lets jobsOf find the entry
    // later.
    if (id != 0) r.notices_.addPending(id, c, PendingKind::Job);
    return id;
  }
  static int32_t sendToServer(Requests& r, ModuleClient*, RequestArgs& a) {
    const std::string text = protocol::tokenPair(kw::kSendSrv, a.number, a.number2 != 0 ? 1 : 0);
    // The server never answers: sent, not waited for. 0 once sent, as the time-out that was
    // waited for gave; a send that fails gives its socket error number.
    return r.remoteWithoutReply(text);
  }
  static int32_t lock(Requests& r, ModuleClient* c, RequestArgs& a) {
    if (const int32_t rc = numberReply(r, protocol::tokenText(kw::kLock, {}), tok::kLockSts,
                                       kBaseTimeoutMs, &a.number);
        rc != 0)
      return rc;
    // The exchange worked but no lock id was given, so there is nothing to enter. Otherwise the id
    // stays in a.number and the result is 0.
    if (a.number == 0) return isErrPeriphericalsLocked;
    r.notices_.addPending(a.number, c);
    return 0;
  }
  static int32_t unlock(Requests& r, ModuleClient*, RequestArgs& a) {
    int32_t answer = 0;
    if (const int32_t rc = numberReply(r, protocol::tokenNumber(kw::kUnlock, a.number),
                                       tok::kUnlockSts, kBaseTimeoutMs, &answer);
        rc != 0) {
      return rc;
    }
    return answer;  // 0 unlocked, 1 refused: as the local answer
  }
  static int32_t session(Requests& r, std::string_view text, std::string_view keyword) {
    // Computed in 64 bits so a large multiplier cannot overflow. The cap of kInfinite - 1 keeps
    // the wait finite, since kInfinite itself means no time-out. A multiplier of 3 gives three
    // base time-outs plus 800 ms.
    const uint64_t wait = static_cast<uint64_t>(r.multiplier_) * kBaseTimeoutMs + kSessionExtraMs;
    int32_t v = 0;
    const int32_t rc = numberReply(
        r, text, keyword, static_cast<uint32_t>(std::min<uint64_t>(wait, win::kInfinite - 1)), &v);
    return rc != 0 ? rc : v;
  }
  static int32_t openSession(Requests& r, ModuleClient*, RequestArgs&) {
    return session(r, protocol::tokenText(kw::kOpenWork, {}), tok::kOpenSts);
  }
  static int32_t closeSession(Requests& r, ModuleClient*, RequestArgs&) {
    return session(r, protocol::tokenText(kw::kCloseWork, {}), tok::kCloseSts);
  }
  static int32_t sendCommand(Requests& r, ModuleClient* c, RequestArgs& a) {
    // Without a control the command is sent as a synchronous one.
    const bool async = c != nullptr && c->sendType() == kSendAsync;
    const std::string text =
        protocol::tokenText(kw::kSendCommand, protocol::commandArgument(!async, a.text));
    // An asynchronous command gets the base time-out, as its end comes later as a notice; a
    // synchronous one gets a wait worked out from the command text and the extra 800 ms.
    const uint32_t timeout =
        async ? kBaseTimeoutMs : r.commandTimeoutMs(a.text, kSyncCommandExtraMs);
    int32_t v = 0;
    if (const int32_t rc = numberReply(r, text, tok::kCommandSts, timeout, &v); rc != 0) return rc;
    // Only an asynchronous command has an end notice to wait for, so a synchronous one leaves no
    // entry.
    if (async && v != 0) r.notices_.addPending(v, c);
    return v;
  }
  static int32_t directIo(Requests& r, ModuleClient* c, RequestArgs& a) {
    int32_t id = 0;
    if (const int32_t rc = numberReply(r, protocol::tokenText(kw::kDirectIo, a.text),
                                       tok::kDirectIoSts, kBaseTimeoutMs, &id);
        rc != 0) {
      return rc;
    }
    // Entered whatever the control's send type, as onNotice raises the end of a direct I/O request
    // without looking at it.
    if (id != 0) r.notices_.addPending(id, c);
    return id;
  }
  // The reply's text is dropped: 0 means a reply came, whatever it said.
  static int32_t removeJob(Requests& r, ModuleClient*, RequestArgs& a) {
    // The socket error number unchanged (10060 for a time-out).
    return r.remote(protocol::tokenNumber(kw::kRemoveJob, a.number), tok::kRemoveSts,
                    kBaseTimeoutMs, nullptr);
  }
  static int32_t serverInfo(Requests& r, ModuleClient*, RequestArgs&) {
    int32_t v = 0;
    return numberReply(r, protocol::tokenText(kw::kGetServerInfo, {}), tok::kGetServerInfo,
                       kBaseTimeoutMs, &v) == 0
               ? v
               : 0;
  }
  static int32_t shutdown(Requests& r, ModuleClient*, RequestArgs&) {
    std::string reply;
    if (const int32_t error = r.remote(protocol::tokenText(kw::kShutdown, {}), tok::kShutdown,
                                       kBaseTimeoutMs, &reply);
        error != 0) {
      return error;  // the socket error number unchanged
    }
    // The answer is turned round: a number other than 0 means success and gives 0, while a reply
    // of 0 gives isErrServerBusy.
    return text::atol32(reply) != 0 ? 0 : isErrServerBusy;
  }
  static int32_t jobOutcome(Requests& r, ModuleClient*, RequestArgs& a) {
    std::string reply;
    if (const int32_t error = r.remote(protocol::tokenNumber(tok::kJobOutcome, a.number),
                                       tok::kJobOutcome, kBaseTimeoutMs, &reply);
        error != 0) {
      return failure(error);
    }
    // A reply that is not this job's outcome is no answer to the request.
    const std::optional<protocol::JobOutcomeReply> o = protocol::parseJobOutcome(reply);
    // Asked about job 12, a reply about job 11 is reported as a time-out, so a late answer to an
    // earlier question is not taken for this one.
    if (!o || o->jobId != a.number) return isErrRemoteTimeOut;
    // The job id in a.number is overwritten with the state, so a caller that needs the id must
    // keep its own copy. On failure both numbers stay as they were.
    a.number = o->outcome.state;
    a.number2 = o->outcome.code;
    return 0;
  }
  static int32_t refusedCount(Requests& r, ModuleClient*, RequestArgs& a) {
    // The count goes straight into a.number and the result is 0 or the error, so a count of 0 is
    // distinct from a failure.
    return numberReply(r, protocol::tokenText(tok::kGetRefused, ""), tok::kGetRefused,
                       kBaseTimeoutMs, &a.number);
  }

  // The size must match the rows: too many rows do not compile, while a size too large leaves rows
  // with a null function. The order does not matter, as remoteRow searches by request.
  static constexpr std::array<Row, 20> kRows{{
      {Request::RegClient, regClient},
      {Request::UnregClient, unregClient},
      {Request::CheckStatus, checkStatus},
      {Request::GetFolderIn, folderIn},
      {Request::GetFolderOut, folderOut},
      {Request::GetDtdFile, dtdFile},
      {Request::GetTimeout, getTimeout},
      {Request::StartExecute, startExecute},
      {Request::SendToServer, sendToServer},
      {Request::Lock, lock},
      {Request::Unlock, unlock},
      {Request::OpenSession, openSession},
      {Request::CloseSession, closeSession},
      {Request::SendCommand, sendCommand},
      {Request::DirectIo, directIo},
      {Request::RemoveJob, removeJob},
      {Request::ServerInfo, serverInfo},
      {Request::Shutdown, shutdown},
      {Request::JobOutcome, jobOutcome},
      {Request::RefusedCount, refusedCount},
  }};
};

namespace {
// The pointer refers to the constant table, so it stays valid. Null means the request has no
// network form, which both callers answer with isErrCommand.
const RemoteForms::Row* remoteRow(Request request) {
  for (const RemoteForms::Row& row : RemoteForms::kRows) {
    if (row.request == request) return &row;
  }
  return nullptr;
}
}  // namespace

// Runs the form without looking at the socket or writing to the log; executeRemote does both
// first.
int32_t Requests::runRemote(ModuleClient* control, Request request, RequestArgs& args) {
  const RemoteForms::Row* row = remoteRow(request);
  return row == nullptr ? isErrCommand : row->run(*this, control, args);
}

int32_t Requests::executeRemote(ModuleClient* control, Request request, RequestArgs& args) {
  ClientLog& log = connection_.log();
  // The lines up to the request's sending go to the file together (one write).
  ClientLog::Hold hold(log);
  if (remoteRow(request) == nullptr) {
    log.writef("--> ExecuteRemoteCommand() --> return %d", isErrCommand);
    return isErrCommand;
  }
  const std::string_view name = requestName(request);
  log.writef("--> ExecuteRemoteCommand(). Command: %.*s", static_cast<int>(name.size()),
             name.data());
  if (!connection_.socket().valid()) {
    log.write("--> ExecuteRemoteCommand() return isErrSocket");
    return isErrSocket;
  }
  const int32_t result = runRemote(control, request, args);
  log.writef("--> ExecuteRemoteCommand() --> return %d", result);
  return result;
}

}  // namespace vok::client
