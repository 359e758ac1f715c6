/*
 * Runs each non-fiscal document, goods return and slip as a small state machine on the register's
 * status. The opening methods demand Ready and refuse a full journal before anything is printed;
 * the body methods demand the state the opening set; the closing methods number the document, hand
 * it to finishDocument() and go back to Ready. Sections and slips keep their items in the same
 * receipt_ the fiscal receipt uses, so it is emptied when they open and again when they close.
 * Changes of state are saved before afterPrinting() gives the final answer.
 */
#include "devices/sim/model/documents.h"

#include <cstdio>

#include "devices/sim/model/money.h"
#include "devices/sim/model/register.h"
#include "platform/text.h"

namespace vok::sim {

namespace {
constexpr size_t kMaxBarcode = 40;
}

// The journal is checked here and not at the close, so a document that was allowed to open can
// also be closed.
int Documents::nonFiscalOpen() {
  if (reg_.status_ != Status::Ready) return rc::kWrongState;
  if (reg_.journal_.full()) return rc::kJournalFull;
  reg_.roll_.beginDocument();
  reg_.printHeader("DOCUMENTO NON FISCALE");
  reg_.status_ = Status::NonFiscalOpen;
  // Saved before afterPrinting(): if that answers something other than kOk, the document is open
  // all the same and still has to be closed.
  reg_.save();
  return reg_.afterPrinting(rc::kOk);
}

int Documents::nonFiscalClose() {
  if (reg_.status_ != Status::NonFiscalOpen) return rc::kWrongState;
  // Advanced before the footer, so that the printed number and the one given to finishDocument()
  // are the same.
  ++reg_.nonFiscalNumber_;
  reg_.printFooter("DOC.NON FISCALE", reg_.nonFiscalNumber_);
  reg_.finishDocument(DocKind::NonFiscal, reg_.nonFiscalNumber_, 0);
  ++reg_.day_.nonFiscal;
  reg_.status_ = Status::Ready;
  reg_.save();
  return reg_.afterPrinting(rc::kOk);
}

// Ready is accepted too, so a line can be printed with no document open. The status stays as it
// is.
int Documents::printLine(const std::string& text) {
  if (reg_.status_ != Status::Ready && reg_.status_ != Status::NonFiscalOpen &&
      reg_.status_ != Status::Appendix)
    return rc::kWrongState;
  const PrintAttrs attrs{reg_.periph_.bold, reg_.periph_.doubleHeight, reg_.periph_.doubleWidth,
                         reg_.periph_.underline};
  // Only sub-device 2 selects the journal; other values print on the receipt.
  const Station station = reg_.periph_.subDevice == 2 ? Station::Journal : Station::Receipt;
  // Text beyond the roll's width is cut off, not wrapped to a second line.
  reg_.roll_.line(text.substr(0, Roll::kWidth), attrs, station);
  return reg_.afterPrinting(rc::kOk);
}

int Documents::appendixOpen(bool, const std::string& text, int) {
  if (reg_.status_ != Status::Ready) return rc::kWrongState;
  if (reg_.journal_.full()) return rc::kJournalFull;
  reg_.roll_.beginDocument();
  // The receipt counter moves when a receipt is closed, so here it holds the last one issued:
  // after receipt 41 the title says N. 41.
  reg_.roll_.centered("APPENDICE SCONTRINO N. " + std::to_string(reg_.receiptNumber_), {true});
  if (!isBlank(text)) reg_.roll_.line(text);
  reg_.status_ = Status::Appendix;
  reg_.save();
  return reg_.afterPrinting(rc::kOk);
}

int Documents::appendixClose() {
  if (reg_.status_ != Status::Appendix) return rc::kWrongState;
  reg_.roll_.rule('=');
  // Appendices take their number from the same sequence as the non-fiscal documents.
  reg_.finishDocument(DocKind::NonFiscal, ++reg_.nonFiscalNumber_, 0);
  reg_.status_ = Status::Ready;
  reg_.save();
  return reg_.afterPrinting(rc::kOk);
}

// The section number must be 0 to 99. It is only printed, and only when the flag asks for it; the
// number that identifies the return is sectionNumber_, taken at the close.
int Documents::sectionOpen(int number, int, const std::string& name) {
  if (reg_.status_ != Status::Ready) return rc::kWrongState;
  if (number < 0 || number > 99) return rc::kBadValues;
  if (reg_.journal_.full()) return rc::kJournalFull;
  // Items left in receipt_ would otherwise enter this section's total and what sectionPayment()
  // may refund.
  reg_.receipt_ = Receipt{};
  reg_.roll_.beginDocument();
  reg_.printHeader(reg_.presets_.descriptors[20]);
  if (reg_.presets_.flagOn(flag::kSectionPrintId))
    reg_.roll_.line("SEZIONE " + std::to_string(number));
  if (!isBlank(name)) reg_.roll_.line(name);
  reg_.status_ = Status::Section;
  reg_.save();
  return reg_.afterPrinting(rc::kOk);
}

int Documents::sectionReturn(const ItemRequest& r) {
  if (reg_.status_ != Status::Section) return rc::kWrongState;
  const std::optional<int64_t> amount = parseAmount(r.amount);
  if (!amount || *amount == 0 || *amount > kMaxAmount) return rc::kBadValues;
  // A blank department or 0 means department 1. The upper limit matters because the value indexes
  // the descriptors below.
  int dept = 1;
  if (!isBlank(r.department)) {
    std::optional<int64_t> d = parseAmount(r.department);
    if (!d || *d > kDepartments) return rc::kBadValues;
    dept = *d == 0 ? 1 : static_cast<int>(*d);
  }
  const std::string description =
      isBlank(r.description) ? reg_.presets_.descriptors[dept] : r.description;
  reg_.printAmountLine(description, *amount);
  for (const std::string& extra : r.extraLines)
    if (!extra.empty()) reg_.roll_.line("  " + extra);
  // Stored as a sale with a positive amount although goods come back: sectionPayment() compares
  // refunds with a positive due, and sectionClose() adds the total to the day's returns.
  reg_.receipt_.lines.push_back({ReceiptLine::Kind::Sale, description, *amount, dept, 0});
  reg_.save();
  return reg_.afterPrinting(rc::kOk);
}

// Refunds may be made in several parts. A blank amount refunds all that is due; with 1200 due, 500
// is accepted and 1300 is refused.
int Documents::sectionPayment(const std::string& amountText, const std::string& description) {
  if (reg_.status_ != Status::Section || !reg_.receipt_.hasItems()) return rc::kWrongState;
  int64_t amount = reg_.receipt_.due();
  if (!isBlank(amountText)) {
    std::optional<int64_t> a = parseAmount(amountText);
    if (!a) return rc::kBadValues;
    amount = *a;
  }
  // Zero is refused as well, which also covers a blank amount when nothing is due any more.
  if (amount > reg_.receipt_.due() || amount == 0) return rc::kBadValues;
  const std::string label = isBlank(description) ? "RIMBORSO" : text::upperAscii(description);
  reg_.printAmountLine(label, amount);
  reg_.receipt_.payments.push_back({label, amount, true, false});
  reg_.save();
  return reg_.afterPrinting(rc::kOk);
}

// Refunds are not required before the close. The total goes to the day's returns, while the grand
// total is left alone.
int Documents::sectionClose(std::string& answer) {
  if (reg_.status_ != Status::Section) return rc::kWrongState;
  ++reg_.sectionNumber_;
  reg_.printAmountLine("TOTALE RESO", reg_.receipt_.total(), {true});
  reg_.printFooter("RESO", reg_.sectionNumber_);
  reg_.finishDocument(DocKind::Return, reg_.sectionNumber_, reg_.receipt_.total());
  reg_.day_.returns += reg_.receipt_.total();
  char buf[16];
  // Padded to four digits, 7 giving "0007"; a longer number is kept whole, and the buffer has room
  // for the longest int.
  std::snprintf(buf, sizeof buf, "%04d", reg_.sectionNumber_);
  answer = buf;
  // Emptied only now, because the footer, the journal entry and the day's returns above still need
  // the total.
  reg_.receipt_ = Receipt{};
  reg_.status_ = Status::Ready;
  reg_.save();
  return reg_.afterPrinting(rc::kOk);
}

// Printer type "0" means slips are not handled at all. The enable value is checked but changes
// nothing else.
int Documents::slipOpen(const std::string& enable, const std::string& kind) {
  if (reg_.status_ != Status::Ready) return rc::kWrongState;
  if (reg_.presets_.slipPrinterType == "0") return rc::kNotHandled;
  if (reg_.journal_.full()) return rc::kJournalFull;
  if (!enable.empty() && enable != "1" && enable != "2") return rc::kBadValues;
  if (!kind.empty() && kind != "1" && kind != "2" && kind != "7") return rc::kBadValues;
  // An empty kind is stored as "7", so the tests on slipKind_ need not deal with an empty value
  // while a document is open.
  reg_.slipKind_ = kind.empty() ? "7" : kind;
  reg_.receipt_ = Receipt{};
  reg_.roll_.beginDocument();
  // Preset lines are numbered from 1. Invoices have a header table of their own; the other kinds
  // share the ordinary one.
  for (int i = 1; i <= kLinesPerTable; ++i) {
    const PresetLine& l =
        reg_.presets_.line(reg_.slipKind_ == "1" ? LineTable::InvoiceHeader : LineTable::Header, i);
    if (!l.text.empty()) reg_.roll_.centered(l.text, {}, Station::Slip);
  }
  for (int i = 0; i < reg_.presets_.slipTopLines && i < 20; ++i)
    reg_.roll_.line("", {}, Station::Slip);
  // This only announces the next number; the counter itself moves in slipClose(). With the counter
  // at 41 both print and use 42, provided slipDocNumber() does not change it in between. Kinds "2"
  // and "7" share one counter.
  const int number =
      reg_.slipKind_ == "1" ? reg_.presets_.invoiceNumber + 1 : reg_.presets_.slipReceiptNumber + 1;
  const std::string title = reg_.slipKind_ == "1"   ? "FATTURA"
                            : reg_.slipKind_ == "2" ? "RICEVUTA FISCALE"
                                                    : "DOCUMENTO";
  reg_.roll_.centered(title + " N. " + std::to_string(number), {true}, Station::Slip);
  // In this state FiscalReceipt::sale() and payment() also accept calls, and that is how items and
  // payments reach the slip.
  reg_.status_ = Status::Document;
  reg_.save();
  return reg_.afterPrinting(rc::kOk);
}

int Documents::slipClose(const std::string& mode) {
  if (reg_.status_ != Status::Document) return rc::kWrongState;
  int number = 0;
  if (reg_.slipKind_ == "1")
    number = ++reg_.presets_.invoiceNumber;
  else
    number = ++reg_.presets_.slipReceiptNumber;
  // Total and payments are printed here from the receipt in hand, which is emptied further down.
  reg_.roll_.columns("TOTALE", formatAmount(reg_.receipt_.total()), {true}, Station::Slip);
  for (const Payment& p : reg_.receipt_.payments)
    reg_.roll_.columns(p.description, formatAmount(p.amount), {}, Station::Slip);
  if (mode == "1") reg_.roll_.centered("COPIA PER IL CLIENTE", {}, Station::Slip);
  reg_.roll_.line(std::string(Roll::kWidth, '='), {}, Station::Slip);
  reg_.finishDocument(DocKind::Slip, number, reg_.receipt_.total());
  // A slip with printed lines but no items in the receipt still uses up a number, yet adds nothing
  // to the day or the grand total.
  if (reg_.receipt_.hasItems()) {
    reg_.day_.add(reg_.receipt_);
    reg_.grandTotal_ += reg_.receipt_.total();
  }
  reg_.receipt_ = Receipt{};
  reg_.slipKind_.clear();
  reg_.status_ = Status::Ready;
  reg_.save();
  return reg_.afterPrinting(rc::kOk);
}

// Allowed in any state, and takes effect at the next slipOpen(). The feed must be a readable
// number or blank but is not kept.
int Documents::slipTopLines(const std::string& lines, const std::string& feed) {
  std::optional<int64_t> n = parseAmount(lines);
  std::optional<int64_t> f = isBlank(feed) ? std::optional<int64_t>(0) : parseAmount(feed);
  if (!n || !f || *n > 20) return rc::kBadValues;
  reg_.presets_.slipTopLines = static_cast<int>(*n);
  reg_.save();
  return rc::kOk;
}

// Prints the quantity and unit price only. The amount that counts comes from sale(), so nothing is
// added to the receipt here.
int Documents::slipItem(const std::string& quantity, const std::string& unitPrice) {
  if (reg_.status_ != Status::Document) return rc::kWrongState;
  std::optional<int64_t> q = parseAmount(quantity);
  std::optional<int64_t> p = parseAmount(unitPrice);
  if (!q || !p || *q == 0) return rc::kBadValues;
  reg_.roll_.line(std::to_string(*q) + " X " + formatAmount(*p), {}, Station::Slip);
  return reg_.afterPrinting(rc::kOk);
}

int Documents::slipVat(const std::vector<std::string>& values) {
  if (reg_.status_ != Status::Document) return rc::kWrongState;
  for (const std::string& v : values)
    if (!isBlank(v)) reg_.roll_.line("IVA " + v, {}, Station::Slip);
  return reg_.afterPrinting(rc::kOk);
}

// Operations other than "1" write. The output has as many elements as the input; on a write they
// stay empty, and element 0 stays empty on a read too.
int Documents::slipInfo(const std::vector<std::string>& fields, std::vector<std::string>& out) {
  // fields[0]: "1" read, "2" write; fields[1..7]: the document's information texts.
  out.assign(fields.size(), std::string());
  if (fields.empty()) return rc::kBadValues;
  const bool read = fields[0] == "1";
  for (size_t i = 1; i < fields.size() && i <= 8; ++i) {
    if (read)
      out[i] = reg_.presets_.slipInfo[i];
    else
      reg_.presets_.slipInfo[i] = fields[i];
  }
  if (!read) reg_.save();
  return rc::kOk;
}

// Callers see the next number to be used, while the counter holds the last one used. A counter of
// 41 reads as "42", and writing "42" stores 41, so a value read can be written back unchanged.
int Documents::slipDocNumber(const std::string& op, const std::string& kind, std::string& value) {
  int& counter = kind == "1" ? reg_.presets_.invoiceNumber : reg_.presets_.slipReceiptNumber;
  if (op == "1" || op.empty()) {
    value = std::to_string(counter + 1);
    return rc::kOk;
  }
  std::optional<int64_t> n = parseAmount(value);
  // Zero would put the counter at -1, so the next number must be 1 to 999999.
  if (!n || *n == 0 || *n > 999999) return rc::kBadValues;
  counter = static_cast<int>(*n) - 1;
  reg_.save();
  return rc::kOk;
}

int Documents::slipPrinterType(const std::string& op, std::string& value) {
  if (op == "1" || op.empty()) {
    value = reg_.presets_.slipPrinterType;
    return rc::kOk;
  }
  // Exactly one digit is accepted. Storing "0" makes slipOpen() refuse from then on.
  if (value.size() != 1 || value[0] < '0' || value[0] > '9') return rc::kBadValues;
  reg_.presets_.slipPrinterType = value;
  reg_.save();
  return rc::kOk;
}

// Unlike printLine(), this is also allowed inside an open fiscal receipt, before its first
// payment.
int Documents::printBarcode(const std::string& data, const std::string& type,
                            const std::string& station, const std::string& caption) {
  if (reg_.status_ != Status::Ready && reg_.status_ != Status::NonFiscalOpen &&
      reg_.status_ != Status::Appendix && reg_.status_ != Status::FiscalOpen)
    return rc::kWrongState;
  if (isBlank(data)) return rc::kBadValues;
  // The limit counts bytes: 40 pass, 41 are refused.
  if (data.size() > kMaxBarcode) return rc::kBarcodeTooLong;
  const Station where = station == "2" ? Station::Journal : Station::Receipt;
  reg_.roll_.barcode(isBlank(type) ? "CODE128" : type, data, where);
  if (!caption.empty()) reg_.roll_.centered(caption, {}, where);
  return reg_.afterPrinting(rc::kOk);
}

// The cut is shown as a line on the roll. It is accepted in any state and leaves an open document
// open.
int Documents::cut() {
  reg_.roll_.centered("- - - - - - taglio - - - - - -");
  return reg_.afterPrinting(rc::kOk);
}

}  // namespace vok::sim
