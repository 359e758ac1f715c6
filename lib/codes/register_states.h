// The register's status numbers: the two digits that start the fiscal printer's status text
// (GETFISSTATUS) and the number its GetStatus without argument or the application's
// App_GetStatus returns. Opening and closing work sessions, a job's admission and the simulated
// register decide on them; the register's code for a refused command is 1000 + the status
// (1040 to 1049).
//
// Thread: any (constants). Header-only.
#pragma once

#include <cstdint>

namespace vok::codes {

enum class RegisterStatus : int32_t {
  FiscalReport = 40,     // a fiscal report is open
  Ready = 41,            // nothing is open
  FiscalOpen = 42,       // a fiscal receipt is open
  NonFiscalOpen = 43,    // a non-fiscal receipt is open
  AwaitingPayment = 44,  // the receipt waits for its payment
  AwaitingClose = 45,    // the receipt waits to be closed
  Appendix = 46,         // a receipt appendix is open
  Section = 47,          // a section is open
  Document = 48,         // a document is open
  PeriodicReceipt = 49,  // a periodic receipt is open (FISPRINTABORT ends it)
};

constexpr int32_t statusNumber(RegisterStatus s) { return static_cast<int32_t>(s); }

}  // namespace vok::codes
