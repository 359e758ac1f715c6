/*
 * Turns the fields of E_ command lines into the arguments of one device call. Each builder writes
 * by position into a vector that is already sized, so the positions it fills must agree with the
 * argument count in the command table. Field 1 is the command name, so field n lands at position n
 * - 1 throughout. The builders hold no state and return Ready whatever the fields hold.
 */
#include "server/exec/builders/e_commands.h"

#include <string>

namespace vok::builders {

namespace {

// Text arguments from the fields first..last, starting at call position 1.
void texts(const CommandLine& line, ArgList& args, uint16_t first, uint16_t last) {
  // With first 2 and last 14, field 2 goes to position 1 and field 14 to position 13. The counter
  // is 16 bits wide, so last must stay below 65535 or the loop would not end.
  for (uint16_t f = first; f <= last; ++f) args.text(f - first + 1u, line.field(f));
}

// The shared shape of discounts and payments: short f2; short f3; text f4; text f5.
void twoShortsTwoTexts(const CommandLine& line, ArgList& args) {
  args.shortField(1, line.field(2));
  args.shortField(2, line.field(3));
  args.text(3, line.field(4));
  args.text(4, line.field(5));
}

// An increase is a discount of kind 3 or 4 for the device.
int16_t increaseKind(int16_t kind) {
  if (kind == 1) return 3;
  if (kind == 2) return 4;
  return kind;
}

// A field 10 of E_TICKETOPEN_A shorter than this passes as the empty string.
constexpr size_t kTicketField10MinLength = 14;

}  // namespace

BuildStatus buildETicketOpen(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.shortField(1, line.field(2));
  out.args.text(2, line.field(3));
  out.args.text(3, line.field(4));
  return BuildStatus::Ready;
}

BuildStatus buildESale(const CommandLine& line, BuildContext&, PreparedCall& out) {
  texts(line, out.args, 2, 14);
  return BuildStatus::Ready;
}

BuildStatus buildEDiscount(const CommandLine& line, BuildContext&, PreparedCall& out) {
  twoShortsTwoTexts(line, out.args);
  return BuildStatus::Ready;
}

BuildStatus buildEIncrease(const CommandLine& line, BuildContext&, PreparedCall& out) {
  twoShortsTwoTexts(line, out.args);
  const std::string kind = line.field(2);
  // Runs after the shared shape because it overwrites position 1: a field 2 of 2 is sent as 4, and
  // 5 stays 5. An empty field keeps what shortField wrote there, since shortOf would turn it into
  // a plain 0.
  if (!kind.empty()) out.args.shortValue(1, increaseKind(shortOf(kind)));
  return BuildStatus::Ready;
}

BuildStatus buildEPayment(const CommandLine& line, BuildContext&, PreparedCall& out) {
  twoShortsTwoTexts(line, out.args);
  return BuildStatus::Ready;
}

BuildStatus buildEPaymentClientAccount(const CommandLine& line, BuildContext&, PreparedCall& out) {
  twoShortsTwoTexts(line, out.args);
  out.args.shortField(5, line.field(6));
  return BuildStatus::Ready;
}

BuildStatus buildEOperator(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.shortField(1, line.field(2));
  out.args.text(2, line.field(3));
  return BuildStatus::Ready;
}

BuildStatus buildEMultipleTicket(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.text(1, line.field(2));
  out.args.outputText(2);
  return BuildStatus::Ready;
}

BuildStatus buildEGetStatus(const CommandLine&, BuildContext&, PreparedCall& out) {
  for (size_t p = 1; p <= 3; ++p) out.args.outputText(p);
  return BuildStatus::Ready;
}

BuildStatus buildETicketOpenA(const CommandLine& line, BuildContext&, PreparedCall& out) {
  out.args.shortField(1, line.field(2));
  for (uint16_t f = 3; f <= 9; ++f) out.args.text(f - 1u, line.field(f));
  const std::string field10 = line.field(10);
  // A field of 13 characters is replaced by the empty string; one of 14 or more passes as it was
  // read.
  out.args.string(9, field10.size() < kTicketField10MinLength ? std::string{} : field10);
  for (uint16_t f = 11; f <= 13; ++f) out.args.string(f - 1u, line.field(f));
  return BuildStatus::Ready;
}

BuildStatus buildESaleA(const CommandLine& line, BuildContext&, PreparedCall& out) {
  texts(line, out.args, 2, 17);
  out.args.string(17, line.field(18));
  return BuildStatus::Ready;
}

}  // namespace vok::builders
