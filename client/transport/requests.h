// The requests a control sends to the server, and the two paths they take: ExecuteLocalCommand
// to a server on this PC (window messages and copy-data, one row per request in
// local_requests.cpp) and ExecuteRemoteCommand to a server on the network (one datagram each,
// remote_requests.cpp). Requests are named by the message numbers they travel as on the same
// PC; CheckStatus is the state query of the check window (datagram CHECKSTATUS). JobOutcome and
// RefusedCount are the two requests added beside the original ones.
//
// A request the server answers waits for its answer, with a bound. The two that the server
// never answers over the network, SENDSRV (ResumeJob) and UNREGCLIENT, are sent and not
// waited for; SENDSRV's result is 0 once sent (the time-out waited for gave 0 as well).
//
// Thread: the tables any; Requests the control's thread (at process end the exit helper
// thread, while the control's thread waits for it).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/transport/connection.h"
#include "client/transport/notices.h"
#include "client/vokmi_types.h"
#include "lib/catalogue/vokgen.h"
#include "lib/wire/messages.h"
#include "platform/window.h"

namespace vok::client {

enum class Request : uint32_t {
  StartExecute = core::VOK_STARTEXECUTE,
  SendToServer = core::VOK_SENDTOSERVER,
  GetFolderIn = core::VOK_GETFOLDERIN,
  GetFolderOut = core::VOK_GETFOLDEROUT,
  GetDtdFile = core::VOK_GETDTDFILE,
  RegClient = core::VOK_REGCLIENT,
  UnregClient = core::VOK_UNREGCLIENT,
  Lock = core::VOK_LOCK,
  Unlock = core::VOK_UNLOCK,
  OpenSession = core::VOK_OPENSESSION,
  CloseSession = core::VOK_CLOSESESSION,
  SendCommand = core::VOK_SENDCOMMAND,
  DirectIo = core::VOK_DIRECTIO,
  RemoveJob = core::VOK_REMOVEJOB,
  CheckStatus = core::VOK_GETSTATE,
  GetTimeout = core::VOK_GETTIMEOUT,
  ServerInfo = core::VOK_SERVERINFO,
  Shutdown = core::VOK_SHUTDOWN,
  JobOutcome = core::VOK_JOBOUTCOME,
  RefusedCount = core::VOK_GETREFUSED,
};

struct RequestName {
  Request request;        // the request
  std::string_view name;  // its name in the client log
};

// The names the client log gives the requests.
inline constexpr std::array<RequestName, 20> kRequestNames{{
    {Request::StartExecute, "VOK_STARTEXECUTE"},
    {Request::SendToServer, "VOK_SENDTOSERVER"},
    {Request::GetFolderIn, "VOK_GETFOLDERIN"},
    {Request::GetFolderOut, "VOK_GETFOLDEROUT"},
    {Request::GetDtdFile, "VOK_GETDTDFILE"},
    {Request::RegClient, "VOK_REGCLIENT"},
    {Request::UnregClient, "VOK_UNREGCLIENT"},
    {Request::Lock, "VOK_LOCK"},
    {Request::Unlock, "VOK_UNLOCK"},
    {Request::OpenSession, "VOK_OPENSESSION"},
    {Request::CloseSession, "VOK_CLOSESESSION"},
    {Request::SendCommand, "VOK_SENDCOMMAND"},
    {Request::DirectIo, "VOK_DIRECTIO"},
    {Request::RemoveJob, "VOK_REMOVEJOB"},
    {Request::CheckStatus, "CHECKSTATUS"},
    {Request::GetTimeout, "VOK_GETTIMEOUT"},
    {Request::ServerInfo, "VOK_SERVERINFO"},
    {Request::Shutdown, "VOK_SHUTDOWN"},
    {Request::JobOutcome, "VOK_JOBOUTCOME"},
    {Request::RefusedCount, "VOK_GETREFUSED"},
}};

// "" for a number that is no request.
constexpr std::string_view requestName(Request r) {
  for (const RequestName& n : kRequestNames) {
    if (n.request == r) return n.name;
  }
  return {};
}

// Activation modes and send types as the transport names them.
inline constexpr int32_t kNetworkActivation = NetworkActivation;
inline constexpr int32_t kLocalActivation = LocalActivation;
inline constexpr int32_t kSendSync = SendSync;
inline constexpr int32_t kSendAsync = SendAsync;

inline constexpr uint32_t kBaseTimeoutMs = 5000;  // T
// The sends the server answers at once, made without a time-out by the original: bounded here.
inline constexpr uint32_t kUntimedSendBoundMs = 60000;
// The longest request datagram the server reads whole.
inline constexpr size_t kRequestDatagramMax = 255;

// The arguments of one request.
struct RequestArgs {
  // In: the job id (SendToServer, RemoveJob, JobOutcome) or lock id (Unlock). Out: the lock id
  // of Lock, the time-out value of GetTimeout, the outcome's state of JobOutcome, the count of
  // RefusedCount.
  int32_t number = 0;
  // In: the continue flag of SendToServer (non-zero: continue). Out: the outcome's code of
  // JobOutcome.
  int32_t number2 = 0;
  // In: the job text, the command line or the direct I/O text. Out: the folder or DTD path.
  std::string text;
};

class ModuleClient;

class Requests {
 public:
  // commands: the module's command list, read-only while the module lives.
  Requests(Connection& connection, Notices& notices, const std::vector<CommandEntry>& commands)
      : connection_(connection), notices_(notices), commands_(commands) {}
  Requests(const Requests&) = delete;
  Requests& operator=(const Requests&) = delete;

