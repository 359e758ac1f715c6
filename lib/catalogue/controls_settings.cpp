/*
 * Maps a Control to the name of its registry value and reads that value under the Controls key on
 * each call, keeping no copy.
 */
#include "lib/catalogue/controls_settings.h"

#include <iterator>
#include <string_view>

#include "lib/settings/keys.h"
#include "platform/registry.h"

namespace vok::catalogue {

namespace {

namespace name = vok::config::name;

// Indexed by Control, so the order must follow the enumerators; the assert below compares the
// count, not the order.
constexpr std::string_view kValueNames[] = {
    name::kFiscalTimeout,  name::kVokTimeout,         name::kMaxDailyClose,
    name::kMaxDailyTicket, name::kDailyReportTimeout,
};
static_assert(std::size(kValueNames) == static_cast<size_t>(Control::DailyReportTimeout) + 1);

}  // namespace

uint32_t readControl(Control control) {
  uint32_t number = 0;
  if (!vok::reg::readNumber(vok::config::key::kControls, kValueNames[static_cast<size_t>(control)],
                            number, vok::reg::NumberKinds::AnyFirstFourBytes)) {
    return 0;
  }
  return number;
}

}  // namespace vok::catalogue
