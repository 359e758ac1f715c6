// Builders of the phone top-up and chip-card commands. Both devices take every operation
// through InviaComando(short operation, string data, long number), all three by reference:
// the device answers through the same cells.
//
// Thread: core only for buildPhoneCharge (it reads the register); any for the others.
#pragma once

#include "server/exec/builders/build_context.h"
#include "server/exec/builders/field_values.h"
#include "server/exec/builders/prepared_call.h"

namespace vok::builders {

// PRINTPCINFO: operation 10, the empty string, 0.
BuildStatus buildTopUpInfo(const CommandLine&, BuildContext&, PreparedCall& out);
// PCABORT: operation 9, the empty string, 0.
BuildStatus buildTopUpAbort(const CommandLine&, BuildContext&, PreparedCall& out);
// PHONECHARGE: operation 3, the top-up data text, 0. The text is the printer's line-width
// code, the fields f2 to f5 each between separators, and the last four characters of the
// fiscal device's register 30 ("11111111" when it cannot be read).
BuildStatus buildPhoneCharge(const CommandLine& line, BuildContext& context, PreparedCall& out);
// GETCARDINFO: operation 1, the empty string, the value of f2.
BuildStatus buildCardInfo(const CommandLine& line, BuildContext&, PreparedCall& out);
// FORMATCARD: operation 4, f2, the value of f3.
BuildStatus buildFormatCard(const CommandLine& line, BuildContext&, PreparedCall& out);
// INITCARD: operation 5, f2, 0.
BuildStatus buildInitCard(const CommandLine& line, BuildContext&, PreparedCall& out);
// SETCARDAMOUNT: operation f2, the sign of f4 followed by the amount f3, 0. Refused when f4
// is longer than one character and neither ADD nor REMOVE.
BuildStatus buildCardAmount(const CommandLine& line, BuildContext&, PreparedCall& out);

}  // namespace vok::builders
