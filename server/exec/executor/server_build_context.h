// The builders' view of the server: the register properties, the fiscal printer control, the
// key switch setting and the integration identifier, bound to the server's objects.
//
// Thread: core only.
#pragma once

#include "server/exec/builders/build_context.h"
#include "server/exec/device_manager/device_manager.h"
#include "server/exec/ecr_properties/ecr_properties.h"

namespace vok::exec {

class ServerBuildContext final : public builders::BuildContext {
 public:
  // properties may be null (then no item is formatted).
  ServerBuildContext(const devices::ControlLookup& controls, const ecr::EcrProperties* properties)
      : controls_(controls), properties_(properties) {}

  std::string formatEcrItem(int item, std::string_view format) override;
  std::optional<std::string> readFiscalRegister(int16_t n) override;
  bool keyPositionOnPiggyBack() override;
  std::string integrationIdentifier() override;

 private:
  const devices::ControlLookup& controls_;
  const ecr::EcrProperties* properties_;
};

}  // namespace vok::exec
