// The requests a control sends to the server, named by the message numbers they travel as on
// the same PC (the datagram forms are in remote_requests.cpp). CheckStatus is the state query
// of the check window (datagram CHECKSTATUS).
//
// Thread: any (constant tables).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "client/vokmi_types.h"
#include "lib/wire/messages.h"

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
};

struct RequestName {
  Request request;
  std::string_view name;
};

// The names the client log gives the requests.
inline constexpr std::array<RequestName, 18> kRequestNames{{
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

// Winsock's "the reply did not come in time".
inline constexpr int32_t kWsaTimedOut = 10060;

}  // namespace vok::client
