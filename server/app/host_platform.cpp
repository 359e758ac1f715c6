/*
 * Decides whether the server may start, polling a status in the settings until it leaves its
 * waiting states.
 */
#include "server/app/host_platform.h"

#include "lib/settings/config.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace vok::startup {

int32_t hostAccessCheck(bool bootFlag, const AccessCheckTiming& timing) {
  // Any other platform type is allowed at once, without a wait.
  if (!text::equalsNoCase(config::zefiraType(), "ZEFIRA")) return 1;
  const auto sleep = timing.sleep ? timing.sleep : [](uint32_t ms) { clock::sleepMs(ms); };
  sleep(timing.firstWaitMs);
  std::string state = config::accessCheckStat();
  for (uint32_t polls = 0;
       text::equalsNoCase(state, "STARTED") || text::equalsNoCase(state, "PENDING"); ++polls) {
    // With the default timing this is reached after 20 s and 400 waits of 1.5 s, 620 s in all.
    if (polls >= timing.maxPolls) return 0;  // the check never ends: refused
    sleep(timing.pollMs);
    state = config::accessCheckStat();
  }
  int32_t answer = text::equalsNoCase(state, "SUCCESS") ? 1 : 0;
  const std::string group = config::userGroup();
  // The group can only withdraw a success: ADMINISTRATOR at boot, FREEUSERS at any start.
  if (group == "ADMINISTRATOR" && bootFlag) answer = 0;
  if (group == "FREEUSERS") answer = 0;
  return answer;
}

bool hostPlatformAllows(bool bootFlag, const AccessCheckTiming& timing) {
  if (!config::embeddedEdition()) return true;
  return hostAccessCheck(bootFlag, timing) != 0;
}

}  // namespace vok::startup
