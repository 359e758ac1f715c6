// The keywords of the datagram protocol, spelled once for the client and the server: the
// requests a client sends ("<KEYWORD>argument") with their codes (the place of each keyword in
// the server's table; codes 20 to 28 are not assigned, 0 is "not a request"; JOBOUTCOME and
// GETREFUSED come after the original table's keywords), the keywords of
// the replies and notices the server sends back, and the prefixes of a SENDCOMMAND argument.
// The event keywords are lib/wire/event_codes.h's.
//
// Thread: any (constant tables). Header-only.
#pragma once

#include <array>
#include <string_view>

namespace vok::protocol {

// Request keywords.
namespace keyword {
inline constexpr std::string_view kExit = "EXIT";
inline constexpr std::string_view kFile = "FILE";
inline constexpr std::string_view kSendSrv = "SENDSRV";
inline constexpr std::string_view kGetIn = "GETIN";
inline constexpr std::string_view kGetOut = "GETOUT";
inline constexpr std::string_view kRegClient = "REGCLIENT";
inline constexpr std::string_view kUnregClient = "UNREGCLIENT";
inline constexpr std::string_view kGetDtd = "GETDTD";
inline constexpr std::string_view kLock = "LOCK";
inline constexpr std::string_view kUnlock = "UNLOCK";
inline constexpr std::string_view kOpenWork = "OPENWORK";
inline constexpr std::string_view kCloseWork = "CLOSEWORK";
inline constexpr std::string_view kSendCommand = "SENDCOMMAND";
inline constexpr std::string_view kDirectIo = "DIRECTIO";
inline constexpr std::string_view kRemoveJob = "REMOVEJOB";
inline constexpr std::string_view kCheckConn = "CHECKCONN";
inline constexpr std::string_view kCheckStatus = "CHECKSTATUS";
inline constexpr std::string_view kGetTimeout = "GETTIMEOUT";
inline constexpr std::string_view kGetServerInfo = "GETSERVERINFO";
inline constexpr std::string_view kShutdown = "SHUTDOWN";
inline constexpr std::string_view kCheckFromClient = "CHECKFROMCLIENT";
inline constexpr std::string_view kJobOutcome = "JOBOUTCOME";
inline constexpr std::string_view kGetRefused = "GETREFUSED";
}  // namespace keyword

enum class Keyword : int {
  None = 0,
  Exit = 1,
  File = 2,
  SendSrv = 3,
  GetIn = 4,
  GetOut = 5,
  RegClient = 6,
  UnregClient = 7,
  GetDtd = 8,
  Lock = 9,
  Unlock = 10,
  OpenWork = 11,
  CloseWork = 12,
  SendCommand = 13,
  DirectIo = 14,
  RemoveJob = 15,
  CheckConn = 16,
  CheckStatus = 17,
  GetTimeout = 18,
  GetServerInfo = 19,
  Shutdown = 29,
  CheckFromClient = 30,
  JobOutcome = 31,
  GetRefused = 32,
};

struct KeywordEntry {
  Keyword code;
  std::string_view text;
};

// Compared case-sensitively.
inline constexpr auto kKeywords = std::to_array<KeywordEntry>({
    {Keyword::Exit, keyword::kExit},
    {Keyword::File, keyword::kFile},
    {Keyword::SendSrv, keyword::kSendSrv},
    {Keyword::GetIn, keyword::kGetIn},
    {Keyword::GetOut, keyword::kGetOut},
    {Keyword::RegClient, keyword::kRegClient},
    {Keyword::UnregClient, keyword::kUnregClient},
    {Keyword::GetDtd, keyword::kGetDtd},
    {Keyword::Lock, keyword::kLock},
    {Keyword::Unlock, keyword::kUnlock},
    {Keyword::OpenWork, keyword::kOpenWork},
    {Keyword::CloseWork, keyword::kCloseWork},
    {Keyword::SendCommand, keyword::kSendCommand},
    {Keyword::DirectIo, keyword::kDirectIo},
    {Keyword::RemoveJob, keyword::kRemoveJob},
    {Keyword::CheckConn, keyword::kCheckConn},
    {Keyword::CheckStatus, keyword::kCheckStatus},
    {Keyword::GetTimeout, keyword::kGetTimeout},
    {Keyword::GetServerInfo, keyword::kGetServerInfo},
    {Keyword::Shutdown, keyword::kShutdown},
    {Keyword::CheckFromClient, keyword::kCheckFromClient},
    {Keyword::JobOutcome, keyword::kJobOutcome},
    {Keyword::GetRefused, keyword::kGetRefused},
});

// The code of a keyword; None for any text not in the table (the empty one included).
// O(N), the table is short.
constexpr Keyword lookupKeyword(std::string_view text) {
  for (const KeywordEntry& e : kKeywords) {
    if (e.text == text) return e.code;
  }
  return Keyword::None;
}

// The keyword of a code ("" for None or a code not in the table).
constexpr std::string_view keywordText(Keyword code) {
  for (const KeywordEntry& e : kKeywords) {
    if (e.code == code) return e.text;
  }
  return {};
}

// Reply and notice keywords. The replies to GETDTD, CHECKSTATUS, GETTIMEOUT, GETSERVERINFO,
// SHUTDOWN, CHECKFROMCLIENT, JOBOUTCOME and GETREFUSED carry their request's keyword.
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
inline constexpr std::string_view kGetDtd = keyword::kGetDtd;
inline constexpr std::string_view kLockSts = "LOCKSTS";
inline constexpr std::string_view kUnlockSts = "UNLOCKSTS";
inline constexpr std::string_view kOpenSts = "OPENSTS";
inline constexpr std::string_view kCloseSts = "CLOSESTS";
inline constexpr std::string_view kCommandSts = "COMMANDSTS";
inline constexpr std::string_view kDirectIoSts = "DIRECTIOSTS";
inline constexpr std::string_view kRemoveSts = "REMOVESTS";
inline constexpr std::string_view kCheckStatus = keyword::kCheckStatus;
inline constexpr std::string_view kGetTimeout = keyword::kGetTimeout;
inline constexpr std::string_view kGetServerInfo = keyword::kGetServerInfo;
inline constexpr std::string_view kShutdown = keyword::kShutdown;
inline constexpr std::string_view kCheckFromClient = keyword::kCheckFromClient;
inline constexpr std::string_view kJobOutcome = keyword::kJobOutcome;
inline constexpr std::string_view kGetRefused = keyword::kGetRefused;
}  // namespace token

// The prefix of a SENDCOMMAND argument, before its first ';': WAIT for the line's result,
// NOWAIT for a command id now and the result in a later ENDCOMMAND notice.
inline constexpr std::string_view kWaitPrefix = "WAIT";
inline constexpr std::string_view kNoWaitPrefix = "NOWAIT";
inline constexpr char kPrefixSeparator = ';';

}  // namespace vok::protocol
