// The server states the state query answers (VOK_GETSTATE, the datagram CHECKSTATUS): 33 while
// the server starts (and while the box connection is redone), 34 when every component works,
// 35 when a component is in error. The server keeps the current one in the dispatcher module
// (server/core/dispatcher/server_state.h).
//
// Thread: any (constants). Header-only.
#pragma once

#include <cstdint>

namespace vok::core {

inline constexpr int32_t kStateStarting = 33;  // '!'
inline constexpr int32_t kStateReady = 34;
inline constexpr int32_t kStateComponentError = 35;  // '#': the register or a control not connected

}  // namespace vok::core
