// The datagrams the receive thread understands: "<KEYWORD>argument" from the server. The
// keyword is the text from the second character up to the first '>' (at most 31 characters,
// else it is not recognised); a datagram without '>' is ignored. What each keyword does is one
// row of kIncoming.
//
// Thread: any.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/wire/event_codes.h"
#include "lib/wire/messages.h"
#include "lib/wire/tokens.h"

namespace vok::client {

inline constexpr size_t kReceiveCapacity = 512;  // bytes of one datagram that are read
inline constexpr size_t kIncomingKeywordMax = 31;

enum class Incoming {
  Exit,       // the receive thread ends
  Notice,     // an end notice or a question: "a-b", handed to the listener as message n
  Event,      // an event text, handed to the listener as message n
  ExtraInfo,  // replaces the extra-information text
  Reply,      // the answer to the request being exchanged
  Ignored,    // known, no action
};

struct IncomingEntry {
  std::string_view keyword;  // as the server writes it between '<' and '>'
  Incoming kind;             // what the receive thread does with it
  win::UINT message = 0;     // Notice and Event: the listener message
};

namespace tok = protocol::token;

inline constexpr std::array<IncomingEntry, 32> kIncoming{{
    {protocol::keyword::kExit, Incoming::Exit},
    {tok::kEnd, Incoming::Notice, core::VOK_END},
    {tok::kQryClient, Incoming::Notice, core::VOK_QRYCLIENT},
    {tok::kEndCommand, Incoming::Notice, core::VOK_ENDCOMMAND},
    {tok::kEndDirect, Incoming::Notice, core::VOK_ENDDIRECT},
    {events::kKeyEvent.keyword, Incoming::Event, core::VOK_KEYEVENT},
    {events::kBadgeEvent.keyword, Incoming::Event, core::VOK_BADGEEVENT},
    {events::kServerEvent.keyword, Incoming::Event, core::VOK_SERVEREVENT},
    {events::kDrawerEvent.keyword, Incoming::Event, core::VOK_DRAWEREVENT},
    {events::kFiscalEvent.keyword, Incoming::Event, core::VOK_FISCALEVENT},
    {events::kKbdEvent.keyword, Incoming::Event, core::VOK_KBDEVENT},
    {events::kBarcodeEvent.keyword, Incoming::Event, core::VOK_BARCODEEVENT},
    {tok::kExtraInfo, Incoming::ExtraInfo},
    {tok::kStart, Incoming::Reply},
    {tok::kFolderIn, Incoming::Reply},
    {tok::kFolderOut, Incoming::Reply},
    {tok::kGetDtd, Incoming::Reply},
    {tok::kLockSts, Incoming::Reply},
    {tok::kUnlockSts, Incoming::Reply},
    {tok::kCommandSts, Incoming::Reply},
    {tok::kOpenSts, Incoming::Reply},
    {tok::kCloseSts, Incoming::Reply},
    {tok::kRegSts, Incoming::Reply},
    {tok::kDirectIoSts, Incoming::Reply},
    {tok::kRemoveSts, Incoming::Reply},
    {tok::kCheckStatus, Incoming::Reply},
    {tok::kGetTimeout, Incoming::Reply},
    {tok::kGetServerInfo, Incoming::Reply},
    {tok::kShutdown, Incoming::Reply},
    {tok::kJobOutcome, Incoming::Reply},
    {tok::kGetRefused, Incoming::Reply},
    {tok::kEndRtCommand, Incoming::Ignored},
}};
// SETJOBSTATUS is ignored as well: the client keeps no job state beyond the pending list.
inline constexpr IncomingEntry kSetJobStatusEntry{tok::kSetJobStatus, Incoming::Ignored};

struct Datagram {
  std::string keyword;   // the text between the first character and the first '>'
  std::string argument;  // everything after that '>'
};

// Splits the received bytes (cut at the capacity and at the first NUL); nullopt without '>'.
std::optional<Datagram> splitDatagram(const char* bytes, size_t n);

// The row of a keyword (compared exactly); null when it is not in the table or too long.
const IncomingEntry* lookupIncoming(std::string_view keyword);

// An "a-b" argument split at its first '-': a from the text before it (at most 32 characters),
// b from the text after it, each read as atol reads; no '-' gives b = 0.
struct NumberPair {
  int32_t a = 0;  // the id (job, command, direct I/O)
  int32_t b = 0;  // the code, result or status that goes with it
};
NumberPair splitPair(std::string_view argument);

}  // namespace vok::client
