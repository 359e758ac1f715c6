#include "lib/catalogue/controls_settings.h"

#include <iterator>
#include <string_view>

#include "platform/registry.h"

namespace vok::catalogue {

namespace {

constexpr std::string_view kControlsKey = "Software\\Moravel Quadrix\\VOK Manager\\Controls";

constexpr std::string_view kValueNames[] = {
    "FiscalTimeout", "VokTimeout", "MaxDailyClose", "MaxDailyTicket", "DailyReportTimeout",
};
static_assert(std::size(kValueNames) == static_cast<size_t>(Control::DailyReportTimeout) + 1);

}  // namespace

uint32_t readControl(Control control) {
  uint32_t number = 0;
  if (!vok::reg::readNumber(kControlsKey, kValueNames[static_cast<size_t>(control)], number,
                            vok::reg::NumberKinds::AnyFirstFourBytes)) {
    return 0;
  }
  return number;
}

}  // namespace vok::catalogue
