// The server state answered to clients: 33 while starting (and while the box connection is
// redone), 34 when every component works, 35 when a component is in error.
//
// Thread: any (written by the main and core threads, read by the check thread).
#pragma once

#include <atomic>
#include <cstdint>

namespace vok::core {

inline constexpr int32_t kStateStarting = 33;
inline constexpr int32_t kStateReady = 34;
inline constexpr int32_t kStateComponentError = 35;

std::atomic<int32_t>& serverState();

}  // namespace vok::core
