// The register's working mode (0 fiscal, 1 management, 2 mixed), read from the application
// control's numeric presettings (entry 362), and the log lines that report it.
//
// Thread: core only.
#pragma once

#include <cstdint>

#include "platform/automation.h"

namespace vok::devices {

// Preset_Read_ValoriNumerici(362, string by reference): the number that starts the string when
// the call succeeds and does not answer -1; 0 when the control is missing or the read fails.
int32_t ReadWorkingMode(com::Dispatch* application);

// The three lines of the connection log: a rule, "Modalità di lavoro ECR: ..." and a rule.
void logWorkingMode(int32_t mode);

}  // namespace vok::devices
