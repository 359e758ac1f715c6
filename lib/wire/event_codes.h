// The events that reach the registered clients: the keyword of the datagram form
// ("<KEYWORD>text") and the copy-data dwData of the local form.
//
// Thread: any (constants).
#pragma once

#include <cstdint>
#include <string_view>

#include "lib/wire/messages.h"

namespace vok::events {

struct EventCode {
  std::string_view keyword;
  uint32_t dwData;
};

inline constexpr EventCode kKeyEvent{"KEYEVENT", core::VOK_KEYEVENT};
inline constexpr EventCode kBadgeEvent{"BADGEEVENT", core::VOK_BADGEEVENT};
inline constexpr EventCode kServerEvent{"SERVEREVENT", core::VOK_SERVEREVENT};
inline constexpr EventCode kDrawerEvent{"DRAWEREVENT", core::VOK_DRAWEREVENT};
inline constexpr EventCode kFiscalEvent{"FISCALEVENT", core::VOK_FISCALEVENT};
inline constexpr EventCode kKbdEvent{"KBDEVENT", core::VOK_KBDEVENT};
inline constexpr EventCode kBarcodeEvent{"BARCODEEVENT", core::VOK_BARCODEEVENT};

// The texts of the server's own events.
inline constexpr std::string_view kEndAppServer = "END-APPSERVER";
inline constexpr std::string_view kKillSession = "KILL-SESSION";

}  // namespace vok::events
