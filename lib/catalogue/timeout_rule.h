// The execution time-out of a command line, in milliseconds.
#pragma once

#include <cstdint>
#include <string_view>

#include "lib/catalogue/vokgen.h"

namespace vok::catalogue {

// The command is found in list by the name before the first ';'; its type comes from the
// catalogue's own table at that index. Settings are read afresh on every call. A name that is
// not in the list, and a report line lacking the fields its rule reads, get FiscalTimeout.
[[nodiscard]] uint32_t commandTimeOut(const CommandEntry* list, std::string_view line);

}  // namespace vok::catalogue
