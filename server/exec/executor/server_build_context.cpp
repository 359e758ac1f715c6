/*
 * Answers the builders' questions from the register properties, the fiscal printer, the settings
 * and the integration identifier. An unavailable text becomes an empty string, but a register that
 * cannot be read gives nullopt, which keeps failure distinct from an empty register.
 */
#include "server/exec/executor/server_build_context.h"

#include <array>

#include "lib/codes/control_slots.h"
#include "lib/settings/config.h"
#include "server/exec/device_manager/integration_id.h"
#include "server/exec/dispatch_call/dispatch_call.h"

namespace vok::exec {

std::string ServerBuildContext::formatEcrItem(int item, std::string_view format) {
  return properties_ ? properties_->FormatEcrItem(item, format) : std::string{};
}

std::optional<std::string> ServerBuildContext::readFiscalRegister(int16_t n) {
  com::Dispatch* fiscal = controls_.control(codes::Slot::FiscalPrinter);
  if (!fiscal) return std::nullopt;
  int16_t number = n;
  // The call writes its output through a reference to this local, so it must outlive the call and
  // is read only after success.
  com::Bstr text;
  // GetRegister(short n, output text): element 0 is the last parameter.
  std::array<com::Variant, 2> args{com::Variant::refBstr(&text), com::Variant::i2(number)};
  const dispatch::CallResult r =
      dispatch::callMethod(*fiscal, "GetRegister", args, dispatch::kControlLookup);
  if (!r.ok()) return std::nullopt;
  return std::string(text.cText());
}

bool ServerBuildContext::keyPositionOnPiggyBack() {
  return config::useCtrl(codes::slotNumber(codes::Slot::Piggy));
}

std::string ServerBuildContext::integrationIdentifier() {
  return devices::integrationIdentifier().value_or(std::string{});
}

}  // namespace vok::exec
