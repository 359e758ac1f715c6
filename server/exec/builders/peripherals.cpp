/*
 * Builds the arguments for text output, drawer, buzzer, barcode and slip commands. Keyword fields
 * pass through codeOf, which gives a device code but leaves an empty field empty, so the argument
 * form chosen for it decides how it is sent. PRINT also lists properties and the drawer query also
 * picks its method; the rest only fill positions in a vector sized beforehand.
 */
#include "server/exec/builders/peripherals.h"

#include <array>
#include <string>

namespace vok::builders {

namespace {

// PRINT's style code: the sum of these bits, 1 to 15; any other value is plain text.
constexpr int32_t kUnderlined = 1;
constexpr int32_t kBold = 2;
constexpr int32_t kDoubleWidth = 4;
constexpr int32_t kDoubleHeight = 8;
constexpr int32_t kLargestStyle = 15;

// PRINT's printer station: 1, 2 or 3; any other value is 3.
int16_t subDevice(std::string_view field) {
  // The range is checked on the full 32-bit value before narrowing, so 65537 gives 3 and not 1.
  const int32_t station = longOf(field);
  return station >= 1 && station <= 3 ? static_cast<int16_t>(station) : int16_t{3};
}

// "1" for READ, "2" for anything else: the read-or-write code of the slip commands.
std::string_view readCode(std::string_view field) { return codeOf(field, {{"READ", "1"}}, "2"); }

}  // namespace

BuildStatus buildWriteText(const CommandLine& line, BuildContext&, PreparedCall& out) {
  // The method takes the text first, so the line's fields 2 and 3 swap places.
  out.args.text(1, line.field(3));
  out.args.shortField(2, line.field(2));
  return BuildStatus::Ready;
}

BuildStatus buildPrint(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.text(1, line.field(2));
  const int32_t code = longOf(line.field(3));
  // Style 5 is 1 + 4, underlined and double width; 16 or -1 falls outside the range and turns
  // every attribute off.
  const int32_t style = code >= 1 && code <= kLargestStyle ? code : 0;
  const std::array<PropertyPut, 5> properties{{
      {"SubDevice", com::Variant::i2(subDevice(line.field(4)))},
      {"Bold", com::Variant::boolean((style & kBold) != 0)},
      {"DoubleHeight", com::Variant::boolean((style & kDoubleHeight) != 0)},
      {"DoubleWidth", com::Variant::boolean((style & kDoubleWidth) != 0)},
      {"UnderLined", com::Variant::boolean((style & kUnderlined) != 0)},
  }};
  out.propertiesFirst.assign(properties.begin(), properties.end());
  return BuildStatus::Ready;
}

BuildStatus buildDrawerStatus(const CommandLine& line, BuildContext&, PreparedCall& out) {
  // A field 3 that is empty, 0 or not a number selects GetDRWStatus; both methods get the same two
  // arguments.
  out.method = isNonZeroNumber(line.field(3)) ? "GetDrawerStatus" : "GetDRWStatus";
  out.args.shortField(1, line.field(2));
  out.args.outputShort(2);
  return BuildStatus::Ready;
}

BuildStatus buildSlipPrint(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.text(1, line.field(2));
  const std::string mode = line.field(3);
  // Only the first character counts: 2 and 20 give false, while 1 and an empty field give true.
  // The empty test comes first because front needs at least one character.
  out.args.flag(2, mode.empty() || mode.front() != '2');
  return BuildStatus::Ready;
}

BuildStatus buildKeyboardBuzzer(const CommandLine& line, BuildContext&, PreparedCall& out) {
  for (uint16_t f = 2; f <= 5; ++f) out.args.shortField(f - 1u, line.field(f));
  return BuildStatus::Ready;
}

BuildStatus buildPrintBarcode(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.optionalText(1, line.field(2));
  out.args.optionalText(2, line.field(3));
  // The words must match exactly, so paper in lower case gives 3; an empty field stays empty.
  out.args.optionalText(3, codeOf(line.field(4), {{"PAPER", "1"}, {"JURNAL", "2"}}, "3"));
  out.args.string(4, line.field(5));
  return BuildStatus::Ready;
}

BuildStatus buildSlipOpen(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.text(1, codeOf(line.field(2), {{"ENABLE", "1"}}, "2"));
  out.args.text(2, codeOf(line.field(3), {{"INVOICE", "1"}, {"RECEIPT", "2"}}, "7"));
  return BuildStatus::Ready;
}

BuildStatus buildSlipClose(const CommandLine& line, BuildContext&, PreparedCall& out) {
  // Compared as text, not as a number, so 01 gives 2.
  out.args.text(1, codeOf(line.field(2), {{"1", "1"}}, "2"));
  return BuildStatus::Ready;
}

BuildStatus buildSlipSetLine(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.text(1, line.field(2));
  const std::string lines = line.field(3);
  // Only a truly empty field becomes 0; a field holding a space passes unchanged.
  out.args.text(2, lines.empty() ? std::string("0") : lines);
  return BuildStatus::Ready;
}

BuildStatus buildSlipSetItem(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.text(1, line.field(2));
  out.args.text(2, line.field(3));
  return BuildStatus::Ready;
}

BuildStatus buildSlipVatValues(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.optionalText(1, codeOf(line.field(2), {{"DISCOUNT", "1"}}, "2"));
  // Fields 3 to 22 fill positions 2 to 21, so the vector needs 21 elements.
  for (uint16_t f = 3; f <= 22; ++f) out.args.optionalText(f - 1u, line.field(f));
  return BuildStatus::Ready;
}

BuildStatus buildSlipDocInfo(const CommandLine& line, BuildContext&, PreparedCall& out) {
  // readCode leaves an empty field empty instead of turning it into 2.
  out.args.optionalText(1, readCode(line.field(2)));
  for (uint16_t f = 3; f <= 5; ++f) out.args.string(f - 1u, line.field(f));
  // The slip printer's enable code here is the reverse of SLIPOPEN's.
  out.args.string(5, codeOf(line.field(6), {{"ENABLE", "2"}}, "1"));
  out.args.string(6, codeOf(line.field(7), {{"COMPACT", "1"}}, "2"));
  out.args.string(7, line.field(8));
  out.args.string(8, line.field(9));
  return BuildStatus::Ready;
}

BuildStatus buildSlipNumDocInfo(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.optionalText(1, readCode(line.field(2)));
  // RECEIPT gives 2 here as in SLIPOPEN, but so does any other word, which SLIPOPEN sends as 7.
  out.args.optionalText(2, codeOf(line.field(3), {{"INVOICE", "1"}}, "2"));
  out.args.string(3, line.field(4));
  return BuildStatus::Ready;
}

BuildStatus buildSlipPrinterType(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.optionalText(1, readCode(line.field(2)));
  out.args.string(2, line.field(3));
  return BuildStatus::Ready;
}

}  // namespace vok::builders
