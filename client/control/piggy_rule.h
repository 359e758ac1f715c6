// The piggy-back rule: which command lines the server runs on its piggy-back control and
// answers only with their end notice, so SendCommand waits for that notice itself. Decided by
// the command's index in the command list: SHOWCLIENT when field 4 is a non-zero number,
// OPENDRAWER and GETDRWSTATUS when field 3 is, GETKEYPOS when UseCTRL9 is "YES" or missing,
// GETPIGSTATUS always.
//
// Thread: any.
#pragma once

#include <string_view>

#include "lib/catalogue/vokgen.h"

namespace vok::client {

bool isPiggyBackCommand(const CommandEntry* list, std::string_view line);

}  // namespace vok::client
