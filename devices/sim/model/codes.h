// The numbers the simulated register answers. Command methods return 0 on success, the
// negative line errors, 7 or 8 for a printer or application condition, or the register's own
// error number (the server maps n below 1000 to 1000 + n, the application's to 3000 + n).
#pragma once

#include "lib/codes/register_states.h"
#include "lib/codes/result_codes.h"

namespace vok::sim {

namespace rc {
// The values every device control shares with the server's mapping rules.
using codes::device::kApplicationCondition;
using codes::device::kBadParameters;
using codes::device::kBusy;
using codes::device::kIntegrationRequired;
using codes::device::kNoAnswer;
using codes::device::kPrinterCondition;
using codes::device::kReceiveFailure;
using codes::device::kSendFailure;
inline constexpr int kOk = 0;
inline constexpr int kNotHandled = 2;
inline constexpr int kBadValues = 3;
inline constexpr int kWrongState = 5;
inline constexpr int kFiscalMemoryFull = 30;
inline constexpr int kOverflow = 32;
inline constexpr int kBadDiscount = 33;
inline constexpr int kNegativeTotal = 35;
inline constexpr int kDateBeforeFiscalisation = 38;
inline constexpr int kDateAfterToday = 39;
inline constexpr int kJournalFull = 101;
inline constexpr int kBarcodeTooLong = 140;
}  // namespace rc

// The application's refusals (reported through App_GetStatus after a return value of 8).
namespace app {
inline constexpr int kNone = 0;
inline constexpr int kLimitExceeded = 1;
inline constexpr int kWrongSequence = 3;
inline constexpr int kReceiptOpen = 4;
inline constexpr int kNotHandled = 5;
inline constexpr int kQuantityZero = 6;
inline constexpr int kQuantityLimit = 7;
inline constexpr int kNotAllowed = 8;
inline constexpr int kNoAmount = 10;
inline constexpr int kNoSuchElement = 11;
inline constexpr int kAmountZero = 15;
inline constexpr int kNegativeTicket = 17;
inline constexpr int kDiscountOverAmount = 19;
inline constexpr int kDrawerMustBeClosed = 28;
inline constexpr int kBadFiscalCode = 29;
inline constexpr int kNoDepartment = 31;
inline constexpr int kChangeLimit = 33;
inline constexpr int kSlipNotConfigured = 34;
inline constexpr int kBadOperatorPassword = 39;
inline constexpr int kMultipleTicketLimit = 61;
}  // namespace app

// The printer's conditions (the number that starts the printer's status text).
namespace printer {
inline constexpr int kReady = 0;
inline constexpr int kCoverOpen = 6;
inline constexpr int kPaperEnd = 11;
inline constexpr int kJournalEnd = 13;
// Busy printing a receipt whose close was answered before it was printed (StampaDifferita).
inline constexpr int kPrinting = 996;
}  // namespace printer

// The receipt states: the number that starts the fiscal printer's status text.
using Status = codes::RegisterStatus;

const char* statusText(Status s);

}  // namespace vok::sim
