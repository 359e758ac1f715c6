/*
 * Reduces the top-up and chip-card commands to one call shape: an operation number, a data text
 * and a long. sendCommand alone lays out these three arguments, and the builders differ in what
 * they put in them. buildPhoneCharge is the one that needs the context, for the printer width and
 * a fiscal register. buildCardAmount is the one that can refuse a line.
 */
#include "server/exec/builders/topup_chipcard.h"

#include <array>
#include <optional>
#include <string>

#include "platform/text.h"

namespace vok::builders {

namespace {

// The operation numbers of InviaComando.
constexpr int16_t kCardInfo = 1;
constexpr int16_t kPhoneCharge = 3;
constexpr int16_t kFormatCard = 4;
constexpr int16_t kInitCard = 5;
constexpr int16_t kTopUpAbort = 9;
constexpr int16_t kTopUpInfo = 10;

// The operation and the number go in output cells that start with the values sent. The device may
// overwrite them, so after the call they hold its answer and not necessarily the request.
void sendCommand(ArgList& args, int16_t operation, std::string_view data, int32_t number) {
  args.outputShort(1, operation);
  args.string(2, data);
  args.outputLong(3, number);
}

// The printer's characters per line, register properties item 20, as the top-up device codes
// the receipt width.
constexpr int kPrinterCharsItem = 20;

struct WidthCode {
  int32_t chars;
  std::string_view code;
};

constexpr std::array<WidthCode, 4> kWidthCodes{{
    {20, "02"},
    {24, "03"},
    {30, "04"},
    {36, "05"},
}};

// Only an exact width matches: 24 gives "03", while 25 is not rounded to a neighbour and gives
// "01".
std::string_view widthCode(int32_t chars) {
  for (const WidthCode& w : kWidthCodes)
    if (w.chars == chars) return w.code;
  return "01";
}

// Register 30 of the fiscal device ends the data text with four characters.
constexpr int16_t kTopUpRegister = 30;
constexpr size_t kRegisterDigits = 4;
constexpr std::string_view kRegisterUnreadable = "11111111";

// The result has four characters whenever the register was read: "1234567" gives "4567", "42"
// gives "0042" and an empty value "0000". The unreadable marker returns first and keeps its eight
// characters.
std::string registerPart(const std::optional<std::string>& value) {
  if (!value) return std::string(kRegisterUnreadable);
  if (value->size() > kRegisterDigits) return value->substr(value->size() - kRegisterDigits);
  return std::string(kRegisterDigits - value->size(), '0') + *value;
}

// The sign of SETCARDAMOUNT's direction field; nullopt when it names no direction.
std::optional<char> amountSign(std::string_view direction) {
  // Among fields of at most one character only "0" means plus; an empty field gives minus, as "1"
  // does. Longer words are compared in upper case, so "Add" is accepted.
  if (direction.size() <= 1) return direction == "0" ? '+' : '-';
  const std::string word = text::upperAscii(direction);
  if (word == "ADD") return '+';
  if (word == "REMOVE") return '-';
  return std::nullopt;
}

}  // namespace

BuildStatus buildTopUpInfo(const CommandLine&, BuildContext&, PreparedCall& out) {
  sendCommand(out.args, kTopUpInfo, {}, 0);
  return BuildStatus::Ready;
}

BuildStatus buildTopUpAbort(const CommandLine&, BuildContext&, PreparedCall& out) {
  sendCommand(out.args, kTopUpAbort, {}, 0);
  return BuildStatus::Ready;
}

BuildStatus buildPhoneCharge(const CommandLine& line, BuildContext& context, PreparedCall& out) {
  const char separator = line.separator();
  const int32_t chars = text::atoi32(context.formatEcrItem(kPrinterCharsItem, "%d"));
  std::string data(widthCode(chars));
  // With '|' as separator, width 24, fields A, B, C, D and register "98765", the text becomes
  // "03|A|B|C|D|8765". An empty field still gets its separator, so the later parts keep their
  // places.
  for (uint16_t f = 2; f <= 5; ++f) {
    data += separator;
    data += line.field(f, kTopUpFieldCapacity);
  }
  data += separator;
  data += registerPart(context.readFiscalRegister(kTopUpRegister));
  sendCommand(out.args, kPhoneCharge, data, 0);
  return BuildStatus::Ready;
}

BuildStatus buildCardInfo(const CommandLine& line, BuildContext&, PreparedCall& out) {
  sendCommand(out.args, kCardInfo, {}, longOf(line.field(2)));
  return BuildStatus::Ready;
}

BuildStatus buildFormatCard(const CommandLine& line, BuildContext&, PreparedCall& out) {
  sendCommand(out.args, kFormatCard, line.field(2), longOf(line.field(3)));
  return BuildStatus::Ready;
}

BuildStatus buildInitCard(const CommandLine& line, BuildContext&, PreparedCall& out) {
  sendCommand(out.args, kInitCard, line.field(2), 0);
  return BuildStatus::Ready;
}

BuildStatus buildCardAmount(const CommandLine& line, BuildContext&, PreparedCall& out) {
  const std::optional<char> sign = amountSign(line.field(4));
  // The sign is settled before any argument is written, so a refused line leaves the call as it
  // was.
  if (!sign) return BuildStatus::Refused;
  // The operation comes from the line here, not from a constant. The sign is joined in front of
  // the amount: "REMOVE" with "500" sends "-500".
  sendCommand(out.args, shortOf(line.field(2)), *sign + line.field(3), 0);
  return BuildStatus::Ready;
}

}  // namespace vok::builders
