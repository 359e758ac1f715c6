// The Controls settings that the time-out rule reads. Each read goes to the registry store, so a
// change made by the administrator applies to the next command.
#pragma once

#include <cstdint>

namespace vok::catalogue {

enum class Control { FiscalTimeout, VokTimeout, MaxDailyClose, MaxDailyTicket, DailyReportTimeout };

// The value as a 32-bit number: a text or binary value gives its first four bytes; an absent or
// unreadable value gives 0.
[[nodiscard]] uint32_t readControl(Control control);

}  // namespace vok::catalogue
