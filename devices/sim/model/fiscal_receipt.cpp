/*
 * Takes a fiscal receipt from Ready through FiscalOpen, AwaitingPayment and AwaitingClose back to
 * Ready. Sales, corrections and adjustments append signed lines to the receipt in hand; payments
 * are compared with its total and move the status on; close() numbers the receipt and carries it
 * to the journal and the totals. Requests are checked in full before anything is printed or
 * stored, so a refused one leaves the receipt as it was. sale() and payment() also serve an open
 * slip document, which Documents closes.
 */
#include "devices/sim/model/fiscal_receipt.h"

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
  // The result is used as an index into the descriptors, hence the upper limit.
  if (!n || *n > kDepartments) return std::nullopt;
  return *n == 0 ? 1 : static_cast<int>(*n);
}

// A payment with no description counts as cash. This matters in payment(), where only cash may
// exceed the amount due.
bool isCash(std::string_view description) {
  return isBlank(description) || text::equalsNoCase(description, "Contati") ||
         text::equalsNoCase(description, "Contanti") || text::equalsNoCase(description, "Cash");
}

// Takes tenths of a percent: 100 gives "10%" and 125 gives "12,5%".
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

int FiscalReceipt::open() {
  if (reg_.status_ != Status::Ready) return rc::kWrongState;
  if (reg_.journal_.full()) return rc::kJournalFull;
  // Applies only with the flag on; the receipt is then refused while a drawer is open.
  if (reg_.presets_.flagOn(flag::kDrawerMustBeClosed) && reg_.anyDrawerOpen())
    return rc::kWrongState;
  reg_.receipt_ = Receipt{};
  reg_.roll_.beginDocument();
  reg_.printHeader("");
  reg_.status_ = Status::FiscalOpen;
  reg_.save();
  return reg_.afterPrinting(rc::kOk);
}

int FiscalReceipt::sale(const ItemRequest& r) {
  if (reg_.status_ != Status::FiscalOpen && reg_.status_ != Status::Document)
    return rc::kWrongState;
  const std::optional<int64_t> amount = parseAmount(r.amount);
  const std::optional<int> dept = departmentOf(r.department);
  if (!amount || *amount == 0 || *amount > kMaxAmount || !dept) return rc::kBadValues;
  if (r.totalizer < 0 || r.totalizer > kTotalizers) return rc::kBadValues;
  // Refunds are kept as negative amounts. A refund may bring the total down to exactly 0 but not
  // below: with a total of 500, refunding 600 gives -100 and is refused.
  const int64_t signedAmount = r.refund ? -*amount : *amount;
  if (reg_.receipt_.total() + signedAmount < 0) return rc::kNegativeTotal;
  if (reg_.receipt_.total() + signedAmount > 100 * kMaxAmount) return rc::kOverflow;
  ReceiptLine line;
  line.kind = r.refund ? ReceiptLine::Kind::Refund : ReceiptLine::Kind::Sale;
  line.description = isBlank(r.description) ? reg_.presets_.descriptors[*dept] : r.description;
  line.amount = signedAmount;
  line.department = *dept;
  line.totalizer = r.totalizer;
  if (r.refund) reg_.roll_.line(reg_.presets_.couponText);
  reg_.printAmountLine(line.description, signedAmount);
  for (const std::string& extra : r.extraLines)
    if (!extra.empty()) reg_.roll_.line("  " + extra);
  reg_.receipt_.lines.push_back(line);
  // A new item ends the effect of a subtotal, so the next discount applies to this item and not to
  // the whole receipt.
  reg_.receipt_.subtotal = false;
  // Totalizer 0 means none. A refund raises the count like a sale but lowers the amount.
  if (r.totalizer > 0) {
    Totalizer& t = reg_.presets_.totalizers[r.totalizer];
    ++t.count;
    t.amount += signedAmount;
  }
  reg_.save();
  return reg_.afterPrinting(rc::kOk);
}

// Voids the last item by adding an opposite line; the original line stays in the receipt.
int FiscalReceipt::correction() {
  if (reg_.status_ != Status::FiscalOpen) return rc::kWrongState;
  const ReceiptLine* last = reg_.receipt_.lastItem();
  if (!last) return rc::kWrongState;
  ReceiptLine v;
  v.kind = ReceiptLine::Kind::Void;
  v.description = last->description;
  // Takes lastItemNet(), the same figure adjustment() works on, and not the amount of the item's
  // own line.
  v.amount = -reg_.receipt_.lastItemNet();
  v.department = last->department;
  if (reg_.receipt_.total() + v.amount < 0) return rc::kNegativeTotal;
  reg_.roll_.line(reg_.presets_.voidText);
  reg_.printAmountLine(v.description, v.amount);
  reg_.receipt_.lines.push_back(v);
  reg_.save();
  return reg_.afterPrinting(rc::kOk);
}

