// Builders of the presetting commands, which program the register: header and courtesy
// lines, till and cashier codes, refund and void texts, font, date, lucky messages, logos,
// totalizer descriptions, and the generic presetting tables of E_PRESET.
//
// Thread: any; these builders read only the line.
#pragma once

#include <string_view>

#include "server/exec/builders/build_context.h"
#include "server/exec/builders/field_values.h"
#include "server/exec/builders/prepared_call.h"

namespace vok::builders {

// PRESETTING (5), method by the first character of f2: short f3; text f4, the empty string
// when the value of f7 is above 0; short f5; short f6, 1 when its value is 0; output short
// starting at the value of f7.
BuildStatus buildPresetting(const CommandLine& line, BuildContext&, PreparedCall& out);
// SETLUCKYMSG (5): as PRESETTING one field earlier (f2 to f6).
BuildStatus buildLuckyMessage(const CommandLine& line, BuildContext&, PreparedCall& out);
// SETCODE (1), method by the first character of f2: text f3.
BuildStatus buildSetCode(const CommandLine& line, BuildContext&, PreparedCall& out);
// SETCOUPON, SETVOID (1): text f2, followed by ';' and f3 when f3 is not empty.
BuildStatus buildReceiptText(const CommandLine& line, BuildContext&, PreparedCall& out);
// SETDATE (1): the date and time of "f2 f3" read by the date text conversion.
BuildStatus buildSetDate(const CommandLine& line, BuildContext&, PreparedCall& out);
// SETTOTDES (3): text f2; long f3; text f4.
BuildStatus buildTotalizerDescription(const CommandLine& line, BuildContext&, PreparedCall& out);
// PRESETLOGO (27): short f2, f3, f4; eight groups (text, empty string when empty or a single
// blank; short, 0 when empty; short, 0 when empty) from f5 on.
BuildStatus buildPresetLogo(const CommandLine& line, BuildContext&, PreparedCall& out);
// E_PRESET: method and argument count by operation f2 (0 check, 1 read, 2 write) and table
// f3; refused for any other operation.
BuildStatus buildEPreset(const CommandLine& line, BuildContext&, PreparedCall& out);

// The methods the selector fields choose (also the executor's table defaults).
std::string_view presettingMethod(std::string_view selector);
std::string_view setCodeMethod(std::string_view selector);

}  // namespace vok::builders
