// The status the executor asks of a control after a return value of 7 (the printer control)
// or 8 (the application control): the number at the start of the status text.
//
// Thread: core only.
#pragma once

#include <cstdint>

#include "platform/automation.h"

namespace vok::exec {

// GetStatus(string by reference): 1 when it returns -1, otherwise the number at the start of
// the text. 2008 for a missing control; 2000 when the call itself fails (logged), so that a
// status nobody could read never passes for success.
int32_t printerStatus(com::Dispatch* printer);
// App_GetStatus(three strings by reference): 1 when it returns -1, otherwise the number at
// the start of the second string. 2008 and 2000 as above.
int32_t applicationStatus(com::Dispatch* application);

}  // namespace vok::exec