  // ExecuteLocalCommand / ExecuteRemoteCommand with their log lines. core: the server's core
  // window found at Initialize. An unknown request gives isErrCommand.
  int32_t executeLocal(ModuleClient* control, win::HWND core, Request request, RequestArgs& args);
  int32_t executeRemote(ModuleClient* control, Request request, RequestArgs& args);

  // RegistertoVOKServer: registers the process with the server (once) in mode 1 or 2.
  [[nodiscard]] bool registerToServer(int32_t mode);
  // Ends the registration the way it was made (nothing when not registered).
  void unregister();

  // The time-out multiplier M (0 until the first Initialize fetched it).
  uint32_t multiplier() const { return multiplier_; }
  // From the server's GETTIMEOUT value v: M = v / 65536 + 2.
  void setTimeoutValue(uint32_t v) { multiplier_ = v / 65536u + 2u; }

 private:
  friend struct LocalForms;
  friend struct RemoteForms;
  // One request without the log lines (the registration logs its own).
  int32_t runLocal(ModuleClient* control, win::HWND core, Request request, RequestArgs& args);
  int32_t runRemote(ModuleClient* control, Request request, RequestArgs& args);

  int32_t localCopyData(win::HWND core, uint32_t dwData, std::string_view bytes, uint32_t timeoutMs,
                        win::LRESULT* answer);
  int32_t localMessage(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam,
                       uint32_t timeoutMs, win::LRESULT* answer);
  int32_t localFolderText(win::HWND core, Request request, RequestArgs& args);
  // One datagram and its reply; 0, a Winsock error, or 10060 when no reply came in time.
  int32_t remote(std::string_view text, std::string_view replyKeyword, uint32_t timeoutMs,
                 std::string* reply);
  // One datagram the server never answers; 0 once sent, else the Winsock error.
  int32_t remoteWithoutReply(std::string_view text);
  // The catalogue time-out of a command line times M, plus added.
  uint32_t commandTimeoutMs(std::string_view line, uint32_t added) const;

  Connection& connection_;                     // the module's: socket, log, registration
  Notices& notices_;                           // the module's: listener, pending list
  const std::vector<CommandEntry>& commands_;  // the module's command list
  uint32_t multiplier_ = 0;                    // M; 0 until the first Initialize
};

}  // namespace vok::client
