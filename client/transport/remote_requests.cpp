// ExecuteRemoteCommand: the requests to a server on the network, one datagram and one reply
// each, one row per request.
#include <array>
#include <string>

#include "client/transport/module.h"
#include "client/transport/module_client.h"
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

int32_t Module::remote(std::string_view text, std::string_view replyKeyword, uint32_t timeoutMs,
                       std::string* reply) {
  // The server reads 255 bytes of a request: a longer one would run cut short.
  if (text.size() > kRequestDatagramMax) return kWsaMessageSize;
  return socket_.exchange(text, replyKeyword, timeoutMs, reply);
}

struct RemoteForms {
  using Form = int32_t (*)(Module&, ModuleClient*, RequestArgs&);
  struct Row {
    Request request;
    Form run;
  };

  // Exchanges text and reads the reply as a number; failures as most requests report them.
  static int32_t numberReply(Module& m, std::string_view text, std::string_view keyword,
                             uint32_t timeoutMs, int32_t* value) {
    std::string reply;
    if (const int32_t error = m.remote(text, keyword, timeoutMs, &reply); error != 0)
      return failure(error);
    *value = text::atol32(reply);
    return 0;
  }
  static int32_t textReply(Module& m, std::string_view text, std::string_view keyword,
                           RequestArgs& a) {
    std::string reply;
    if (const int32_t error = m.remote(text, keyword, kBaseTimeoutMs, &reply); error != 0)
      return failure(error);
    a.text = reply;
    return 0;
  }