// Discounts or increases either the whole receipt, right after a subtotal, or else the last item.
// The subtotal mark is left set, so a second adjustment in a row works on the new total.
int FiscalReceipt::adjustment(const std::string& amountText, const std::string& description,
                              bool increase) {
  if (reg_.status_ != Status::FiscalOpen) return rc::kWrongState;
  const ReceiptLine* last = reg_.receipt_.lastItem();
  if (!reg_.receipt_.subtotal && !last) return rc::kWrongState;
  const int64_t base = reg_.receipt_.subtotal ? reg_.receipt_.total() : reg_.receipt_.lastItemNet();
  int64_t amount = 0;
  std::string label = isBlank(description) ? (increase ? "MAGGIORAZIONE" : "SCONTO") : description;
  // The percentage reading is tried first; only text that is not a percentage is read as an
  // amount.
  if (std::optional<int64_t> pct = parsePercent(amountText)) {
    // The percentage is in tenths, so the divisor is 1000 and the 500 rounds to the nearest unit:
    // 10% of 1999 is (1999 * 100 + 500) / 1000 = 200.
    amount = (base * *pct + 500) / 1000;
    label += " " + percentText(*pct);
  } else if (std::optional<int64_t> a = parseAmount(amountText)) {
    amount = *a;
  } else {
    return rc::kBadValues;
  }
  // Also catches a percentage that rounds to nothing: 10% of 4 gives 900 / 1000 = 0.
  if (amount <= 0 || amount > kMaxAmount) return rc::kBadValues;
  // A discount may equal its base, so 100% is accepted, but it cannot exceed it.
  if (!increase && (base <= 0 || amount > base)) return rc::kBadDiscount;
  ReceiptLine l;
  l.kind = increase ? ReceiptLine::Kind::Increase : ReceiptLine::Kind::Discount;
  l.description = label;
  l.amount = increase ? amount : -amount;
  l.department = last ? last->department : 1;
  reg_.printAmountLine(label, l.amount);
  reg_.receipt_.lines.push_back(l);
  reg_.save();
  return reg_.afterPrinting(rc::kOk);
}

// Also allowed between partial payments. It changes no amount, only the base of the next
// adjustment.
int FiscalReceipt::subtotal() {
  if (reg_.status_ != Status::FiscalOpen && reg_.status_ != Status::AwaitingPayment)
    return rc::kWrongState;
  if (!reg_.receipt_.hasItems()) return rc::kWrongState;
  reg_.printAmountLine("SUBTOTALE", reg_.receipt_.total(), {true});
  reg_.receipt_.subtotal = true;
  reg_.save();
  return reg_.afterPrinting(rc::kOk);
}

