/*
 * Turns the fields of a presetting line into the arguments, and for some commands the method name,
 * of one device call. The commands that program a text line share presetLine and differ in the
 * field it starts at; the selector commands share methodFor, each with its own table and fallback.
 * A builder that does not set out.method leaves the one already in the call. buildEPreset goes
 * furthest: operation and table together choose the method, the argument list is rebuilt to match,
 * and an unknown operation is refused.
 */
#include "server/exec/builders/presetting.h"

#include <array>
#include <span>
#include <string>

namespace vok::builders {

namespace {

struct SelectorMethod {
  char selector;
  std::string_view method;
};

// The method a selector field chooses: only its first character is looked at.
std::string_view methodFor(std::string_view selector, std::span<const SelectorMethod> methods,
                           std::string_view otherwise) {
  // Leaving here also protects the loop, because front() on an empty view is undefined. A selector
  // "2x" chooses the same method as "2".
  if (selector.empty()) return otherwise;
  for (const SelectorMethod& m : methods)
    if (selector.front() == m.selector) return m.method;
  return otherwise;
}

constexpr std::array<SelectorMethod, 4> kPresettingMethods{{
    {'1', "Intestazione"},
    {'2', "FraseCortesia"},
    {'3', "FrasiRAEE"},
    {'4', "IntestazioneFattura"},
}};

constexpr std::array<SelectorMethod, 3> kSetCodeMethods{{
    {'1', "CodiceCassa"},
    {'2', "CodiceCassiere"},
    {'3', "CodiceCameriere"},
}};

// The line arguments of PRESETTING and SETLUCKYMSG, read from the five fields that start at
// `first`: line number, text, two attributes, and the logo count that starts the output short.
// A logo replaces the text, so with a positive logo count the text goes as the empty string.
void presetLine(const CommandLine& line, uint16_t first, ArgList& args) {
  // The logo count serves twice: it decides whether the text is sent, and it starts the output
  // cell. For PRESETTING, `first` is 3, so this is f7; with "2" there, f4 is ignored and the cell
  // starts at 2.
  const std::string logos = line.field(first + 4);
  args.shortField(1, line.field(first));
  if (longOf(logos) > 0)
    args.string(2, {});
  else
    args.text(2, line.field(first + 1));
  args.shortField(3, line.field(first + 2));
  const int16_t attribute = shortOf(line.field(first + 3));
  // The typed 1 keeps both branches int16_t, so the conditional is not widened to int.
  args.shortValue(4, attribute == 0 ? int16_t{1} : attribute);
  args.outputShort(5, shortOf(logos));
}

// The E_PRESET tables, compared exactly; any other text is DESCRIPTOR.
enum PresetTable { kDescriptor, kDate, kFlag, kTot, kNumVal, kTableCount };

// The order must follow PresetTable, because the index of the match is cast to it. A table added
// to the enum without a name here would leave an empty name in the array, and an empty field would
// then match that table instead of DESCRIPTOR.
constexpr std::array<std::string_view, kTableCount> kPresetTableNames{"DESCRIPTOR", "DATE", "FLAG",
                                                                      "TOT", "NUMVAL"};

PresetTable presetTable(std::string_view name) {
  for (size_t t = 0; t < kPresetTableNames.size(); ++t)
    if (name == kPresetTableNames[t]) return static_cast<PresetTable>(t);
  return kDescriptor;
}

// The values are the operation numbers the client sends in f2 and also the rows of kPresetMethods,
// so the order is fixed.
enum PresetOperation { kCheck, kRead, kWrite, kOperationCount };

// Rows follow PresetOperation and columns PresetTable: operation 1 with table "TOT" is row 1,
// column 3, Preset_Read_Totalizzatori.
constexpr std::array<std::array<std::string_view, kTableCount>, kOperationCount> kPresetMethods{{
    {"Preset_Check_Descrittori", "Preset_Check_Data", "Preset_Check_Flags",
     "Preset_Check_Totalizzatori", "Preset_Check_ValoriNumerici"},
    {"Preset_Read_Descrittori", "Preset_Read_Data", "Preset_Read_Flags",
     "Preset_Read_Totalizzatori", "Preset_Read_ValoriNumerici"},
    {"Preset_Write_Descrittori", "Preset_Write_Data", "Preset_Write_Flags",
     "Preset_Write_Totalizzatori", "Preset_Write_ValoriNumerici"},
}};

// Three leading shorts and eight groups of three make the 3 + 8 * 3 = 27 arguments, taken from f2
// to f28.
constexpr size_t kPresetLogoGroups = 8;

}  // namespace

std::string_view presettingMethod(std::string_view selector) {
  return methodFor(selector, kPresettingMethods, "Intestazione");
}

std::string_view setCodeMethod(std::string_view selector) {
  return methodFor(selector, kSetCodeMethods, "FraseCortesia");
}

BuildStatus buildPresetting(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.method = presettingMethod(line.field(2));
  presetLine(line, 3, out.args);
  return BuildStatus::Ready;
}

BuildStatus buildLuckyMessage(const CommandLine& line, BuildContext&, PreparedCall& out) {
  presetLine(line, 2, out.args);
  return BuildStatus::Ready;
}

BuildStatus buildSetCode(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.method = setCodeMethod(line.field(2));
  out.args.text(1, line.field(3));
  return BuildStatus::Ready;
}

BuildStatus buildReceiptText(const CommandLine& line, BuildContext&, PreparedCall& out) {
  std::string text = line.field(2);
  const std::string more = line.field(3);
  // "A" and "B" give "A;B". The separator depends on f3 alone, so an empty f2 with "B" gives ";B".
  if (!more.empty()) text += ';' + more;
  out.args.text(1, text);
  return BuildStatus::Ready;
}

BuildStatus buildSetDate(const CommandLine& line, BuildContext&, PreparedCall& out) {
  // The blank goes in even when a field is empty, so the conversion then sees a leading or
  // trailing blank.
  const std::string text = line.field(2) + ' ' + line.field(3);
  // A text that is not a date passes as the date 0, which the clock refuses as a wrong value.
  out.args.date(1, com::dateFromText(text, com::DateKeep::DateAndTime).value_or(0));
  return BuildStatus::Ready;
}

BuildStatus buildTotalizerDescription(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.text(1, line.field(2));
  out.args.longField(2, line.field(3));
  out.args.text(3, line.field(4));
  return BuildStatus::Ready;
}

BuildStatus buildPresetLogo(const CommandLine& line, BuildContext&, PreparedCall& out) {
  for (uint16_t f = 2; f <= 4; ++f) out.args.shortField(f - 1u, line.field(f));
  for (size_t k = 0; k < kPresetLogoGroups; ++k) {
    // Fields run one ahead of positions: group 0 takes f5 to f7 into positions 4 to 6, group 7
    // takes f26 to f28 into positions 25 to 27.
    const uint16_t field = static_cast<uint16_t>(5 + 3 * k);
    const size_t position = 4 + 3 * k;
    const std::string text = line.field(field);
    // Exactly one blank stands for no text; two blanks are passed on as they are.
    out.args.string(position, text == " " ? std::string{} : text);
    out.args.shortValue(position + 1, shortOf(line.field(field + 1)));
    out.args.shortValue(position + 2, shortOf(line.field(field + 2)));
  }
  return BuildStatus::Ready;
}

BuildStatus buildEPreset(const CommandLine& line, BuildContext&, PreparedCall& out) {
  const int32_t operation = longOf(line.field(2));
  // This test must come before the method lookup, because the operation indexes the rows there.
  // Both 3 and -1 are refused with the call still untouched.
  if (operation < kCheck || operation > kWrite) return BuildStatus::Refused;
  const PresetTable table = presetTable(line.field(3));
  const bool twoAnswers = operation == kCheck && (table == kTot || table == kNumVal);
  const size_t count = twoAnswers ? 3 : 2;

  out.method = kPresetMethods[static_cast<size_t>(operation)][table];
  // The argument count depends on the line, so the list is rebuilt here and passedCount must
  // follow it. A check of "TOT" passes three arguments, the long and two output texts; a check of
  // "DATE" passes two.
  out.args = ArgList(count);
  out.passedCount = static_cast<uint32_t>(count);
  out.args.longField(1, line.field(4));
  // The second position changes its role: a write sends f5 in it, while a check or read gives the
  // device a cell to fill.
  if (operation == kWrite) {
    out.args.string(2, line.field(5));
    return BuildStatus::Ready;
  }
  out.args.outputText(2);
  if (twoAnswers) out.args.outputText(3);
  return BuildStatus::Ready;
}

}  // namespace vok::builders
