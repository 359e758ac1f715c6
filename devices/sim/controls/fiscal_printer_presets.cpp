// The fiscal printer's presettings and slip printer documents.
#include "devices/sim/controls/fiscal_printer.h"

namespace vok::sim {

// (line, text, attributes, size, logo by reference)
HRESULT FiscalPrinter::presetLineCall(CallArgs& a, Variant& r, LineTable table) {
  const int line = a.int16(0);
  const std::string text = a.text(1);
  const int attributes = a.int16(2);
  // Size falls back to 1 when the caller leaves it out.
  const int size = a.int16(3, 1);
  // Not const because the argument works both ways: presetLine receives this local, and its value
  // is copied back to the caller below.
  int16_t logo = a.int16(4);
  // The readers above record a bad argument instead of returning at once, so one check covers all
  // five. It must stay ahead of presetLine, or a call with a faulty argument would still change
  // the stored line.
  if (a.hasError()) return a.error();
  const int v = reg().presetLine(table, line, text, attributes, size, logo);
  // Written back only on success, so a refused preset leaves the caller's logo variable as it was.
  if (v == rc::kOk) a.setOut(4, Variant::i2(logo));
  return answer(r, v);
}

HRESULT FiscalPrinter::header(CallArgs& a, Variant& r) {
  return presetLineCall(a, r, LineTable::Header);
}
HRESULT FiscalPrinter::courtesy(CallArgs& a, Variant& r) {
  return presetLineCall(a, r, LineTable::Courtesy);
}
HRESULT FiscalPrinter::raee(CallArgs& a, Variant& r) {
  return presetLineCall(a, r, LineTable::Raee);
}
HRESULT FiscalPrinter::invoiceHeader(CallArgs& a, Variant& r) {
  return presetLineCall(a, r, LineTable::InvoiceHeader);
}
HRESULT FiscalPrinter::luckyMessage(CallArgs& a, Variant& r) {
  return presetLineCall(a, r, LineTable::Lucky);
}

// Stores one of three codes, chosen by which: 1 for the till, 2 for the cashier, 3 for the waiter.
// It does not touch r; S_OK only means that the text was read and stored, and the caller still has
// to answer.
static HRESULT codeCall(Register& reg, CallArgs& a, int which) {
  const std::string text = a.text(0);
  if (a.hasError()) return a.error();
  reg.setCode(which, text);
  return com::S_OK;
}

HRESULT FiscalPrinter::tillCode(CallArgs& a, Variant& r) {
  HRESULT hr = codeCall(reg(), a, 1);
  // An argument error goes out as the HRESULT, without a printer result in r.
  return com::failed(hr) ? hr : answer(r, rc::kOk);
}
HRESULT FiscalPrinter::cashierCode(CallArgs& a, Variant& r) {
  HRESULT hr = codeCall(reg(), a, 2);
  return com::failed(hr) ? hr : answer(r, rc::kOk);
}
HRESULT FiscalPrinter::waiterCode(CallArgs& a, Variant& r) {
  HRESULT hr = codeCall(reg(), a, 3);
  return com::failed(hr) ? hr : answer(r, rc::kOk);
}

HRESULT FiscalPrinter::couponText(CallArgs& a, Variant& r) {
  const std::string text = a.text(0);
  if (a.hasError()) return a.error();
  reg().setCouponText(text);
  return answer(r, rc::kOk);
}

HRESULT FiscalPrinter::voidText(CallArgs& a, Variant& r) {
  const std::string text = a.text(0);
  if (a.hasError()) return a.error();
  reg().setVoidText(text);
  return answer(r, rc::kOk);
}

HRESULT FiscalPrinter::receiptFont(CallArgs& a, Variant& r) {
  const int font = a.int16(0);
  if (a.hasError()) return a.error();
  // The font number is not checked here; whatever setFont returns becomes the result.
  return answer(r, reg().setFont(font));
}

HRESULT FiscalPrinter::keepNonFiscal(CallArgs& a, Variant& r) {
  const bool on = a.flag(0);
  if (a.hasError()) return a.error();
  reg().setFlag(flag::kKeepNonFiscal, on);
  return answer(r, rc::kOk);
}

HRESULT FiscalPrinter::autoCut(CallArgs& a, Variant& r) {
  const bool on = a.flag(0);
  if (a.hasError()) return a.error();
  reg().setFlag(flag::kAutoCut, on);
  return answer(r, rc::kOk);
}

HRESULT FiscalPrinter::operatorIdPrint(CallArgs& a, Variant& r) {
  const int v = a.int16(0);
  if (a.hasError()) return a.error();
  return answer(r, reg().setOperatorIdPrint(v));
}

// (logo, position, kind, then eight groups of text, short, short)
HRESULT FiscalPrinter::presetLogo(CallArgs& a, Variant& r) {
  const int logo = a.int16(0), position = a.int16(1), kind = a.int16(2);
  std::vector<Logo::Group> groups;
  // Group k starts at argument 3 + 3 * k: group 0 uses 3, 4 and 5, group 7 uses 24, 25 and 26.
  // Eight groups are always pushed, even if the call ends early, so the register sees a fixed
  // count.
  for (uint32_t k = 0; k < 8; ++k)
    groups.push_back({a.text(3 + 3 * k), a.int16(4 + 3 * k), a.int16(5 + 3 * k)});
  if (a.hasError()) return a.error();
  return answer(r, reg().presetLogo(logo, position, kind, groups));
}

HRESULT FiscalPrinter::slipSelect(CallArgs& a, Variant& r) {
  const std::string station = a.text(0);
  (void)a.flag(1);
  if (a.hasError()) return a.error();
  // A station of one or two characters is accepted; empty or longer text gives kBadValues.
  return answer(r, station.empty() || station.size() > 2 ? rc::kBadValues : rc::kOk);
}

HRESULT FiscalPrinter::slipOpen(CallArgs& a, Variant& r) {
  const std::string enable = a.text(0), kind = a.text(1);
  if (a.hasError()) return a.error();
  return answer(r, reg().documents().slipOpen(enable, kind));
}

HRESULT FiscalPrinter::slipClose(CallArgs& a, Variant& r) {
  const std::string mode = a.text(0);
  if (a.hasError()) return a.error();
  return answer(r, reg().documents().slipClose(mode));
}

HRESULT FiscalPrinter::slipTopLines(CallArgs& a, Variant& r) {
  const std::string lines = a.text(0), feed = a.text(1);
  if (a.hasError()) return a.error();
  return answer(r, reg().documents().slipTopLines(lines, feed));
}

HRESULT FiscalPrinter::slipItem(CallArgs& a, Variant& r) {
  const std::string quantity = a.text(0), price = a.text(1);
  if (a.hasError()) return a.error();
  return answer(r, reg().documents().slipItem(quantity, price));
}

HRESULT FiscalPrinter::slipVat(CallArgs& a, Variant& r) {
  std::vector<std::string> values;
  const std::string kind = a.text(0);
  // Collects arguments 1 to 20, so values holds exactly 20 texts and argument 0, the kind, is not
  // among them.
  for (uint32_t i = 1; i < 21; ++i) values.push_back(a.text(i));
  if (a.hasError()) return a.error();
  // An empty kind is allowed next to "1" and "2". Any other text, such as "3", is a printer result
  // in r and not an argument error, and slipVat is then not called.
  if (!kind.empty() && kind != "1" && kind != "2") return answer(r, rc::kBadValues);
  return answer(r, reg().documents().slipVat(values));
}

// (operation, then seven information texts; when reading they are filled)
HRESULT FiscalPrinter::slipInfo(CallArgs& a, Variant& r) {
  std::vector<std::string> fields;
  // Index 0 is the operation and 1 to 7 are the texts, so fields keeps the argument numbering.
  for (uint32_t i = 0; i < 8; ++i) fields.push_back(a.text(i));
  if (a.hasError()) return a.error();
  std::vector<std::string> out;
  const int v = reg().documents().slipInfo(fields, out);
  // Operation "1" is the read. On success out must hold at least eight entries, numbered like the
  // arguments with index 0 unused here, since the loop reads out[1] to out[7] without checking the
  // size.
  if (v == rc::kOk && fields[0] == "1")
    for (uint32_t i = 1; i < 8; ++i) a.setOutText(i, out[i]);
  return answer(r, v);
}

HRESULT FiscalPrinter::slipDocNumber(CallArgs& a, Variant& r) {
  const std::string op = a.text(0), kind = a.text(1);
  std::string value = a.text(2);
  if (a.hasError()) return a.error();
  // value is both input and output: it carries the caller's text in and is copied back to argument
  // 2 after kOk, whatever the operation was.
  const int v = reg().documents().slipDocNumber(op, kind, value);
  if (v == rc::kOk) a.setOutText(2, value);
  return answer(r, v);
}

HRESULT FiscalPrinter::slipPrinterType(CallArgs& a, Variant& r) {
  const std::string op = a.text(0);
  std::string value = a.text(1);
  if (a.hasError()) return a.error();
  const int v = reg().documents().slipPrinterType(op, value);
  // As with the document number, the text goes back only on success, here to argument 1.
  if (v == rc::kOk) a.setOutText(1, value);
  return answer(r, v);
}

}  // namespace vok::sim
