// The host platform's gate: on an embedded edition of the system the server waits for the
// platform's access check before it starts, and may be refused.
//
// Thread: the main thread (at start-up).
#pragma once

#include <cstdint>
#include <functional>

namespace vok::startup {

struct AccessCheckTiming {
  uint32_t firstWaitMs = 20000;         // before the first reading of ACCESSCHECKSTAT
  uint32_t pollMs = 1500;               // between readings while it is "STARTED" or "PENDING"
  uint32_t maxPolls = 400;              // bound of the wait (10 minutes); then the check answers 0
  std::function<void(uint32_t)> sleep;  // default: clock::sleepMs
};

// 1 when the server may start, 0 when the platform refuses it. Reads ZefiraType, then (only on
// that platform) ACCESSCHECKSTAT and UserGroup of "Software\MORAVEL\Zefira".
int32_t hostAccessCheck(bool bootFlag, const AccessCheckTiming& timing = {});

// The gate of the main window's start-up: true when the server may go on. Only an embedded
// edition (ProductSuite "EmbeddedNT") waits for the access check.
bool hostPlatformAllows(bool bootFlag, const AccessCheckTiming& timing = {});

}  // namespace vok::startup
