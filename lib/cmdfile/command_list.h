// The command list lent by the library's user for the life of the process (or until it is
// forgotten). The records stay the caller's; only their address and count are kept.
#pragma once

#include <cstdint>
#include <string_view>

#include "lib/cmdfile/vokcmd.h"

namespace vok::cmdfile {

// Thread: any.
[[nodiscard]] bool lendCommandList(const CommandEntry* list, int32_t count);
void forgetCommandList();

// The first record whose name equals name with ASCII letters folded; nullptr when there is none
// or no list is lent.
[[nodiscard]] const CommandEntry* findCommand(std::string_view name);
// True when a list is lent and name equals the name of its record 0 (CONFIG), letters folded.
[[nodiscard]] bool isConfigCommand(std::string_view name);

}  // namespace vok::cmdfile
