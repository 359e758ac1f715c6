// Builders of the one-argument shapes that commands of several families share.
//
// Thread: any; these builders read only the line.
#pragma once

#include "server/exec/builders/build_context.h"
#include "server/exec/builders/field_values.h"
#include "server/exec/builders/prepared_call.h"

namespace vok::builders {

// 1 text f2.
BuildStatus buildTextF2(const CommandLine& line, BuildContext&, PreparedCall& out);
// 1 flag f2.
BuildStatus buildFlagF2(const CommandLine& line, BuildContext&, PreparedCall& out);
// 1 short f2.
BuildStatus buildShortF2(const CommandLine& line, BuildContext&, PreparedCall& out);
// 1 short f2, 0 when the field is empty.
BuildStatus buildShortF2OrZero(const CommandLine& line, BuildContext&, PreparedCall& out);
// 1 long f2.
BuildStatus buildLongF2(const CommandLine& line, BuildContext&, PreparedCall& out);
// 1 output text starting empty.
BuildStatus buildOutputText(const CommandLine&, BuildContext&, PreparedCall& out);
// 1 output text starting as a zeroed string of 256 bytes.
BuildStatus buildOutputZeroedText(const CommandLine&, BuildContext&, PreparedCall& out);

}  // namespace vok::builders
