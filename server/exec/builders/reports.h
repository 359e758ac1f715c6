// Builders of the report, electronic journal and query commands. Most queries pass output
// arguments by reference, which the device fills.
//
// Thread: core only for buildKeyPosition and buildIntegrationId (they ask the context); any
// for the others.
#pragma once

#include "server/exec/builders/build_context.h"
#include "server/exec/builders/field_values.h"
#include "server/exec/builders/prepared_call.h"

namespace vok::builders {

// FZREPORT (2): optional text f2 (first report), f3 (last report).
BuildStatus buildFzReport(const CommandLine& line, BuildContext&, PreparedCall& out);
// DATEREPORT (3): date f2; date f3; flag f4.
BuildStatus buildDateReport(const CommandLine& line, BuildContext&, PreparedCall& out);
// TECNICALREPORT (1): the short 0.
BuildStatus buildTechnicalReport(const CommandLine&, BuildContext&, PreparedCall& out);
// EJPRINT, EJREAD (7): date f3; long f5; date f4 (f3's when f4 is empty or blank); long f6;
// long f2; long f7; long f8.
BuildStatus buildJournal(const CommandLine& line, BuildContext&, PreparedCall& out);
// EJGETNZ (2): date f2; output text.
BuildStatus buildJournalNz(const CommandLine& line, BuildContext&, PreparedCall& out);
// GETSPECINFOEJ (2): text f2; output text.
BuildStatus buildJournalInfo(const CommandLine& line, BuildContext&, PreparedCall& out);
// GETINFO (2): short, the value of f2 minus 10; output text.
BuildStatus buildGetInfo(const CommandLine& line, BuildContext&, PreparedCall& out);
// GETTOTVALUE (2): long f2; output text (a zeroed string of 256 bytes).
BuildStatus buildTotalizerValue(const CommandLine& line, BuildContext&, PreparedCall& out);
// GETMCRSTATUS: one output text prepared, none passed (the executor writes the status into it).
BuildStatus buildBadgeStatus(const CommandLine&, BuildContext&, PreparedCall& out);
// GETDATE (1): output date.
BuildStatus buildGetDate(const CommandLine&, BuildContext&, PreparedCall& out);
// GETKEYPOS (1): output short; GetKeyPosition on the piggy-back unit, else GetPosition.
BuildStatus buildKeyPosition(const CommandLine&, BuildContext& context, PreparedCall& out);
// READBADGE (3): three output texts, zeroed strings of 256 bytes.
BuildStatus buildReadBadge(const CommandLine&, BuildContext&, PreparedCall& out);
// GETKBDKEY (1): output text, a zeroed string of 16 bytes.
BuildStatus buildKeyPressed(const CommandLine&, BuildContext&, PreparedCall& out);
// SENDINTEGRATIONID (2): the integration identifier as text; output text.
BuildStatus buildIntegrationId(const CommandLine&, BuildContext& context, PreparedCall& out);

}  // namespace vok::builders
