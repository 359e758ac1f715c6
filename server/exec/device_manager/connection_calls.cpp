/*
 * Makes the late-bound open and close calls of the controls and sets the badge reader's port,
 * writing the outcome to the log.
 */
#include "server/exec/device_manager/connection_calls.h"

#include "lib/settings/config.h"
#include "server/base/log/log.h"

namespace vok::devices {

using namespace vok::com;

dispatch::CallResult connectionCall(Dispatch& control, std::string_view member,
                                    Ref<Dispatch>* slot) {
  // Declared outside the if because args only points at it and it must live until the call is
  // made.
  Variant arg;
  std::span<Variant> args;
  if (slot) {
    arg = Variant::refDispatch(slot);
    args = std::span<Variant>(&arg, 1);
  }
  dispatch::CallResult r = dispatch::callMethod(control, member, args, dispatch::kControlLookup);
  // A missing member is not reported here; the caller sees it in the returned result.
  if (r.found) dispatch::reportCallError(r, dispatch::ReportStyle::Connection);
  return r;
}

void setBadgePort(Dispatch& badge) {
  const uint32_t port = config::badgeComm();
  const dispatch::CallResult r =
      dispatch::putProperty(badge, "CommPort", Variant::i2(static_cast<int16_t>(port)));
  log::WriteLogF(log::kLevelRequest,
                 r.ok() ? "Set Badge port open %d SUCCESSFUL" : "Set Badge port open %d FAILED",
                 static_cast<int>(port));
}

}  // namespace vok::devices
