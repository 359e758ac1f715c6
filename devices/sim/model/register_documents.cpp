// Documents other than the fiscal receipt: non-fiscal documents and free printing, the
// receipt appendix, return-of-goods sections, slip printer documents, barcodes and the cutter.
#include "devices/sim/model/money.h"
#include "devices/sim/model/register.h"
#include "platform/text.h"

namespace vok::sim {

namespace {
// Prints the documents that are opened, filled and closed outside the sales receipt, and keeps
// their numbering. Each open method needs Ready and sets its own state, the methods that fill the
// document check for that state, and the close method numbers the document, passes it to
// finishDocument and returns to Ready. Return sections and slips borrow receipt_ to hold their
// lines and payments, so they clear it on opening and again on closing. Free lines, barcodes and
// the cutter mark print on the roll without changing the state.
constexpr size_t kMaxBarcode = 40;
}

int Register::nonFiscalOpen() {
  if (status_ != Status::Ready) return rc::kWrongState;
  // A full journal is refused before anything is printed, so no document is begun that could not
  // be recorded.
  if (journal_.full()) return rc::kJournalFull;
  roll_.beginDocument();
  printHeader("DOCUMENTO NON FISCALE");
  status_ = Status::NonFiscalOpen;
  save();
  return afterPrinting(rc::kOk);
}

int Register::nonFiscalClose() {
  if (status_ != Status::NonFiscalOpen) return rc::kWrongState;
  // The number is raised before the footer, so the printed number and the one given to
  // finishDocument are the same.
  ++nonFiscalNumber_;
  printFooter("DOC.NON FISCALE", nonFiscalNumber_);
  finishDocument(DocKind::NonFiscal, nonFiscalNumber_, 0);
  ++day_.nonFiscal;
  status_ = Status::Ready;
  save();
  return afterPrinting(rc::kOk);
}

int Register::printLine(const std::string& text) {
  // Free lines are also allowed in Ready, with no document open. They are refused inside a fiscal
  // receipt, a return section or a slip.
  if (status_ != Status::Ready && status_ != Status::NonFiscalOpen && status_ != Status::Appendix)
    return rc::kWrongState;
  const PrintAttrs attrs{periph_.bold, periph_.doubleHeight, periph_.doubleWidth,
                         periph_.underline};
  const Station station = periph_.subDevice == 2 ? Station::Journal : Station::Receipt;
  // Text beyond the roll's width is cut off, not wrapped onto a second line. The style and the
  // station come from the peripheral settings, where sub-device 2 selects the journal.
  roll_.line(text.substr(0, Roll::kWidth), attrs, station);
  return afterPrinting(rc::kOk);
}

int Register::appendixOpen(bool, const std::string& text, int) {
  if (status_ != Status::Ready) return rc::kWrongState;
  if (journal_.full()) return rc::kJournalFull;
  roll_.beginDocument();
  // The heading ties the appendix to a receipt through receiptNumber_, which is read here and not
  // changed.
  roll_.centered("APPENDICE SCONTRINO N. " + std::to_string(receiptNumber_), {true});
  if (!isBlank(text)) roll_.line(text);
  status_ = Status::Appendix;
  save();
  return afterPrinting(rc::kOk);
}

int Register::appendixClose() {
  if (status_ != Status::Appendix) return rc::kWrongState;
  roll_.rule('=');
  // An appendix takes its number from the same counter as non-fiscal documents, so the two kinds
  // share one sequence.
  finishDocument(DocKind::NonFiscal, ++nonFiscalNumber_, 0);
  status_ = Status::Ready;
  save();
  return afterPrinting(rc::kOk);
}

int Register::sectionOpen(int number, int, const std::string& name) {
  if (status_ != Status::Ready) return rc::kWrongState;
  if (number < 0 || number > 99) return rc::kBadValues;
  if (journal_.full()) return rc::kJournalFull;
  // The section collects its returned items in receipt_, so it has to start empty or old lines
  // would enter the total.
  receipt_ = Receipt{};
  roll_.beginDocument();
  printHeader(presets_.descriptors[20]);
  // The section number is printed if the flag asks for it and is not kept; the document's own
  // number comes from sectionNumber_ on closing.
  if (presets_.flagOn(flag::kSectionPrintId)) roll_.line("SEZIONE " + std::to_string(number));
  if (!isBlank(name)) roll_.line(name);
  status_ = Status::Section;
  save();
  return afterPrinting(rc::kOk);
}

int Register::sectionReturn(const ItemRequest& r) {
  if (status_ != Status::Section) return rc::kWrongState;
  const std::optional<int64_t> amount = parseAmount(r.amount);
  if (!amount || *amount == 0 || *amount > kMaxAmount) return rc::kBadValues;
  int dept = 1;
  // As in appSale, a blank or zero department becomes 1 and a number above kDepartments is
  // refused, which keeps the descriptor index in range.
  if (!isBlank(r.department)) {
    std::optional<int64_t> d = parseAmount(r.department);
    if (!d || *d > kDepartments) return rc::kBadValues;
    dept = *d == 0 ? 1 : static_cast<int>(*d);
  }
  const std::string description =
      isBlank(r.description) ? presets_.descriptors[dept] : r.description;
  printAmountLine(description, *amount);
  for (const std::string& extra : r.extraLines)
    if (!extra.empty()) roll_.line("  " + extra);
  // Returned goods are stored as positive sale lines, so the total is the sum to give back.
  // sectionClose can then add it to the day's returns without changing its sign.
  receipt_.lines.push_back({ReceiptLine::Kind::Sale, description, *amount, dept, 0});
  save();
  return afterPrinting(rc::kOk);
}

int Register::sectionPayment(const std::string& amountText, const std::string& description) {
  if (status_ != Status::Section || !receipt_.hasItems()) return rc::kWrongState;
  // A blank amount refunds all that remains. With 1000 to refund and 400 already given, the
  // default is 600; 700 is refused as more than is due, and once nothing remains the default is 0
  // and is refused too.
  int64_t amount = receipt_.due();
  if (!isBlank(amountText)) {
    std::optional<int64_t> a = parseAmount(amountText);
    if (!a) return rc::kBadValues;
    amount = *a;
  }
  if (amount > receipt_.due() || amount == 0) return rc::kBadValues;
  const std::string label = isBlank(description) ? "RIMBORSO" : text::upperAscii(description);
  printAmountLine(label, amount);
  receipt_.payments.push_back({label, amount, true, false});
  save();
  return afterPrinting(rc::kOk);
}

int Register::sectionClose(std::string& answer) {
  if (status_ != Status::Section) return rc::kWrongState;
  ++sectionNumber_;
  // The total is printed, recorded and added to the day's returns before receipt_ is cleared,
  // since each of these steps reads it from there.
  printAmountLine("TOTALE RESO", receipt_.total(), {true});
  printFooter("RESO", sectionNumber_);
  finishDocument(DocKind::Return, sectionNumber_, receipt_.total());
  day_.returns += receipt_.total();
  char buf[16];
  // Pads with zeros to four digits, so 7 is answered as "0007". Larger numbers keep all their
  // digits, and the buffer has room for any 32-bit int.
  std::snprintf(buf, sizeof buf, "%04d", sectionNumber_);
  answer = buf;
  receipt_ = Receipt{};
  status_ = Status::Ready;
  save();
  return afterPrinting(rc::kOk);
}

int Register::slipOpen(const std::string& enable, const std::string& kind) {
  if (status_ != Status::Ready) return rc::kWrongState;
  // Printer type "0" means there is no slip printing, and slipPrinterType is where it is set.
  if (presets_.slipPrinterType == "0") return rc::kNotHandled;
  if (journal_.full()) return rc::kJournalFull;
  if (!enable.empty() && enable != "1" && enable != "2") return rc::kBadValues;
  if (!kind.empty() && kind != "1" && kind != "2" && kind != "7") return rc::kBadValues;
  // The kind is remembered because slipClose chooses its counter by it: "1" uses the invoice
  // number, while "2" and "7" share the other one. An empty kind counts as "7".
  slipKind_ = kind.empty() ? "7" : kind;
  receipt_ = Receipt{};
  roll_.beginDocument();
  for (int i = 1; i <= kLinesPerTable; ++i) {
    const PresetLine& l =
        presets_.line(slipKind_ == "1" ? LineTable::InvoiceHeader : LineTable::Header, i);
    if (!l.text.empty()) roll_.centered(l.text, {}, Station::Slip);
  }
  for (int i = 0; i < presets_.slipTopLines && i < 20; ++i) roll_.line("", {}, Station::Slip);
  // Shows the next number without using it up: with the counter at 41 the title says 42, and
  // slipClose then raises the counter to 42.
  const int number = slipKind_ == "1" ? presets_.invoiceNumber + 1 : presets_.slipReceiptNumber + 1;
  const std::string title = slipKind_ == "1"   ? "FATTURA"
                            : slipKind_ == "2" ? "RICEVUTA FISCALE"
                                               : "DOCUMENTO";
  roll_.centered(title + " N. " + std::to_string(number), {true}, Station::Slip);
  status_ = Status::Document;
  save();
  return afterPrinting(rc::kOk);
}

int Register::slipClose(const std::string& mode) {
  if (status_ != Status::Document) return rc::kWrongState;
  int number = 0;
  if (slipKind_ == "1")
    number = ++presets_.invoiceNumber;
  else
    number = ++presets_.slipReceiptNumber;
  roll_.columns("TOTALE", formatAmount(receipt_.total()), {true}, Station::Slip);
  for (const Payment& p : receipt_.payments)
    roll_.columns(p.description, formatAmount(p.amount), {}, Station::Slip);
  if (mode == "1") roll_.centered("COPIA PER IL CLIENTE", {}, Station::Slip);
  roll_.line(std::string(Roll::kWidth, '='), {}, Station::Slip);
  finishDocument(DocKind::Slip, number, receipt_.total());
  // A slip without items still uses up a number, but adds nothing to the day or to the grand
  // total.
  if (receipt_.hasItems()) {
    day_.add(receipt_);
    grandTotal_ += receipt_.total();
  }
  receipt_ = Receipt{};
  slipKind_.clear();
  status_ = Status::Ready;
  save();
  return afterPrinting(rc::kOk);
}

int Register::slipTopLines(const std::string& lines, const std::string& feed) {
  std::optional<int64_t> n = parseAmount(lines);
  // A blank feed counts as 0. The feed must parse for the request to be accepted, though just the
  // number of lines is kept.
  std::optional<int64_t> f = isBlank(feed) ? std::optional<int64_t>(0) : parseAmount(feed);
  if (!n || !f || *n > 20) return rc::kBadValues;
  presets_.slipTopLines = static_cast<int>(*n);
  save();
  return rc::kOk;
}

int Register::slipItem(const std::string& quantity, const std::string& unitPrice) {
  if (status_ != Status::Document) return rc::kWrongState;
  std::optional<int64_t> q = parseAmount(quantity);
  std::optional<int64_t> p = parseAmount(unitPrice);
  if (!q || !p || *q == 0) return rc::kBadValues;
  // This prints the quantity line and leaves receipt_ alone, so the total on closing does not
  // change.
  roll_.line(std::to_string(*q) + " X " + formatAmount(*p), {}, Station::Slip);
  return afterPrinting(rc::kOk);
}

int Register::slipVat(const std::vector<std::string>& values) {
  if (status_ != Status::Document) return rc::kWrongState;
  for (const std::string& v : values)
    if (!isBlank(v)) roll_.line("IVA " + v, {}, Station::Slip);
  return afterPrinting(rc::kOk);
}

// The answer gets as many entries as the request, so positions correspond. The first stays empty,
// and on a write the others do too.
int Register::slipInfo(const std::vector<std::string>& fields, std::vector<std::string>& out) {
  // fields[0]: "1" read, "2" write; fields[1..7]: the document's information texts.
  out.assign(fields.size(), std::string());
  if (fields.empty()) return rc::kBadValues;
  const bool read = fields[0] == "1";
  for (size_t i = 1; i < fields.size() && i <= 8; ++i) {
    if (read)
      out[i] = presets_.slipInfo[i];
    else
      presets_.slipInfo[i] = fields[i];
  }
  if (!read) save();
  return rc::kOk;
}

int Register::slipDocNumber(const std::string& op, const std::string& kind, std::string& value) {
  // Bound by reference, so the write below changes the chosen counter in the presets directly.
  int& counter = kind == "1" ? presets_.invoiceNumber : presets_.slipReceiptNumber;
  if (op == "1" || op.empty()) {
    value = std::to_string(counter + 1);
    return rc::kOk;
  }
  std::optional<int64_t> n = parseAmount(value);
  if (!n || *n == 0 || *n > 999999) return rc::kBadValues;
  // The counter holds the last number used, so the wanted next number is stored less one. Writing
  // 100 stores 99; a read then answers 100 and slipOpen prints 100.
  counter = static_cast<int>(*n) - 1;
  save();
  return rc::kOk;
}

int Register::slipPrinterType(const std::string& op, std::string& value) {
  if (op == "1" || op.empty()) {
    value = presets_.slipPrinterType;
    return rc::kOk;
  }
  // One digit is required, which also excludes an empty value before its first character is read.
  if (value.size() != 1 || value[0] < '0' || value[0] > '9') return rc::kBadValues;
  presets_.slipPrinterType = value;
  save();
  return rc::kOk;
}

int Register::printBarcode(const std::string& data, const std::string& type,
                           const std::string& station, const std::string& caption) {
  // Barcodes are also allowed inside an open fiscal receipt, where printLine is refused.
  if (status_ != Status::Ready && status_ != Status::NonFiscalOpen && status_ != Status::Appendix &&
      status_ != Status::FiscalOpen)
    return rc::kWrongState;
  if (isBlank(data)) return rc::kBadValues;
  if (data.size() > kMaxBarcode) return rc::kBarcodeTooLong;
  const Station where = station == "2" ? Station::Journal : Station::Receipt;
  roll_.barcode(isBlank(type) ? "CODE128" : type, data, where);
  if (!caption.empty()) roll_.centered(caption, {}, where);
  return afterPrinting(rc::kOk);
}

int Register::cut() {
  // The cut is shown as a printed line on the roll. It has no state check, so it is accepted in
  // the middle of a document.
  roll_.centered("- - - - - - taglio - - - - - -");
  return afterPrinting(rc::kOk);
}

}  // namespace vok::sim
