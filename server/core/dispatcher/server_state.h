// The server state answered to clients (its values are lib/wire/server_states.h's).
//
// Thread: any (written by the main and core threads, read by the check thread).
#pragma once

#include <atomic>
#include <cstdint>

#include "lib/wire/server_states.h"

namespace vok::core {

std::atomic<int32_t>& serverState();

}  // namespace vok::core