  static int32_t regClient(Module& m, ModuleClient*, RequestArgs&) {
    int32_t v = 0;
    return numberReply(m, protocol::tokenText(kw::kRegClient, {}), tok::kRegSts, kBaseTimeoutMs,
                       &v) == 0
               ? v
               : 0;
  }
  static int32_t unregClient(Module& m, ModuleClient*, RequestArgs&) {
    // No reply comes: the outcome is ignored.
    (void)m.remote(protocol::tokenText(kw::kUnregClient, {}), "", kBaseTimeoutMs, nullptr);
    return 0;
  }
  static int32_t checkStatus(Module& m, ModuleClient*, RequestArgs&) {
    int32_t v = 0;
    return numberReply(m, protocol::tokenText(kw::kCheckStatus, {}), tok::kCheckStatus,
                       kBaseTimeoutMs, &v) == 0
               ? v
               : 0;
  }
  static int32_t folderIn(Module& m, ModuleClient*, RequestArgs& a) {
    return textReply(m, protocol::tokenText(kw::kGetIn, {}), tok::kFolderIn, a);
  }
  static int32_t folderOut(Module& m, ModuleClient*, RequestArgs& a) {
    return textReply(m, protocol::tokenText(kw::kGetOut, {}), tok::kFolderOut, a);
  }
  static int32_t dtdFile(Module& m, ModuleClient*, RequestArgs& a) {
    return textReply(m, protocol::tokenText(kw::kGetDtd, {}), tok::kGetDtd, a);
  }
  static int32_t getTimeout(Module& m, ModuleClient*, RequestArgs& a) {
    const int32_t rc = textReply(m, protocol::tokenText(kw::kGetTimeout, {}), tok::kGetTimeout, a);
    if (rc == 0) a.number = static_cast<int32_t>(std::strtoul(a.text.c_str(), nullptr, 10));
    return rc;
  }
  static int32_t startExecute(Module& m, ModuleClient* c, RequestArgs& a) {
    int32_t id = 0;
    if (const int32_t rc = numberReply(m, protocol::tokenText(kw::kFile, a.text), tok::kStart,
                                       kBaseTimeoutMs, &id);
        rc != 0)
      return rc;
    if (id != 0) m.addPending(id, c);
    return id;
  }
  static int32_t sendToServer(Module& m, ModuleClient*, RequestArgs& a) {
    const std::string text = protocol::tokenPair(kw::kSendSrv, a.number, a.number2 != 0 ? 1 : 0);
    // The server sends no reply: the time-out counts as success.
    const int32_t error = m.remote(text, "", kBaseTimeoutMs, nullptr);
    return error == kWsaTimedOut ? 0 : error;
  }
  static int32_t lock(Module& m, ModuleClient* c, RequestArgs& a) {
    if (const int32_t rc = numberReply(m, protocol::tokenText(kw::kLock, {}), tok::kLockSts,
                                       kBaseTimeoutMs, &a.number);
        rc != 0)
      return rc;
    if (a.number == 0) return isErrPeriphericalsLocked;
    m.addPending(a.number, c);
    return 0;
  }
  static int32_t unlock(Module& m, ModuleClient*, RequestArgs& a) {
    int32_t answer = 0;
    if (const int32_t rc = numberReply(m, protocol::tokenNumber(kw::kUnlock, a.number),
                                       tok::kUnlockSts, kBaseTimeoutMs, &answer);
        rc != 0) {
      return rc;
    }
    return answer;  // 0 unlocked, 1 refused: as the local answer
  }
  static int32_t session(Module& m, std::string_view text, std::string_view keyword) {
    const uint64_t wait = static_cast<uint64_t>(m.multiplier_) * kBaseTimeoutMs + kSessionExtraMs;
    int32_t v = 0;
    const int32_t rc = numberReply(
        m, text, keyword, static_cast<uint32_t>(std::min<uint64_t>(wait, win::kInfinite - 1)), &v);
    return rc != 0 ? rc : v;
  }
  static int32_t openSession(Module& m, ModuleClient*, RequestArgs&) {
    return session(m, protocol::tokenText(kw::kOpenWork, {}), tok::kOpenSts);
  }
  static int32_t closeSession(Module& m, ModuleClient*, RequestArgs&) {
    return session(m, protocol::tokenText(kw::kCloseWork, {}), tok::kCloseSts);
  }
  static int32_t sendCommand(Module& m, ModuleClient* c, RequestArgs& a) {
    const bool async = c != nullptr && c->sendType() == kSendAsync;
    const std::string text =
        protocol::tokenText(kw::kSendCommand, protocol::commandArgument(!async, a.text));
    const uint32_t timeout =
        async ? kBaseTimeoutMs : m.commandTimeoutMs(a.text, kSyncCommandExtraMs);
    int32_t v = 0;
    if (const int32_t rc = numberReply(m, text, tok::kCommandSts, timeout, &v); rc != 0) return rc;
    if (async && v != 0) m.addPending(v, c);
    return v;
  }
  static int32_t directIo(Module& m, ModuleClient* c, RequestArgs& a) {
    int32_t id = 0;
    if (const int32_t rc = numberReply(m, protocol::tokenText(kw::kDirectIo, a.text),
                                       tok::kDirectIoSts, kBaseTimeoutMs, &id);
        rc != 0) {
      return rc;
    }
    if (id != 0) m.addPending(id, c);
    return id;
  }
  static int32_t removeJob(Module& m, ModuleClient*, RequestArgs& a) {
    // The socket error number unchanged (10060 for a time-out).
    return m.remote(protocol::tokenNumber(kw::kRemoveJob, a.number), tok::kRemoveSts,
                    kBaseTimeoutMs, nullptr);
  }
  static int32_t serverInfo(Module& m, ModuleClient*, RequestArgs&) {
    int32_t v = 0;
    return numberReply(m, protocol::tokenText(kw::kGetServerInfo, {}), tok::kGetServerInfo,
                       kBaseTimeoutMs, &v) == 0
               ? v
               : 0;
  }
  static int32_t shutdown(Module& m, ModuleClient*, RequestArgs&) {
    std::string reply;
    if (const int32_t error = m.remote(protocol::tokenText(kw::kShutdown, {}), tok::kShutdown,
                                       kBaseTimeoutMs, &reply);
        error != 0) {
      return error;  // the socket error number unchanged
    }
    return text::atol32(reply) != 0 ? 0 : isErrServerBusy;
  }

  static constexpr std::array<Row, 18> kRows{{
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
  }};
};

int32_t Module::executeRemote(ModuleClient* control, Request request, RequestArgs& args) {
  const std::string_view name = requestName(request);
  for (const RemoteForms::Row& row : RemoteForms::kRows) {
    if (row.request != request) continue;
    log_.writef("--> ExecuteRemoteCommand(). Command: %.*s", static_cast<int>(name.size()),
                name.data());
    if (!socket_.valid()) {
      log_.write("--> ExecuteRemoteCommand() return isErrSocket");
      return isErrSocket;
    }
    const int32_t result = row.run(*this, control, args);
    log_.writef("--> ExecuteRemoteCommand() --> return %d", result);
    return result;
  }
  log_.writef("--> ExecuteRemoteCommand() --> return %d", isErrCommand);
  return isErrCommand;
}

}  // namespace vok::client
