/*
 * Lays the fields of a receipt line out in the order the device's methods expect, which is not
 * always the order of the line. The builders neither refuse a line nor set the method, so commands
 * with the same layout can share one. Most end with a run of fields handed to linePairs, each of
 * which takes two call positions. Small helpers settle what an empty or blank field becomes where
 * the device still needs a value.
 */
#include "server/exec/builders/receipt.h"

#include <string>

namespace vok::builders {

namespace {

// Line pairs for the fields first..last, starting at call position `position`.
void linePairs(const CommandLine& line, ArgList& args, size_t position, uint16_t first,
               uint16_t last) {
  // The position moves by two for each field: in a sale f5 to f8 start at positions 4, 6, 8 and 10
  // and so fill 4 to 11.
  for (uint16_t f = first; f <= last; ++f, position += 2) args.linePair(position, line.field(f));
}

// A field that the device wants as a string even when the client left it out.
std::string emptyWhenBlank(std::string field) { return isBlank(field) ? std::string{} : field; }

// Only an empty field becomes "0"; a blank one is kept, unlike in emptyWhenBlank.
std::string orZero(std::string field) { return field.empty() ? std::string("0") : field; }

}  // namespace

BuildStatus buildSale(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.text(1, line.field(2));
  out.args.text(2, line.field(3));
  out.args.text(3, orZero(line.field(4)));
  linePairs(line, out.args, 4, 5, 8);
  return BuildStatus::Ready;
}

BuildStatus buildSaleSpec(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.text(1, line.field(2));
  out.args.text(2, line.field(3));
  // f5 goes ahead of f4 here, and the zero default belongs to f5. The extra text moves the pairs
  // one position on from buildSale, to 5 to 12.
  out.args.text(3, orZero(line.field(5)));
  out.args.text(4, line.field(4));
  linePairs(line, out.args, 5, 6, 9);
  return BuildStatus::Ready;
}

BuildStatus buildPayment(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.string(1, emptyWhenBlank(line.field(2)));
  out.args.string(2, emptyWhenBlank(line.field(3)));
  linePairs(line, out.args, 3, 4, 7);
  return BuildStatus::Ready;
}

BuildStatus buildNoPayment(const CommandLine& line, BuildContext&, PreparedCall& out) {
  // The first two fields change places compared with buildPayment, and only f3 has its blanks
  // dropped; f2 goes through the plain text conversion.
  out.args.string(1, emptyWhenBlank(line.field(3)));
  out.args.text(2, line.field(2));
  linePairs(line, out.args, 3, 4, 7);
  return BuildStatus::Ready;
}

BuildStatus buildSectionRetGoods(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.text(1, line.field(2));
  out.args.text(2, line.field(3));
  // An empty f4 is not replaced by "0" here, unlike in buildSale.
  out.args.text(3, line.field(4));
  linePairs(line, out.args, 4, 5, 8);
  return BuildStatus::Ready;
}

BuildStatus buildDiscount(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.optionalText(1, line.field(2));
  out.args.optionalText(2, line.field(3));
  return BuildStatus::Ready;
}

BuildStatus buildSectionOpen(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.shortField(1, line.field(2));
  out.args.shortField(2, line.field(3));
  out.args.text(3, line.field(4));
  return BuildStatus::Ready;
}

BuildStatus buildAppendixOpen(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.flagField(1, line.field(2));
  out.args.text(2, line.field(3));
  out.args.shortField(3, line.field(4));
  return BuildStatus::Ready;
}

BuildStatus buildPromotion(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.text(1, line.field(2));
  out.args.text(2, line.field(3));
  return BuildStatus::Ready;
}

BuildStatus buildPromotionA(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.string(1, line.field(2));
  out.args.optionalText(2, codeOf(line.field(3), {{"PROMOZIONE_A", "1"}}, "2"));
  out.args.string(3, line.field(4));
  // Field and position differ by one: f5 goes to position 4 and f8 to position 7.
  for (uint16_t f = 5; f <= 8; ++f) out.args.optionalText(f - 1, line.field(f));
  return BuildStatus::Ready;
}

}  // namespace vok::builders
