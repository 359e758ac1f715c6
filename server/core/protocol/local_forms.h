// The local forms of the client protocol: which requests of the core window another process
// may send, and the five requests a local client wraps in WM_COPYDATA.
//
// Across processes only integers and copy-data bytes travel. The plain-message forms whose
// wParam or lParam is an address (a client record, a text, a result cell) are the server's own
// (the datagram listener, the workers, the dialogs) and are refused from another process; the
// worker notices are never a client's either.
//
// Thread: any.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace vok::protocol {

// True when another process may send msg with this lParam to the core window.
bool acceptedFromOtherProcess(win::UINT msg, win::LPARAM lParam);

// A request rebuilt from a copy-data record {dwData, bytes}.
struct CopyDataRequest {
  win::UINT request = 0;     // the VOK_ request it stands for
  std::string_view logLine;  // "Ricevuto WM_COPYDATA - VOK_..."
  std::string text;          // the payload as text (at most 512 bytes, up to its first NUL)
  int32_t number = 0;        // VOK_UNLOCK: the lock id read with atoi
  bool synchronous = false;  // VOK_SENDCOMMAND: the prefix matched "WAIT"
  bool hasSemicolon = true;  // VOK_SENDCOMMAND: false when the text has no ';'
};

inline constexpr size_t kCopyDataTextMax = 512;

// nullopt for a dwData that is not one of the five (the core answers 1 without action).
std::optional<CopyDataRequest> decodeCopyData(uintptr_t dwData, const void* bytes, uint32_t size);
// The log line of a copy-data record ("Ricevuto WM_COPYDATA - VOK_..."); "" for a dwData that is
// not one of the five.
std::string_view copyDataLogLine(uintptr_t dwData);

// The local form's prefix rule: the text before the first ';' compared byte for byte with
// "WAIT" over its own length ("", "W", "WA", "WAI", "WAIT" match; case counts).
bool localPrefixIsWait(std::string_view prefix);

}  // namespace vok::protocol
