/*
 * Prepares the calls that print reports, read the journal or query the device. Reports pass values
 * from the line, while queries mostly reserve output cells in out.args, which must stay unreleased
 * until the answer has been read. No builder here refuses: a field that makes no date still goes
 * to the device, as date 0. The key position and the integration identifier depend on the context
 * instead of the line.
 */
#include "server/exec/builders/reports.h"

#include <string>

namespace vok::builders {

namespace {

// A date field that makes no date passes as the date 0, which the device refuses as a wrong
// value.
com::Date dateOrZero(std::string_view field) { return dateOfField(field).value_or(0); }

// The journal's numbers: 0 when the field is empty or blank, as atol reads them anyway.
void journalNumber(ArgList& args, size_t position, std::string_view field) {
  args.longValue(position, isEmptyOrBlank(field) ? 0 : longOf(field));
}

// GETINFO asks for register f2 - 10: the values below 10 are the register properties'.
constexpr int kFirstRegisterItem = 10;

}  // namespace

BuildStatus buildFzReport(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.optionalText(1, line.field(2));
  out.args.optionalText(2, line.field(3));
  return BuildStatus::Ready;
}

BuildStatus buildDateReport(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.date(1, dateOrZero(line.field(2)));
  out.args.date(2, dateOrZero(line.field(3)));
  out.args.flagField(3, line.field(4));
  return BuildStatus::Ready;
}

BuildStatus buildTechnicalReport(const CommandLine&, BuildContext&, PreparedCall& out) {
  out.args.shortValue(1, 0);
  return BuildStatus::Ready;
}

BuildStatus buildJournal(const CommandLine& line, BuildContext&, PreparedCall& out) {
  const std::string from = line.field(3);
  const std::string to = line.field(4);
  out.args.date(1, dateOrZero(from));
  journalNumber(out.args, 2, line.field(5));
  // The end date falls back to f3 only when f4 has no text, which makes a one-day range. An f4
  // with text that is not a date does not fall back; it passes as date 0.
  out.args.date(3, dateOrZero(isEmptyOrBlank(to) ? from : to));
  journalNumber(out.args, 4, line.field(6));
  // The call order is not the field order: f2 comes fifth, after the two pairs of date and number.
  journalNumber(out.args, 5, line.field(2));
  journalNumber(out.args, 6, line.field(7));
  journalNumber(out.args, 7, line.field(8));
  return BuildStatus::Ready;
}

BuildStatus buildJournalNz(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.date(1, dateOrZero(line.field(2)));
  out.args.outputText(2);
  return BuildStatus::Ready;
}

BuildStatus buildJournalInfo(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.text(1, line.field(2));
  out.args.outputText(2);
  return BuildStatus::Ready;
}

BuildStatus buildGetInfo(const CommandLine& line, BuildContext&, PreparedCall& out) {
  // A field "25" asks for item 15. The subtraction is done in int and cast back to the short the
  // device takes; a value below 10 would give a negative item.
  out.args.shortValue(1, static_cast<int16_t>(shortOf(line.field(2)) - kFirstRegisterItem));
  out.args.outputText(2);
  return BuildStatus::Ready;
}

BuildStatus buildTotalizerValue(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.longField(1, line.field(2));
  out.args.outputZeroedText(2, kZeroedText);
  return BuildStatus::Ready;
}

BuildStatus buildBadgeStatus(const CommandLine&, BuildContext&, PreparedCall& out) {
  // The cell is only a place for the executor to write to. passedCount is left alone, and
  // passedArgs() goes by that count and not by the size of the list, so the cell is not handed to
  // the device.
  out.args = ArgList(1);
  out.args.outputText(1);
  return BuildStatus::Ready;
}

BuildStatus buildGetDate(const CommandLine&, BuildContext&, PreparedCall& out) {
  out.args.outputDate(1);
  return BuildStatus::Ready;
}

BuildStatus buildKeyPosition(const CommandLine&, BuildContext& context, PreparedCall& out) {
  // Both methods take the same single output short, so only the name depends on where the key
  // sits.
  out.method = context.keyPositionOnPiggyBack() ? "GetKeyPosition" : "GetPosition";
  out.args.outputShort(1);
  return BuildStatus::Ready;
}

BuildStatus buildReadBadge(const CommandLine&, BuildContext&, PreparedCall& out) {
  // Positions count from 1, so the loop gives each of the three arguments its own zeroed cell.
  for (size_t p = 1; p <= 3; ++p) out.args.outputZeroedText(p, kZeroedText);
  return BuildStatus::Ready;
}

BuildStatus buildKeyPressed(const CommandLine&, BuildContext&, PreparedCall& out) {
  out.args.outputZeroedText(1, kKeyPressedText);
  return BuildStatus::Ready;
}

BuildStatus buildIntegrationId(const CommandLine&, BuildContext& context, PreparedCall& out) {
  // The identifier comes from the context, so nothing in the line can change what is sent.
  out.args.string(1, context.integrationIdentifier());
  out.args.outputText(2);
  return BuildStatus::Ready;
}

}  // namespace vok::builders
