// The texts of the datagram replies and notices: a keyword in angle brackets followed by its
// argument, numbers in signed decimal, two numbers joined by '-'.
//
// Thread: any.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vok::protocol {

// Reply and notice keywords.
namespace token {
inline constexpr std::string_view kStart = "START";
inline constexpr std::string_view kEnd = "END";
inline constexpr std::string_view kEndCommand = "ENDCOMMAND";
inline constexpr std::string_view kEndDirect = "ENDDIRECT";
inline constexpr std::string_view kEndRtCommand = "END_RT_COMMAND";
inline constexpr std::string_view kQryClient = "QRYCLIENT";
inline constexpr std::string_view kExtraInfo = "EXTRAINFO";
inline constexpr std::string_view kSetJobStatus = "SETJOBSTATUS";
inline constexpr std::string_view kFolderIn = "FOLDERIN";
inline constexpr std::string_view kFolderOut = "FOLDEROUT";
inline constexpr std::string_view kRegSts = "REGSTS";
inline constexpr std::string_view kGetDtd = "GETDTD";
inline constexpr std::string_view kLockSts = "LOCKSTS";
inline constexpr std::string_view kUnlockSts = "UNLOCKSTS";
inline constexpr std::string_view kOpenSts = "OPENSTS";
inline constexpr std::string_view kCloseSts = "CLOSESTS";
inline constexpr std::string_view kCommandSts = "COMMANDSTS";
inline constexpr std::string_view kDirectIoSts = "DIRECTIOSTS";
inline constexpr std::string_view kRemoveSts = "REMOVESTS";
inline constexpr std::string_view kCheckStatus = "CHECKSTATUS";
inline constexpr std::string_view kGetTimeout = "GETTIMEOUT";
inline constexpr std::string_view kGetServerInfo = "GETSERVERINFO";
inline constexpr std::string_view kShutdown = "SHUTDOWN";
inline constexpr std::string_view kCheckFromClient = "CHECKFROMCLIENT";
inline constexpr std::string_view kServerEvent = "SERVEREVENT";
// The requests added beside the original ones, whose replies carry the same keyword.
inline constexpr std::string_view kJobOutcome = "JOBOUTCOME";
inline constexpr std::string_view kGetRefused = "GETREFUSED";
}  // namespace token

// "<KEYWORD>text"
std::string tokenText(std::string_view keyword, std::string_view text);
// "<KEYWORD>n"
std::string tokenNumber(std::string_view keyword, int32_t n);
// "<KEYWORD>a-b"
std::string tokenPair(std::string_view keyword, int32_t a, int32_t b);
// "\\server\share": a share of the server as a client on another PC names it.
std::string uncPath(std::string_view server, std::string_view share);

}  // namespace vok::protocol
