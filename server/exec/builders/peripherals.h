// Builders of the peripheral commands: displays, free printing with its character attributes,
// drawers, keyboard, paper cut, barcode printing and the slip printer. Several of them turn
// keywords of the line into the numeric codes, written as text, that the device expects.
//
// Thread: any; these builders read only the line.
#pragma once

#include <string_view>

#include "server/exec/builders/build_context.h"
#include "server/exec/builders/field_values.h"
#include "server/exec/builders/prepared_call.h"

namespace vok::builders {

// SHOWOPERATOR, SHOWCLIENT (2): text f3; short f2.
BuildStatus buildWriteText(const CommandLine& line, BuildContext&, PreparedCall& out);
// PRINT (1): text f2; the printer control's SubDevice, Bold, DoubleHeight, DoubleWidth and
// UnderLined set first from f4 and the style code f3.
BuildStatus buildPrint(const CommandLine& line, BuildContext&, PreparedCall& out);
// GETDRWSTATUS (2): short f2; output short; GetDrawerStatus when f3 is a non-zero number,
// else GetDRWStatus.
BuildStatus buildDrawerStatus(const CommandLine& line, BuildContext&, PreparedCall& out);
// SLIPPRINT (2): text f2; flag, false when f3 begins with '2'.
BuildStatus buildSlipPrint(const CommandLine& line, BuildContext&, PreparedCall& out);
// SETKBDBUZZER (4): short f2 to f5.
BuildStatus buildKeyboardBuzzer(const CommandLine& line, BuildContext&, PreparedCall& out);
// PRINTBARCODE (4): optional text f2, f3; station code of f4; f5 as a string.
BuildStatus buildPrintBarcode(const CommandLine& line, BuildContext&, PreparedCall& out);
// SLIPOPEN (2): codes of f2 (ENABLE) and f3 (INVOICE, RECEIPT).
BuildStatus buildSlipOpen(const CommandLine& line, BuildContext&, PreparedCall& out);
// SLIPCLOSE (1): code of f2 ("1").
BuildStatus buildSlipClose(const CommandLine& line, BuildContext&, PreparedCall& out);
// SLIPSETLINE (2): text f2; text f3, "0" when empty.
BuildStatus buildSlipSetLine(const CommandLine& line, BuildContext&, PreparedCall& out);
// SLIPSETITEM (2): text f2, f3.
BuildStatus buildSlipSetItem(const CommandLine& line, BuildContext&, PreparedCall& out);
// SLIPSETVATVALUES (21): code of f2 (DISCOUNT), missing when empty; optional text f3 to f22.
BuildStatus buildSlipVatValues(const CommandLine& line, BuildContext&, PreparedCall& out);
// SLIPDOCINFO (8): READ code of f2; f3, f4, f5; codes of f6 (ENABLE) and f7 (COMPACT); f8,
// f9; from the second argument on an empty field gives the empty string.
BuildStatus buildSlipDocInfo(const CommandLine& line, BuildContext&, PreparedCall& out);
// SLIPNUMDOCINFO (3): READ code of f2, INVOICE code of f3, each missing when empty; f4 as a
// string.
BuildStatus buildSlipNumDocInfo(const CommandLine& line, BuildContext&, PreparedCall& out);
// SLIPPRTTYPE (2): READ code of f2, missing when empty; f3 as a string.
BuildStatus buildSlipPrinterType(const CommandLine& line, BuildContext&, PreparedCall& out);

}  // namespace vok::builders
