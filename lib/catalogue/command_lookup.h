// Finding a command by name in a command list.
#pragma once

#include <cstdint>
#include <string_view>

#include "lib/catalogue/vokgen.h"

namespace vok::catalogue {

// Index of the first of the list's 154 records whose name equals name as a whole, ASCII letters
// folded; -1 when none does, when the name is longer than 35 characters or the list is null.
[[nodiscard]] int32_t findCommand(const CommandEntry* list, std::string_view name);

}  // namespace vok::catalogue