int FiscalReceipt::payment(const std::string& amountText, const std::string& description,
                           const std::vector<std::string>& lines, bool unpaid) {
  const bool slip =
      reg_.status_ == Status::Document;  // an invoice takes its payments and stays open
  if (reg_.status_ != Status::FiscalOpen && reg_.status_ != Status::AwaitingPayment && !slip)
    return rc::kWrongState;
  if (!reg_.receipt_.hasItems()) return rc::kWrongState;
  const int64_t due = reg_.receipt_.due();
  int64_t amount = due;
  if (!isBlank(amountText)) {
    std::optional<int64_t> a = parseAmount(amountText);
    if (!a) return rc::kBadValues;
    amount = *a;
  }
  // Zero is accepted only when nothing is due. A receipt whose refunds cancel its sales needs such
  // a payment, because that is how it reaches AwaitingClose.
  if (amount > kMaxAmount || (amount == 0 && due > 0)) return rc::kBadValues;
  const bool cash = !unpaid && isCash(description);
  // Change is given only on cash, so other payments cannot exceed what is due; for cash the change
  // itself has a preset limit.
  if (!cash && amount > due) return rc::kBadValues;
  if (cash && amount - due > reg_.presets_.numericValue(numeric::kMaxChange, 100000))
    return rc::kBadValues;
  // The first payment moves the status out of FiscalOpen, so the total is printed once even when
  // several payments follow.
  if (reg_.status_ == Status::FiscalOpen)
    reg_.printAmountLine("TOTALE EURO", reg_.receipt_.total(), {true, true, false, false});
  std::string label = unpaid ? (isBlank(description) ? reg_.presets_.descriptors[15] : description)
                      : cash ? reg_.presets_.descriptors[11]
                             : text::upperAscii(description);
  reg_.printAmountLine(label, amount);
  for (const std::string& extra : lines)
    if (!extra.empty()) reg_.roll_.line("  " + extra);
  reg_.receipt_.payments.push_back({label, amount, cash, unpaid});
  // A slip keeps its Document status and does not print change or remainder here; slipClose()
  // prints the payments.
  if (slip) {
    reg_.save();
    return reg_.afterPrinting(rc::kOk);
  }
  // With a total of 1000, a payment of 400 prints 600 still to pay and waits for more; 1000 in
  // cash then brings the paid sum to 1400, prints 400 of change and waits for the close.
  if (reg_.receipt_.paid() >= reg_.receipt_.total()) {
    if (reg_.receipt_.change() > 0) reg_.printAmountLine("RESTO", reg_.receipt_.change());
    reg_.status_ = Status::AwaitingClose;
  } else {
    reg_.printAmountLine("DA PAGARE", reg_.receipt_.due());
    reg_.status_ = Status::AwaitingPayment;
  }
  reg_.save();
  return reg_.afterPrinting(rc::kOk);
}

// Only marks the receipt as annulled. The status becomes AwaitingClose, so close() must still be
// called before another document can open.
int FiscalReceipt::cancel() {
  switch (reg_.status_) {
    case Status::FiscalOpen:
    case Status::AwaitingPayment:
    case Status::AwaitingClose:
      reg_.roll_.centered("ANNULLO SCONTRINO", {true});
      reg_.receipt_.annulled = true;
      reg_.status_ = Status::AwaitingClose;
      break;
    case Status::Appendix:
      reg_.roll_.centered("APPENDICE ANNULLATA");
      // An appendix is numbered and finished at once. The empty receipt marked as annulled then
      // tells close() that nothing is left to record.
      reg_.finishDocument(DocKind::NonFiscal, ++reg_.nonFiscalNumber_, 0);
      reg_.receipt_ = Receipt{};
      reg_.receipt_.annulled = true;
      reg_.status_ = Status::AwaitingClose;
      break;
    default:
      return rc::kWrongState;
  }
  reg_.save();
  return reg_.afterPrinting(rc::kOk);
}

// An annulled receipt uses up a number as well, but goes to the journal with a total of 0 and
// stays out of the grand total. It is still passed to day_.add(), with its annulled mark. The
// caller empties the receipt afterwards.
void FiscalReceipt::finish(bool annulled) {
  ++reg_.receiptNumber_;
  if (!annulled) reg_.printPromotions();
  if (annulled) reg_.roll_.centered("SCONTRINO ANNULLATO", {true});
  reg_.printFooter(annulled ? "ANNULLATO" : "SCONTRINO", reg_.receiptNumber_, true);
  reg_.finishDocument(annulled ? DocKind::Annulled : DocKind::Fiscal, reg_.receiptNumber_,
                      annulled ? 0 : reg_.receipt_.total());
  reg_.day_.add(reg_.receipt_);
  if (!annulled) reg_.grandTotal_ += reg_.receipt_.total();
}

int FiscalReceipt::close() {
  if (reg_.status_ != Status::AwaitingClose) return rc::kWrongState;
  // True after a cancelled appendix or a receipt cancelled before its first item: the roll is
  // ended, but no number is taken and nothing is added to the totals.
  if (reg_.receipt_.annulled && !reg_.receipt_.hasItems()) {
    reg_.roll_.endDocument();
  } else {
    finish(reg_.receipt_.annulled);
  }
  reg_.receipt_ = Receipt{};
  reg_.status_ = Status::Ready;
  reg_.save();
  // By now the receipt is closed and saved, whatever the printing answers; calling close() again
  // would get kWrongState.
  const int printed = reg_.afterPrinting(rc::kOk);
  // Postponed printing: the receipt is closed and in the journal, the printer still prints it.
  if (printed != rc::kOk || !reg_.presets_.flagOn(flag::kPrintPostponed)) return printed;
  reg_.printInBackground();
  // Here this code means that printing is still going on, not that the close failed.
  return rc::kPrinterCondition;
}

}  // namespace vok::sim
