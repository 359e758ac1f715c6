// The datagram keywords of the client protocol and their codes (the place of each keyword in
// the server's table; codes 20 to 28 are not assigned, 0 is "not a request"). JOBOUTCOME and
// GETREFUSED come after the original table's keywords.
//
// Thread: any (constant tables).
#pragma once

#include <array>
#include <string_view>

#include "lib/wire/tokens.h"

namespace vok::protocol {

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
inline constexpr std::array<KeywordEntry, 23> kKeywords{{
    {Keyword::Exit, "EXIT"},
    {Keyword::File, "FILE"},
    {Keyword::SendSrv, "SENDSRV"},
    {Keyword::GetIn, "GETIN"},
    {Keyword::GetOut, "GETOUT"},
    {Keyword::RegClient, "REGCLIENT"},
    {Keyword::UnregClient, "UNREGCLIENT"},
    {Keyword::GetDtd, "GETDTD"},
    {Keyword::Lock, "LOCK"},
    {Keyword::Unlock, "UNLOCK"},
    {Keyword::OpenWork, "OPENWORK"},
    {Keyword::CloseWork, "CLOSEWORK"},
    {Keyword::SendCommand, "SENDCOMMAND"},
    {Keyword::DirectIo, "DIRECTIO"},
    {Keyword::RemoveJob, "REMOVEJOB"},
    {Keyword::CheckConn, "CHECKCONN"},
    {Keyword::CheckStatus, "CHECKSTATUS"},
    {Keyword::GetTimeout, "GETTIMEOUT"},
    {Keyword::GetServerInfo, "GETSERVERINFO"},
    {Keyword::Shutdown, "SHUTDOWN"},
    {Keyword::CheckFromClient, "CHECKFROMCLIENT"},
    {Keyword::JobOutcome, token::kJobOutcome},
    {Keyword::GetRefused, token::kGetRefused},
}};

// The code of a keyword; None for any text not in the table (the empty one included).
constexpr Keyword lookupKeyword(std::string_view keyword) {
  for (const KeywordEntry& e : kKeywords) {
    if (e.text == keyword) return e.code;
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

}  // namespace vok::protocol
