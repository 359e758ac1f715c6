// The fiscal receipt: open, sales and refunds, corrections, discounts and increases,
// subtotal, payments with change, cancellation and closing.
#include <cstdio>

#include "devices/sim/model/money.h"
#include "devices/sim/model/register.h"
#include "platform/text.h"

namespace vok::sim {

namespace {

// Department field: empty or "0" is department 1.
std::optional<int> departmentOf(std::string_view field) {
  if (isBlank(field)) return 1;
  std::optional<int64_t> n = parseAmount(field);
  if (!n || *n > kDepartments) return std::nullopt;
  return *n == 0 ? 1 : static_cast<int>(*n);
}

// A missing description counts as cash, and letter case is ignored. payment relies on this, since
// it accepts more than the sum due for cash alone.
bool isCash(std::string_view description) {
  return isBlank(description) || text::equalsNoCase(description, "Contati") ||
         text::equalsNoCase(description, "Contanti") || text::equalsNoCase(description, "Cash");
}

// Percentages are held in tenths: 100 becomes 10% and 125 becomes 12,5%, with the decimal left out
// when it is zero.
std::string percentText(int64_t tenths) {
  char buf[48];
  if (tenths % 10 == 0)
    std::snprintf(buf, sizeof buf, "%lld%%", static_cast<long long>(tenths / 10));
  else
    std::snprintf(buf, sizeof buf, "%lld,%lld%%", static_cast<long long>(tenths / 10),
                  static_cast<long long>(tenths % 10));
  return buf;
}

}  // namespace

bool Register::paperGuard() {
  if (faults_.active(FaultKind::PaperEnd)) return false;
  if (paperCountdown_ > 0 && --paperCountdown_ == 0) {
    faults_.set(FaultKind::PaperEnd, true);
    later(0, [this] { emit({RegisterEvent::Kind::FiscalText, 0, 0, 0, "FINE CARTA"}); });
    return false;
  }
  return true;
}

void Register::paperEndsAfter(int lines) {
  paperCountdown_ = lines > 0 ? lines + 1 : 0;
  if (lines == 0) faults_.set(FaultKind::PaperEnd, true);
  save();
}

int Register::afterPrinting(int result, bool report) {
  if (roll_.hasLost()) {
    for (std::string& l : roll_.takeLost()) pendingLines_.push_back(std::move(l));
    // A lost report line holds the register in FiscalReport until printRecovery or abortPrinting.
    // A lost receipt line leaves the status as it is, so the receipt can go on.
    if (report) status_ = Status::FiscalReport;
    save();
    return rc::kPrinterCondition;
  }
  if (roll_.takeWriteFailure()) return rc::kPrinterCondition;
  return result;
}

void Register::printAmountLine(std::string_view text, int64_t amount, PrintAttrs attrs) {
  roll_.columns(text, formatAmount(amount), attrs,
                status_ == Status::Document ? Station::Slip : Station::Receipt);
}

void Register::printHeader(std::string_view title) {
  for (int i = 1; i <= kLinesPerTable; ++i) {
    const PresetLine& l = presets_.line(LineTable::Header, i);
    // A logo wins over text. The attribute bit of value 2 selects bold, so 3 prints bold and 5
    // does not; a line with neither logo nor text takes no space.
    if (l.logo > 0)
      roll_.centered("[LOGO " + std::to_string(l.logo) + "]");
    else if (!l.text.empty())
      roll_.centered(l.text, {l.attributes & 2 ? true : false, l.size > 1, false, false});
  }
  if (!title.empty()) roll_.centered(title, {true});
  roll_.rule();
  roll_.columns("", "EURO");
}

void Register::printFooter(std::string_view documentName, int number, bool withCourtesy) {
  roll_.rule();
  const std::optional<com::DateParts> p = com::dateToParts(now());
  char when[32] = "";
  if (p)
    std::snprintf(when, sizeof when, "%02d-%02d-%04d %02d:%02d", p->day, p->month, p->year, p->hour,
                  p->minute);
  char doc[48];
  std::snprintf(doc, sizeof doc, "%.*s N. %04d", static_cast<int>(documentName.size()),
                documentName.data(), number);
  roll_.columns(when, doc);
  if (!withCourtesy) {
    roll_.rule('=');
    return;
  }
  if (!presets_.cashierCode.empty() || !presets_.tillCode.empty())
    roll_.line("CASSA " + presets_.tillCode + "  CASSIERE " + presets_.cashierCode +
               (presets_.waiterCode.empty() ? "" : "  CAMERIERE " + presets_.waiterCode));
  if (presets_.operatorIdPrint) roll_.line("OPERATORE " + std::to_string(presets_.currentOperator));
  for (int i = 1; i <= kLinesPerTable; ++i) {
    const PresetLine& l = presets_.line(LineTable::Courtesy, i);
    if (!l.text.empty()) roll_.centered(l.text);
  }
  for (int i = 1; i <= kLinesPerTable; ++i) {
    const PresetLine& l = presets_.line(LineTable::Raee, i);
    if (!l.text.empty()) roll_.centered(l.text);
  }
  roll_.centered("MF " + identity_.serial, {true});
  roll_.rule('=');
}

void Register::printPromotions() {
  for (const std::string& p : presets_.promotions) roll_.centered(p);
  // Queued texts are printed once and dropped, while the programmed logos below come back on each
  // receipt that is not annulled.
  presets_.promotions.clear();
  // The promotional logos programmed, with the texts of their groups.
  for (int i = 1; i <= kLogos; ++i) {
    const Logo& logo = presets_.logos[i];
    if (!logo.set) continue;
    roll_.centered("[LOGO PROMOZIONALE " + std::to_string(i) + "]");
    for (const Logo::Group& g : logo.groups)
      if (!g.text.empty()) roll_.centered(g.text);
  }
}

void Register::finishDocument(DocKind kind, int number, int64_t total) {
  JournalDoc doc;
  doc.z = memory_.lastNumber() + 1;
  doc.number = number;
  doc.when = now();
  doc.kind = kind;
  doc.total = total;
  doc.lines = roll_.endDocument();
  if (kind == DocKind::NonFiscal && !presets_.flagOn(flag::kKeepNonFiscal)) return;
  (void)journal_.append(doc);  // fullness is refused before a document is begun
}

bool Register::drawerOpenAny() const {
  for (int d = 1; d <= Peripherals::kDrawers; ++d)
    if (periph_.drawerOpen[d]) return true;
  return false;
}

int Register::fiscalOpen() {
  if (status_ != Status::Ready) return rc::kWrongState;
  if (journal_.full()) return rc::kJournalFull;
  if (presets_.flagOn(flag::kDrawerMustBeClosed) && drawerOpenAny()) return rc::kWrongState;
  // The earlier receipt is dropped after the checks have passed, and the new one counts as open
  // even if its header meets the end of the paper.
  receipt_ = Receipt{};
  roll_.beginDocument();
  printHeader("");
  status_ = Status::FiscalOpen;
  save();
  return afterPrinting(rc::kOk);
}

// Checks come first, so a refused item leaves the paper, the receipt and the totalizers untouched.
// Besides a receipt this serves an open Document, where amounts print on the slip.
int Register::sale(const ItemRequest& r) {
  if (status_ != Status::FiscalOpen && status_ != Status::Document) return rc::kWrongState;
  const std::optional<int64_t> amount = parseAmount(r.amount);
  const std::optional<int> dept = departmentOf(r.department);
  if (!amount || *amount == 0 || *amount > kMaxAmount || !dept) return rc::kBadValues;
  if (r.totalizer < 0 || r.totalizer > kTotalizers) return rc::kBadValues;
  const int64_t signedAmount = r.refund ? -*amount : *amount;
  // The receipt may go down to zero but not below: with a total of 500 a refund of 500 passes and
  // one of 700 gives kNegativeTotal.
  if (receipt_.total() + signedAmount < 0) return rc::kNegativeTotal;
  if (receipt_.total() + signedAmount > 100 * kMaxAmount) return rc::kOverflow;
  ReceiptLine line;
  line.kind = r.refund ? ReceiptLine::Kind::Refund : ReceiptLine::Kind::Sale;
  line.description = isBlank(r.description) ? presets_.descriptors[*dept] : r.description;
  line.amount = signedAmount;
  line.department = *dept;
  line.totalizer = r.totalizer;
  if (r.refund) roll_.line(presets_.couponText);
  printAmountLine(line.description, signedAmount);
  for (const std::string& extra : r.extraLines)
    if (!extra.empty()) roll_.line("  " + extra);
  receipt_.lines.push_back(line);
  // A new item ends the effect of a subtotal, so a following discount works on the item instead of
  // the whole receipt.
  receipt_.subtotal = false;
  // Totalizer 0 means none. A refund raises the count like a sale but lowers the amount.
  if (r.totalizer > 0) {
    Totalizer& t = presets_.totalizers[r.totalizer];
    ++t.count;
    t.amount += signedAmount;
  }
  save();
  return afterPrinting(rc::kOk);
}

int Register::correction() {
  if (status_ != Status::FiscalOpen) return rc::kWrongState;
  const ReceiptLine* last = receipt_.lastItem();
  if (!last) return rc::kWrongState;
  ReceiptLine v;
  v.kind = ReceiptLine::Kind::Void;
  v.description = last->description;
  // The item stays on the receipt and is balanced by a new line of opposite sign: a net of 900
  // gives a Void line of -900.
  v.amount = -receipt_.lastItemNet();
  v.department = last->department;
  if (receipt_.total() + v.amount < 0) return rc::kNegativeTotal;
  roll_.line(presets_.voidText);
  printAmountLine(v.description, v.amount);
  receipt_.lines.push_back(v);
  save();
  return afterPrinting(rc::kOk);
}

int Register::adjustment(const std::string& amountText, const std::string& description,
                         bool increase) {
  if (status_ != Status::FiscalOpen) return rc::kWrongState;
  const ReceiptLine* last = receipt_.lastItem();
  if (!receipt_.subtotal && !last) return rc::kWrongState;
  // After a subtotal the adjustment applies to the whole receipt, otherwise to the last item. The
  // flag is not cleared here, so several adjustments in a row can follow one subtotal.
  const int64_t base = receipt_.subtotal ? receipt_.total() : receipt_.lastItemNet();
  int64_t amount = 0;
  std::string label = isBlank(description) ? (increase ? "MAGGIORAZIONE" : "SCONTO") : description;
  if (std::optional<int64_t> pct = parsePercent(amountText)) {
    // The percentage is in tenths, hence 1000, and adding 500 rounds to the nearest unit: 10% of
    // 1999 is (199900 + 500) / 1000 = 200.
    amount = (base * *pct + 500) / 1000;
    label += " " + percentText(*pct);
  } else if (std::optional<int64_t> a = parseAmount(amountText)) {
    amount = *a;
  } else {
    return rc::kBadValues;
  }
  // This also stops a percentage that rounds away: 10% of 4 gives 900 / 1000 = 0 and is refused.
  if (amount <= 0 || amount > kMaxAmount) return rc::kBadValues;
  // A discount may equal its base but not exceed it, so it cannot push that base below zero.
  if (!increase && (base <= 0 || amount > base)) return rc::kBadDiscount;
  ReceiptLine l;
  l.kind = increase ? ReceiptLine::Kind::Increase : ReceiptLine::Kind::Discount;
  l.description = label;
  l.amount = increase ? amount : -amount;
  l.department = last ? last->department : 1;
  printAmountLine(label, l.amount);
  receipt_.lines.push_back(l);
  save();
  return afterPrinting(rc::kOk);
}

int Register::subtotal() {
  if (status_ != Status::FiscalOpen && status_ != Status::AwaitingPayment) return rc::kWrongState;
  if (!receipt_.hasItems()) return rc::kWrongState;
  printAmountLine("SUBTOTALE", receipt_.total(), {true});
  receipt_.subtotal = true;
  save();
  return afterPrinting(rc::kOk);
}

// Takes one payment, whole or partial, and moves the receipt on: AwaitingPayment while something
// is due, AwaitingClose once the total is covered. A Document keeps its status. All refusals come
// before the first printed line.
int Register::payment(const std::string& amountText, const std::string& description,
                      const std::vector<std::string>& lines, bool unpaid) {
  const bool slip = status_ == Status::Document;  // an invoice takes its payments and stays open
  if (status_ != Status::FiscalOpen && status_ != Status::AwaitingPayment && !slip)
    return rc::kWrongState;
  if (!receipt_.hasItems()) return rc::kWrongState;
  const int64_t due = receipt_.due();
  // A blank amount pays exactly what is still due.
  int64_t amount = due;
  if (!isBlank(amountText)) {
    std::optional<int64_t> a = parseAmount(amountText);
    if (!a) return rc::kBadValues;
    amount = *a;
  }
  // Zero is accepted when nothing is due, so a receipt whose total is zero can still be paid and
  // closed.
  if (amount > kMaxAmount || (amount == 0 && due > 0)) return rc::kBadValues;
  const bool cash = !unpaid && isCash(description);
  if (!cash && amount > due) return rc::kBadValues;
  // The limit is on the change, not on the sum handed over: 2000 in cash for 1250 due leaves 750
  // to compare with the preset maximum.
  if (cash && amount - due > presets_.numericValue(numeric::kMaxChange, 100000))
    return rc::kBadValues;
  // The status leaves FiscalOpen with the first payment, so the total is printed once however many
  // payments follow.
  if (status_ == Status::FiscalOpen)
    printAmountLine("TOTALE EURO", receipt_.total(), {true, true, false, false});
  std::string label = unpaid ? (isBlank(description) ? presets_.descriptors[15] : description)
                      : cash ? presets_.descriptors[11]
                             : text::upperAscii(description);
  printAmountLine(label, amount);
  for (const std::string& extra : lines)
    if (!extra.empty()) roll_.line("  " + extra);
  receipt_.payments.push_back({label, amount, cash, unpaid});
  if (slip) {
    save();
    return afterPrinting(rc::kOk);
  }
  // For a total of 3000, a card payment of 1000 prints 2000 still to pay; then 5000 in cash brings
  // the paid sum to 6000 and prints 3000 as RESTO.
  if (receipt_.paid() >= receipt_.total()) {
    if (receipt_.change() > 0) printAmountLine("RESTO", receipt_.change());
    status_ = Status::AwaitingClose;
  } else {
    printAmountLine("DA PAGARE", receipt_.due());
    status_ = Status::AwaitingPayment;
  }
  save();
  return afterPrinting(rc::kOk);
}

int Register::cancel() {
  switch (status_) {
    case Status::FiscalOpen:
    case Status::AwaitingPayment:
    case Status::AwaitingClose:
      roll_.centered("ANNULLO SCONTRINO", {true});
      // Marking is enough here; the number, the footer and the journal entry of a receipt with
      // items follow when fiscalClose runs.
      receipt_.annulled = true;
      status_ = Status::AwaitingClose;
      break;
    case Status::Appendix:
      roll_.centered("APPENDICE ANNULLATA");
      finishDocument(DocKind::NonFiscal, ++nonFiscalNumber_, 0);
      // The fresh receipt has no items, so with the annulled mark fiscalClose just ends the roll's
      // document and uses no receipt number.
      receipt_ = Receipt{};
      receipt_.annulled = true;
      status_ = Status::AwaitingClose;
      break;
    default:
      return rc::kWrongState;
  }
  save();
  return afterPrinting(rc::kOk);
}

void Register::closeReceipt(bool annulled) {
  // Annulled receipts with items use up a number too. The footer must be printed before
  // finishDocument, which takes the lines off the roll for the journal.
  ++receiptNumber_;
  if (!annulled) printPromotions();
  if (annulled) roll_.centered("SCONTRINO ANNULLATO", {true});
  printFooter(annulled ? "ANNULLATO" : "SCONTRINO", receiptNumber_, true);
  finishDocument(annulled ? DocKind::Annulled : DocKind::Fiscal, receiptNumber_,
                 annulled ? 0 : receipt_.total());
  day_.add(receipt_);
  if (!annulled) grandTotal_ += receipt_.total();
}

int Register::fiscalClose() {
  if (status_ != Status::AwaitingClose) return rc::kWrongState;
  // An annulled receipt without items leaves no number, journal entry or day total.
  if (receipt_.annulled && !receipt_.hasItems()) {
    roll_.endDocument();
  } else {
    closeReceipt(receipt_.annulled);
  }
  receipt_ = Receipt{};
  status_ = Status::Ready;
  save();
  return afterPrinting(rc::kOk);
}

int Register::printRecovery() {
  if (faults_.printerCondition() != printer::kReady) return rc::kPrinterCondition;
  std::vector<std::string> lines = std::move(pendingLines_);
  pendingLines_.clear();
  roll_.reprint(lines);
  if (status_ == Status::FiscalReport) status_ = Status::Ready;
  save();
  return afterPrinting(rc::kOk, true);
}

int Register::abortPrinting() {
  // Steps of a journal read may still be waiting in later(). The new generation makes them stop
  // without emitting anything, not even the end event that journalReadAbort sends.
  ++journalReadGeneration_;
  journalReading_ = false;
  pendingLines_.clear();
  if (status_ == Status::FiscalReport) status_ = Status::Ready;
  save();
  return rc::kOk;
}

}  // namespace vok::sim
