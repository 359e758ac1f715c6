// The application control's receipt (management mode), its status and the presetting
// tables. A refusal answers 8 and leaves its reason for App_GetStatus.
#include <cctype>

#include "devices/sim/model/money.h"
#include "devices/sim/model/register.h"
#include "platform/text.h"

namespace vok::sim {

namespace {

// Runs a sales receipt as a sequence of states held in status_: opening needs Ready, sales and
// adjustments need FiscalOpen, and a payment that leaves something due moves to AwaitingPayment
// until a covering one closes the receipt and returns to Ready. The steps share receipt_, whose
// lines and payments are what later cancellations search. Requests are checked before anything is
// printed or stored, so a refusal leaves the receipt as it was. Refusals go through appFail and
// successes through appOk, which together maintain the reason that appStatus reports. The
// presetting tables are handled apart from this sequence, by one method that describes, reads or
// writes an item.
constexpr int kMaxQuantity = 9999;
// Limits descriptors written through preset. A description passed straight to appSale is not
// measured against it.
constexpr size_t kMaxDescriptor = 24;

// A blank quantity means one piece. Text that does not parse gives nullopt, while a typed 0 comes
// back as 0, so appSale can answer the two cases with different reasons.
std::optional<int64_t> quantityOf(std::string_view field) {
  if (isBlank(field)) return 1;
  return parseAmount(field);
}

// Accepts either 11 digits or 16 letters and digits; just length and character class are tested,
// with no check character calculated. The cast to unsigned char is needed because the ctype
// functions are undefined for negative char values.
bool validFiscalCode(std::string_view code) {
  if (code.size() == 11) {
    for (char c : code)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
  }
  if (code.size() != 16) return false;
  for (char c : code)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// The presetting tables' valid item numbers.
bool validItem(char table, int32_t id) {
  // preset calls this before it touches a table, so its array accesses rely on these ranges. Table
  // T joins two sources: ids 1 to 5 are the register's own counters and totals, and id 6 onwards
  // maps to totalizers[id - 5], so 6 is totalizer 1.
  switch (table) {
    case 'D':
      return id >= 1 && id <= 30;
    case 'A':
      return id >= 1 && id <= 3;
    case 'F':
      return id >= 1 && id <= 10;
    case 'T':
      return id >= 1 && id <= 5 + kTotalizers;
    case 'N':
      return id >= 1 && id <= 400;
    default:
      return false;
  }
}

}  // namespace

// Stores the reason before answering, because the returned code is the same for each refusal and
// cannot tell them apart.
int Register::appFail(int reason) {
  appError_ = reason;
  save();
  return rc::kApplicationCondition;
}

// Clears the reason left by an earlier refusal, so a status read after a success shows none. The
// save is skipped when there was nothing to clear.
int Register::appOk() {
  if (appError_ != app::kNone) {
    appError_ = app::kNone;
    save();
  }
  return rc::kOk;
}

int Register::appOpen(int, const std::string&, const std::string&) {
  if (status_ != Status::Ready) return appFail(app::kReceiptOpen);
  if (presets_.flagOn(flag::kDrawerMustBeClosed) && drawerOpenAny())
    return appFail(app::kDrawerMustBeClosed);
  // A failure of fiscalOpen is returned with its own code and does not pass through appFail here,
  // so the caller has to look at the return code as well as the stored reason.
  const int r = fiscalOpen();
  return r == rc::kOk ? appOk() : r;
}

int Register::appSale(const AppItem& item, bool cancelIt, bool returnGoods) {
  if (status_ != Status::FiscalOpen) return appFail(app::kWrongSequence);
  // The checks run from quantity to price to department, and the first that fails decides the
  // reason. Nothing has been printed yet, so any of them may return at once.
  const std::optional<int64_t> qty = quantityOf(item.quantity);
  if (!qty) return appFail(app::kLimitExceeded);
  if (*qty == 0) return appFail(app::kQuantityZero);
  if (*qty > kMaxQuantity) return appFail(app::kQuantityLimit);
  if (isBlank(item.price)) return appFail(app::kNoAmount);
  const std::optional<int64_t> price = parseAmount(item.price);
  if (!price) return appFail(app::kLimitExceeded);
  if (*price == 0) return appFail(app::kAmountZero);
  int dept = 1;
  // A blank or zero department falls back to department 1; a number above kDepartments is refused.
  // This also keeps dept valid as an index into the descriptors below.
  if (!isBlank(item.department)) {
    std::optional<int64_t> d = parseAmount(item.department);
    if (!d || *d > kDepartments) return appFail(app::kNoDepartment);
    dept = *d == 0 ? 1 : static_cast<int>(*d);
  }
  const int64_t amount = *qty * *price;
  if (amount > kMaxAmount) return appFail(app::kLimitExceeded);
  std::string description =
      isBlank(item.description) ? presets_.descriptors[dept] : item.description;
  // The code becomes part of the line's text: code A1 with description PANE gives "A1 PANE".
  // Cancelling compares that whole text, so the cancel request must carry the same code and
  // description as the sale.
  if (!isBlank(item.code)) description = item.code + " " + description;
  // Returned goods are kept as negative amounts. Two pieces at 150 give 300 for a sale and -300
  // for a return.
  const int64_t signedAmount = returnGoods ? -amount : amount;
  if (cancelIt) {
    // The cancelled line must be one of this receipt's, not cancelled already.
    const ReceiptLine::Kind wanted =
        returnGoods ? ReceiptLine::Kind::Refund : ReceiptLine::Kind::Sale;
    // Counts matching lines less the voids that already cancelled them. Two identical sales of 300
    // and one void of -300 leave 1, so one more cancel is accepted; after it the count is 0 and
    // the next is refused. For a return the signs are swapped and the void is +300.
    int64_t standing = 0;
    for (const ReceiptLine& l : receipt_.lines) {
      if (l.description != description) continue;
      if (l.kind == wanted && l.amount == signedAmount) standing += 1;
      if (l.kind == ReceiptLine::Kind::Void && l.amount == -signedAmount) standing -= 1;
    }
    if (standing <= 0) return appFail(app::kNoSuchElement);
    // A line can exist and still not be removable. With a sale of 300 and a discount of 100 the
    // total is 200, and taking the 300 away would leave -100.
    if (receipt_.total() - signedAmount < 0) return appFail(app::kNegativeTicket);
    roll_.line(presets_.voidText);
    printAmountLine(description, -signedAmount);
    // The original line stays and a Void line with the opposite amount is added. The count above
    // depends on both being present.
    receipt_.lines.push_back({ReceiptLine::Kind::Void, description, -signedAmount, dept, 0});
    save();
    return afterPrinting(appOk());
  }
  if (receipt_.total() + signedAmount < 0) return appFail(app::kNegativeTicket);
  if (returnGoods) roll_.line(presets_.couponText);
  if (*qty > 1) roll_.line(std::to_string(*qty) + " X " + formatAmount(*price));
  printAmountLine(description, signedAmount);
  receipt_.lines.push_back({returnGoods ? ReceiptLine::Kind::Refund : ReceiptLine::Kind::Sale,
                            description, signedAmount, dept, 0});
  // A new item ends the subtotal condition, so the next adjustment applies to this item unless the
  // caller asks for the subtotal explicitly.
  receipt_.subtotal = false;
  save();
  return afterPrinting(appOk());
}

int Register::appAdjustment(int type, int onSubtotal, const std::string& amountText,
                            const std::string& description, bool cancelIt) {
  if (status_ != Status::FiscalOpen) return appFail(app::kWrongSequence);
  if (type < 1 || type > 4) return appFail(app::kNotHandled);
  // Types 1 and 2 are discounts, 3 and 4 increases; the even types are percentages and the odd
  // ones fixed amounts.
  const bool increase = type >= 3;
  const bool percent = type == 2 || type == 4;
  const ReceiptLine* last = receipt_.lastItem();
  // The adjustment works on the whole receipt when the caller says so or when a subtotal is in
  // force. Otherwise it needs a last item to work on, and without one the request is out of
  // sequence.
  const bool onTotal = onSubtotal != 0 || receipt_.subtotal;
  if (!onTotal && !last) return appFail(app::kWrongSequence);
  const int64_t base = onTotal ? receipt_.total() : receipt_.lastItemNet();
  std::string amountField = amountText;
  if (percent && !amountField.empty() && amountField.back() == '%') amountField.pop_back();
  const std::optional<int64_t> value = parseAmount(amountField);
  if (!value) return appFail(app::kNoAmount);
  if (*value == 0) return appFail(app::kAmountZero);
  if (percent && *value > 100) return appFail(app::kLimitExceeded);
  // Adding 50 before the division rounds a half upwards: 10 per cent of 1005 is (10050 + 50) / 100
  // = 101, where plain division would give 100.
  const int64_t amount = percent ? (base * *value + 50) / 100 : *value;
  if (amount > kMaxAmount) return appFail(app::kLimitExceeded);
  if (!increase && amount > base) return appFail(app::kDiscountOverAmount);
  const int64_t signedAmount = increase ? amount : -amount;
  std::string label = isBlank(description) ? (increase ? "MAGGIORAZIONE" : "SCONTO") : description;
  // The rate is made part of the label, so "SCONTO 10%" and "SCONTO 20%" are different texts when
  // a cancellation looks for its line.
  if (percent) label += " " + std::to_string(*value) + "%";
  const ReceiptLine::Kind kind =
      increase ? ReceiptLine::Kind::Increase : ReceiptLine::Kind::Discount;
  if (cancelIt) {
    // The adjustment cancelled is the last one of this kind and text (a percentage's amount
    // depends on what was sold since), unless it was cancelled already.
    const ReceiptLine* found = nullptr;
    // Walks from the newest line back. Meeting a Void with this label first means the latest such
    // adjustment has gone already, so the search stops with nothing found instead of reaching an
    // older one.
    for (auto it = receipt_.lines.rbegin(); it != receipt_.lines.rend(); ++it) {
      if (it->description != label) continue;
      if (it->kind == ReceiptLine::Kind::Void) break;
      if (it->kind == kind) {
        found = &*it;
        break;
      }
    }
    if (!found) return appFail(app::kNoSuchElement);
    // Reverses the amount stored on the line, not the one calculated above: a discount kept as
    // -100 is undone by +100 even if the base has changed since.
    const int64_t reverse = -found->amount;
    printAmountLine("ANNULLO " + label, reverse);
    receipt_.lines.push_back({ReceiptLine::Kind::Void, label, reverse, found->department, 0});
    save();
    return afterPrinting(appOk());
  }
  printAmountLine(label, signedAmount);
  receipt_.lines.push_back({kind, label, signedAmount, last ? last->department : 1, 0});
  save();
  return afterPrinting(appOk());
}

int Register::appCorrection(int) {
  if (status_ != Status::FiscalOpen || !receipt_.lastItem()) return appFail(app::kWrongSequence);
  const int r = correction();
  return r == rc::kOk ? appOk() : r;
}

int Register::appSubtotal() {
  const int r = subtotal();
  // Only the wrong-state answer is turned into an application reason; other failures keep the code
  // that subtotal gave.
  if (r == rc::kWrongState) return appFail(app::kWrongSequence);
  return r == rc::kOk ? appOk() : r;
}

int Register::appOpenDrawer(int drawer) {
  const int r = openDrawer(drawer == 0 ? 1 : drawer);
  if (r == rc::kBadValues) return appFail(app::kNoSuchElement);
  return r == rc::kOk ? appOk() : r;
}

int Register::appPayment(int type, const std::string& amountText, const std::string& description,
                         bool cancelIt, bool clientAccount) {
  if (status_ != Status::FiscalOpen && status_ != Status::AwaitingPayment)
    return appFail(app::kWrongSequence);
  if (!receipt_.hasItems()) return appFail(app::kWrongSequence);
  if (type < 0 || type > 5) return appFail(app::kNotHandled);
  static constexpr const char* kPaymentNames[] = {"CONTANTI",         "CONTANTI",    "ASSEGNI",
                                                  "CARTA DI CREDITO", "BUONI PASTO", "CREDITO"};
  // Types 0 and 1 are both cash, but a client account payment is never cash, whatever its type.
  // The flag matters below, because cash alone may exceed what is due.
  const bool cash = type <= 1 && !clientAccount;
  std::string label = clientAccount          ? "CONTO CLIENTE"
                      : isBlank(description) ? kPaymentNames[type]
                                             : text::upperAscii(description);
  const int64_t due = receipt_.due();
  // A blank amount means the whole sum still due.
  int64_t amount = due;
  if (!isBlank(amountText)) {
    std::optional<int64_t> a = parseAmount(amountText);
    if (!a) return appFail(app::kNoAmount);
    amount = *a;
  }
  if (cancelIt) {
    for (auto it = receipt_.payments.rbegin(); it != receipt_.payments.rend(); ++it) {
      if (it->amount != amount || it->description != label) continue;
      printAmountLine("ANNULLO " + label, -amount);
      // Erasing needs a forward iterator, and base() of a reverse iterator points one element past
      // it. Advancing by one first makes base() land on the matched payment.
      receipt_.payments.erase(std::next(it).base());
      // With no payments left the receipt is open for sales again; while some remain it still
      // awaits payment, and appSale keeps refusing.
      status_ = receipt_.payments.empty() ? Status::FiscalOpen : Status::AwaitingPayment;
      save();
      return afterPrinting(appOk());
    }
    return appFail(app::kNoSuchElement);
  }
  if (amount > kMaxAmount) return appFail(app::kLimitExceeded);
  // A zero payment is accepted just when nothing is due, which lets a receipt with a zero total be
  // closed.
  if (amount == 0 && due > 0) return appFail(app::kAmountZero);
  if (!cash && amount > due) return appFail(app::kLimitExceeded);
  // For cash the excess is the change to hand back: 500 given on 400 due makes 100, compared with
  // the preset limit, or with 100000 when none is set.
  if (cash && amount - due > presets_.numericValue(numeric::kMaxChange, 100000))
    return appFail(app::kChangeLimit);
  // The total is printed before the first payment; later ones find AwaitingPayment and skip it. If
  // cancelling removes the last payment the state goes back, and the total is printed again with
  // the next one.
  if (status_ == Status::FiscalOpen)
    printAmountLine("TOTALE EURO", receipt_.total(), {true, true, false, false});
  printAmountLine(label, amount);
  receipt_.payments.push_back({label, amount, cash, clientAccount});
  if (receipt_.paid() < receipt_.total()) {
    printAmountLine("DA PAGARE", receipt_.due());
    status_ = Status::AwaitingPayment;
    save();
    return afterPrinting(appOk());
  }
  // The application's receipt ends with the payment that covers it.
  if (receipt_.change() > 0) printAmountLine("RESTO", receipt_.change());
  if (!receipt_.fiscalCode.empty()) roll_.line("C.F. CLIENTE " + receipt_.fiscalCode);
  // The receipt must be closed before it is replaced by an empty one, since the reset discards its
  // lines, payments and fiscal code.
  closeReceipt(false);
  receipt_ = Receipt{};
  status_ = Status::Ready;
  save();
  return afterPrinting(appOk());
}

int Register::appFiscalCode(const std::string& code) {
  if (status_ != Status::FiscalOpen && status_ != Status::AwaitingPayment)
    return appFail(app::kWrongSequence);
  // Upper case is applied before the check and the storing, so the closing payment prints the code
  // in capitals however it was typed.
  const std::string upper = text::upperAscii(code);
  if (!validFiscalCode(upper)) return appFail(app::kBadFiscalCode);
  receipt_.fiscalCode = upper;
  save();
  return appOk();
}

int Register::appCleanReport() {
  if (status_ != Status::Ready) return appFail(app::kReceiptOpen);
  // Totalizers are numbered from 1. The register's own figures, items 1 to 5 of table T, are not
  // touched.
  for (int t = 1; t <= kTotalizers; ++t) {
    presets_.totalizers[t].count = 0;
    presets_.totalizers[t].amount = 0;
  }
  save();
  return appOk();
}

int Register::appMultipleTicket(const std::string& copies, std::string& answer) {
  if (status_ != Status::Ready) return appFail(app::kReceiptOpen);
  std::optional<int64_t> n = parseAmount(copies);
  if (!n || *n == 0) return appFail(app::kNoAmount);
  // The limit comes from the presets, with 5 used when none is set. The answer is filled in after
  // this check, so a refusal leaves the caller's text alone.
  if (*n > presets_.numericValue(numeric::kMaxMultipleTickets, 5))
    return appFail(app::kMultipleTicketLimit);
  answer = std::to_string(*n);
  roll_.line("SCONTRINO MULTIPLO: " + answer + " COPIE");
  return afterPrinting(appOk());
}

int Register::appOperator(int op, const std::string& password) {
  if (op < 1 || op > 9) return appFail(app::kNoSuchElement);
  // A wrong password leaves the current operator in place.
  if (presets_.operatorPassword[op] != password) return appFail(app::kBadOperatorPassword);
  presets_.currentOperator = op;
  save();
  return appOk();
}

// Reading does not clear the reason: it stays until a later request succeeds or is refused for
// another one.
TextAnswer Register::appStatus() const {
  TextAnswer a;
  a.text = std::to_string(static_cast<int>(status_));
  a.text2 = std::to_string(appError_);
  a.text3 = statusText(status_);
  return a;
}

// Operation 0 describes an item, 1 reads it and 2 writes it. Both the operation and the item
// number are checked first, so the three branches can index the tables directly.
TextAnswer Register::preset(int operation, char table, int32_t id, const std::string& value) {
  TextAnswer a;
  if (operation < 0 || operation > 2) {
    a.rc = appFail(app::kNotHandled);
    return a;
  }
  if (!validItem(table, id)) {
    a.rc = appFail(app::kNoSuchElement);
    return a;
  }
  if (operation == 0) {
    a.text = "1";
    if (table == 'T') a.text2 = "0-" + std::to_string(100 * kMaxAmount);
    if (table == 'N') a.text2 = id == numeric::kWorkingMode ? "0-2" : "0-99999999";
    a.rc = appOk();
    return a;
  }
  if (operation == 1) {
    switch (table) {
      case 'D':
        a.text = presets_.descriptors[id];
        break;
      case 'A':
        // Item 3 is not a stored preset: it is worked out from the last closing date and is empty
        // while there has been no closing. Writing it is refused further down.
        a.text = id == 3
                     ? (lastCloseDate_ > 0 ? com::dateToText(com::dateOnly(lastCloseDate_)) : "")
                     : presets_.dates[id];
        break;
      case 'F':
        a.text = presets_.flagOn(id) ? "1" : "0";
        break;
      case 'N':
        a.text = std::to_string(presets_.numericValue(id, 0));
        break;
      case 'T': {
        // The leading 0 is a filler that lets ids 1 to 5 index the array without subtracting.
        const int64_t values[] = {
            0, grandTotal_, day_.total, day_.receipts, receiptNumber_, memory_.lastNumber()};
        a.text = std::to_string(id <= 5 ? values[id] : presets_.totalizers[id - 5].amount);
        break;
      }
    }
    a.rc = appOk();
    return a;
  }
  switch (table) {
    case 'D':
      if (value.size() > kMaxDescriptor) {
        a.rc = appFail(app::kLimitExceeded);
        return a;
      }
      presets_.descriptors[id] = value;
      break;
    case 'A':
      // Item 2 is the one date that can be written. The id is tested first, so writing another
      // item answers kNotAllowed even when the text is not a date.
      if (id != 2 || !com::dateFromText(value)) {
        a.rc = appFail(id != 2 ? app::kNotAllowed : app::kLimitExceeded);
        return a;
      }
      // The text is parsed and written out again, so the table holds the date in one form with any
      // time of day removed.
      presets_.dates[id] = com::dateToText(com::dateOnly(*com::dateFromText(value)));
      break;
    case 'F':
      if (value != "0" && value != "1") {
        a.rc = appFail(app::kLimitExceeded);
        return a;
      }
      presets_.flags[id] = value == "1";
      break;
    case 'N': {
      std::optional<int64_t> n = parseAmount(value);
      // The test for a failed parse has to come first, because the others read the value. The
      // working mode takes 0 to 2, other numbers up to 99999999, matching the ranges that
      // operation 0 reports.
      if (!n || (id == numeric::kWorkingMode && *n > 2) || *n > 99999999) {
        a.rc = appFail(app::kLimitExceeded);
        return a;
      }
      presets_.numerics[id] = *n;
      break;
    }
    // Table T ends here: its items can be read but not written.
    default:
      a.rc = appFail(app::kNotAllowed);
      return a;
  }
  save();
  a.rc = appOk();
  return a;
}

}  // namespace vok::sim
