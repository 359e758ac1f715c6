// Work sessions, core side: the register's status before a job (closing or cancelling a
// receipt left open), the application control's status in management mode, and the reopening
// of the fiscal state. What the core window answers to VOK_TH_CHECKFISSTATUS and
// VOK_TH_OPENFISCONTROL.
//
// Thread: core only (the thread that created the device controls).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/automation.h"
#include "server/exec/device_manager/device_manager.h"

namespace vok::exec {

// The fiscal printer's status before a job: 2008 without fiscal printer or printer control;
// 2000 when the call fails; -1 and 1: 1001; 40, 44: 2007; 41, 48: 0; 42, 46: the receipt is
// cancelled and closed (the closing's result); 43: the non-fiscal receipt is closed; 45: the
// fiscal receipt is closed; any other value by the 1000 rule.
[[nodiscard]] int32_t CheckFiscalStatus(com::Dispatch* fiscalPrinter, com::Dispatch* printer,
                                        com::Dispatch* box);

// The application control's status (management mode): 2008 without the control; 2000 when the
// call fails; a non-zero return value by the 3000 rule; otherwise the status number at the
// start of the first text: 41 ready (0), 40 and 42 to 46 open work (2007), any other 0.
[[nodiscard]] int32_t CheckApplicationStatus(com::Dispatch* application);

// Fisc_Apertura: 2008 without fiscal printer or box; 2000 when the call fails; otherwise the
// return value as a close-receipt call maps it.
[[nodiscard]] int32_t ReopenFiscalState(com::Dispatch* fiscalPrinter, com::Dispatch* printer,
                                        com::Dispatch* box);

// Calls method (no argument; SlipPrinter_Chiusura: one empty text by reference) on control and
// maps its return value: 0: 0; -1, 1: 1001 (the previous code while repeating); 7: the printer
// control's status, 8: the control's own status, other values themselves, each by the 1000
// rule. A retryable code repeats the call while the repetitions do not exceed NumRetryCmd.
// 2000 when the call fails.
[[nodiscard]] int32_t CloseReceiptCall(com::Dispatch* box, com::Dispatch& control,
                                       com::Dispatch* printer, std::string_view method);

// The two messages' work with the controls of the manager: the session status in the working
// mode (1: application, otherwise fiscal printer), and the reopening (nothing, 0, in mode 1).
[[nodiscard]] int32_t SessionStatusForMessage(const devices::ControlLookup& controls,
                                              int32_t workingMode);
[[nodiscard]] int32_t ReopenFiscalForMessage(const devices::ControlLookup& controls,
                                             int32_t workingMode);

}  // namespace vok::exec
