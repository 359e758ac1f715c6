/*
 * Carries out the application's receipt commands, reports and table settings on the shared
 * Register. Commands such as sale, adjustment and payment check the register's state, then their
 * fields, and print and change the receipt after that; fail() stores the reason of a refusal and
 * ok() clears it. The usual path is open, then sales and adjustments in FiscalOpen, then payments,
 * where a part payment moves to AwaitingPayment and the covering one returns to Ready. Cancelling
 * a sale or an adjustment adds a reversing line to the receipt, while cancelling a payment erases
 * its entry.
 */
#include "devices/sim/model/app_receipt.h"

#include <cctype>

#include "devices/sim/model/money.h"
#include "devices/sim/model/register.h"
#include "platform/text.h"

namespace vok::sim {

namespace {

constexpr int kMaxQuantity = 9999;
// Counted in bytes, since preset compares it with the string's size.
constexpr size_t kMaxDescriptor = 24;

// A blank field means one piece, while an unreadable one gives nullopt, so that sale refuses it
// instead of selling one. A zero is passed on, because sale has a separate reason for it.
std::optional<int64_t> quantityOf(std::string_view field) {
  if (isBlank(field)) return 1;
  return parseAmount(field);
}

// Accepts 11 digits, or 16 letters and digits. Length and kind of character are all it looks at;
// no check character is computed.
bool validFiscalCode(std::string_view code) {
  if (code.size() == 11) {
    // The cast matters: a char above 127 may be negative, and isdigit and isalnum are undefined
    // for such values.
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
  // These bounds also protect the array indexing in preset, so a range may not grow here unless
  // its array grows too.
  switch (table) {
    case 'D':
      return id >= 1 && id <= 30;
    case 'A':
      return id >= 1 && id <= 3;
    case 'F':
      return id >= 1 && id <= 10;
    case 'T':
      // Items 1 to 5 are the register's own figures and the special totalizers follow, so item 7
      // is totalizers[2] in preset.
      return id >= 1 && id <= 5 + kTotalizers;
    case 'N':
      return id >= 1 && id <= 400;
    default:
      return false;
  }
}

}  // namespace

int AppReceipt::error() const { return reg_.appError_; }

// Callers return this value directly, so a refusal is one statement. The reason is saved with the
// register's state before the answer goes out.
int AppReceipt::fail(int reason) {
  reg_.appError_ = reason;
  reg_.save();
  return rc::kApplicationCondition;
}

// Saves only when there was a reason to clear; commands that change something else call save
// themselves.
int AppReceipt::ok() {
  if (reg_.appError_ != app::kNone) {
    reg_.appError_ = app::kNone;
    reg_.save();
  }
  return rc::kOk;
}

// The three arguments are ignored. A code from the fiscal receipt other than kOk is handed back
// unchanged and leaves the stored reason as it was.
int AppReceipt::open(int, const std::string&, const std::string&) {
  if (reg_.status_ != Status::Ready) return fail(app::kReceiptOpen);
  if (reg_.presets_.flagOn(flag::kDrawerMustBeClosed) && reg_.anyDrawerOpen())
    return fail(app::kDrawerMustBeClosed);
  const int r = reg_.fiscal().open();
  return r == rc::kOk ? ok() : r;
}

// All refusals come before the first printed line, so a refused sale leaves no trace on the roll
// or in the receipt. The order of the checks decides the reason reported: quantity, then price,
// then department, then the resulting amounts.
int AppReceipt::sale(const AppItem& item, bool cancelIt, bool returnGoods) {
  if (reg_.status_ != Status::FiscalOpen) return fail(app::kWrongSequence);
  const std::optional<int64_t> qty = quantityOf(item.quantity);
  if (!qty) return fail(app::kLimitExceeded);
  if (*qty == 0) return fail(app::kQuantityZero);
  if (*qty > kMaxQuantity) return fail(app::kQuantityLimit);
  if (isBlank(item.price)) return fail(app::kNoAmount);
  const std::optional<int64_t> price = parseAmount(item.price);
  if (!price) return fail(app::kLimitExceeded);
  if (*price == 0) return fail(app::kAmountZero);
  int dept = 1;
  if (!isBlank(item.department)) {
    std::optional<int64_t> d = parseAmount(item.department);
    // The number indexes the descriptors below, so one above kDepartments must stop here. Zero
    // means department 1, like a blank field.
    if (!d || *d > kDepartments) return fail(app::kNoDepartment);
    dept = *d == 0 ? 1 : static_cast<int>(*d);
  }
  // The limit holds for the product, not the unit price: 3 pieces at 250 cents are tested as 750.
  const int64_t amount = *qty * *price;
  if (amount > kMaxAmount) return fail(app::kLimitExceeded);
  std::string description =
      isBlank(item.description) ? reg_.presets_.descriptors[dept] : item.description;
  // The code becomes part of the text that cancelling compares, so a cancellation must give the
  // same code and description as the sale did.
  if (!isBlank(item.code)) description = item.code + " " + description;
  const int64_t signedAmount = returnGoods ? -amount : amount;
  if (cancelIt) {
    // The cancelled line must be one of this receipt's, not cancelled already.
    const ReceiptLine::Kind wanted =
        returnGoods ? ReceiptLine::Kind::Refund : ReceiptLine::Kind::Sale;
    // Counts equal lines still in force: two sales of the same text and amount with one void leave
    // 2 - 1 = 1, so one more cancellation passes and the next is refused.
    int64_t standing = 0;
    for (const ReceiptLine& l : reg_.receipt_.lines) {
      if (l.description != description) continue;
      if (l.kind == wanted && l.amount == signedAmount) standing += 1;
      if (l.kind == ReceiptLine::Kind::Void && l.amount == -signedAmount) standing -= 1;
    }
    if (standing <= 0) return fail(app::kNoSuchElement);
    // A sale may have been discounted since. With a sale of 500 and a discount of 100 the total is
    // 400, and taking back 500 would leave -100.
    if (reg_.receipt_.total() - signedAmount < 0) return fail(app::kNegativeTicket);
    reg_.roll_.line(reg_.presets_.voidText);
    reg_.printAmountLine(description, -signedAmount);
    // The original line stays and this one offsets it; the count above depends on finding both.
    reg_.receipt_.lines.push_back({ReceiptLine::Kind::Void, description, -signedAmount, dept, 0});
    reg_.save();
    return reg_.afterPrinting(ok());
  }
  if (reg_.receipt_.total() + signedAmount < 0) return fail(app::kNegativeTicket);
  if (returnGoods) reg_.roll_.line(reg_.presets_.couponText);
  if (*qty > 1) reg_.roll_.line(std::to_string(*qty) + " X " + formatAmount(*price));
  reg_.printAmountLine(description, signedAmount);
  reg_.receipt_.lines.push_back({returnGoods ? ReceiptLine::Kind::Refund : ReceiptLine::Kind::Sale,
                                 description, signedAmount, dept, 0});
  // A new item ends the effect of an earlier subtotal, so the next adjustment applies to the item
  // unless it asks for the total.
  reg_.receipt_.subtotal = false;
  reg_.save();
  return reg_.afterPrinting(ok());
}

// Types 1 and 2 are discounts, 3 and 4 increases; the even ones are percentages. The amount is
// worked out and checked before the cancelling branch too.
int AppReceipt::adjustment(int type, int onSubtotal, const std::string& amountText,
                           const std::string& description, bool cancelIt) {
  if (reg_.status_ != Status::FiscalOpen) return fail(app::kWrongSequence);
  if (type < 1 || type > 4) return fail(app::kNotHandled);
  const bool increase = type >= 3;
  const bool percent = type == 2 || type == 4;
  const ReceiptLine* last = reg_.receipt_.lastItem();
  // A subtotal just taken makes the adjustment apply to the whole receipt even when onSubtotal is
  // 0. Otherwise an item must exist to carry it.
  const bool onTotal = onSubtotal != 0 || reg_.receipt_.subtotal;
  if (!onTotal && !last) return fail(app::kWrongSequence);
  const int64_t base = onTotal ? reg_.receipt_.total() : reg_.receipt_.lastItemNet();
  std::string amountField = amountText;
  if (percent && !amountField.empty() && amountField.back() == '%') amountField.pop_back();
  const std::optional<int64_t> value = parseAmount(amountField);
  if (!value) return fail(app::kNoAmount);
  if (*value == 0) return fail(app::kAmountZero);
  if (percent && *value > 100) return fail(app::kLimitExceeded);
  // Adding 50 before the division rounds half a cent up: 15% of 1250 is (18750 + 50) / 100 = 188.
  const int64_t amount = percent ? (base * *value + 50) / 100 : *value;
  if (amount > kMaxAmount) return fail(app::kLimitExceeded);
  // A discount equal to the base is allowed and brings it to zero.
  if (!increase && amount > base) return fail(app::kDiscountOverAmount);
  const int64_t signedAmount = increase ? amount : -amount;
  std::string label = isBlank(description) ? (increase ? "MAGGIORAZIONE" : "SCONTO") : description;
  // The percentage is part of the label, so cancelling a 10% discount does not match one of 20%.
  if (percent) label += " " + std::to_string(*value) + "%";
  const ReceiptLine::Kind kind =
      increase ? ReceiptLine::Kind::Increase : ReceiptLine::Kind::Discount;
  if (cancelIt) {
    // The adjustment cancelled is the last one of this kind and text (a percentage's amount
    // depends on what was sold since), unless it was cancelled already.
    const ReceiptLine* found = nullptr;
    // Walks from the newest line back. A void with the same label met first means the latest such
    // adjustment is already cancelled, so the search stops there.
    for (auto it = reg_.receipt_.lines.rbegin(); it != reg_.receipt_.lines.rend(); ++it) {
      if (it->description != label) continue;
      if (it->kind == ReceiptLine::Kind::Void) break;
      if (it->kind == kind) {
        found = &*it;
        break;
      }
    }
    if (!found) return fail(app::kNoSuchElement);
    // Reverses the amount stored then, not the one computed now: a discount kept as -100 gives
    // +100 even if the base has changed.
    const int64_t reverse = -found->amount;
    reg_.printAmountLine("ANNULLO " + label, reverse);
    reg_.receipt_.lines.push_back({ReceiptLine::Kind::Void, label, reverse, found->department, 0});
    reg_.save();
    return reg_.afterPrinting(ok());
  }
  reg_.printAmountLine(label, signedAmount);
  // Without an item, possible only for an adjustment on the total, the line is booked to
  // department 1.
  reg_.receipt_.lines.push_back({kind, label, signedAmount, last ? last->department : 1, 0});
  reg_.save();
  return reg_.afterPrinting(ok());
}

// The line number is ignored; the fiscal receipt decides what is corrected.
int AppReceipt::correction(int) {
  if (reg_.status_ != Status::FiscalOpen || !reg_.receipt_.lastItem())
    return fail(app::kWrongSequence);
  const int r = reg_.fiscal().correction();
  return r == rc::kOk ? ok() : r;
}

// The fiscal receipt checks the state here, and its kWrongState is turned into the application's
// own refusal.
int AppReceipt::subtotal() {
  const int r = reg_.fiscal().subtotal();
  if (r == rc::kWrongState) return fail(app::kWrongSequence);
  return r == rc::kOk ? ok() : r;
}

// Drawer 0 means the first drawer.
int AppReceipt::openDrawer(int drawer) {
  const int r = reg_.openDrawer(drawer == 0 ? 1 : drawer);
  if (r == rc::kBadValues) return fail(app::kNoSuchElement);
  return r == rc::kOk ? ok() : r;
}

// Records one payment, or removes one with cancelIt. Several part payments may follow each other
// until the total is covered, which closes the receipt.
int AppReceipt::payment(int type, const std::string& amountText, const std::string& description,
                        bool cancelIt, bool clientAccount) {
  if (reg_.status_ != Status::FiscalOpen && reg_.status_ != Status::AwaitingPayment)
    return fail(app::kWrongSequence);
  if (!reg_.receipt_.hasItems()) return fail(app::kWrongSequence);
  // This check must precede the lookup in kPaymentNames, which has entries for 0 to 5 only.
  if (type < 0 || type > 5) return fail(app::kNotHandled);
  static constexpr const char* kPaymentNames[] = {"CONTANTI",         "CONTANTI",    "ASSEGNI",
                                                  "CARTA DI CREDITO", "BUONI PASTO", "CREDITO"};
  // Cash alone may exceed what is due; the client's account is never cash, whatever the type.
  const bool cash = type <= 1 && !clientAccount;
  std::string label = clientAccount          ? "CONTO CLIENTE"
                      : isBlank(description) ? kPaymentNames[type]
                                             : text::upperAscii(description);
  const int64_t due = reg_.receipt_.due();
  // A blank amount pays all that is still due.
  int64_t amount = due;
  if (!isBlank(amountText)) {
    std::optional<int64_t> a = parseAmount(amountText);
    if (!a) return fail(app::kNoAmount);
    amount = *a;
  }
  if (cancelIt) {
    for (auto it = reg_.receipt_.payments.rbegin(); it != reg_.receipt_.payments.rend(); ++it) {
      if (it->amount != amount || it->description != label) continue;
      reg_.printAmountLine("ANNULLO " + label, -amount);
      // base() of a reverse iterator points one element further on, so it is advanced first to
      // erase the payment that it designates.
      reg_.receipt_.payments.erase(std::next(it).base());
      // With no payment left the receipt is open for sales again, which sale refuses in
      // AwaitingPayment.
      reg_.status_ = reg_.receipt_.payments.empty() ? Status::FiscalOpen : Status::AwaitingPayment;
      reg_.save();
      return reg_.afterPrinting(ok());
    }
    return fail(app::kNoSuchElement);
  }
  if (amount > kMaxAmount) return fail(app::kLimitExceeded);
  // A zero payment passes only when nothing is due, which lets a receipt with a zero total be
  // closed.
  if (amount == 0 && due > 0) return fail(app::kAmountZero);
  if (!cash && amount > due) return fail(app::kLimitExceeded);
  // The limit is on the change: 5000 in cash for 1200 due is tested as 3800.
  if (cash && amount - due > reg_.presets_.numericValue(numeric::kMaxChange, 100000))
    return fail(app::kChangeLimit);
  // The state shows whether this is the first payment, so the total is not repeated before the
  // second one.
  if (reg_.status_ == Status::FiscalOpen)
    reg_.printAmountLine("TOTALE EURO", reg_.receipt_.total(), {true, true, false, false});
  reg_.printAmountLine(label, amount);
  reg_.receipt_.payments.push_back({label, amount, cash, clientAccount});
  if (reg_.receipt_.paid() < reg_.receipt_.total()) {
    reg_.printAmountLine("DA PAGARE", reg_.receipt_.due());
    reg_.status_ = Status::AwaitingPayment;
    reg_.save();
    return reg_.afterPrinting(ok());
  }
  // The application's receipt ends with the payment that covers it.
  if (reg_.receipt_.change() > 0) reg_.printAmountLine("RESTO", reg_.receipt_.change());
  if (!reg_.receipt_.fiscalCode.empty())
    reg_.roll_.line("C.F. CLIENTE " + reg_.receipt_.fiscalCode);
  // The fiscal receipt is finished while its lines and payments are still in hand; emptying it
  // first would leave finish nothing to work on.
  reg_.fiscal().finish(false);
  reg_.receipt_ = Receipt{};
  reg_.status_ = Status::Ready;
  reg_.save();
  return reg_.afterPrinting(ok());
}

// Accepted before or between payments and kept in upper case; it is printed when the covering
// payment ends the receipt.
int AppReceipt::fiscalCode(const std::string& code) {
  if (reg_.status_ != Status::FiscalOpen && reg_.status_ != Status::AwaitingPayment)
    return fail(app::kWrongSequence);
  const std::string upper = text::upperAscii(code);
  if (!validFiscalCode(upper)) return fail(app::kBadFiscalCode);
  reg_.receipt_.fiscalCode = upper;
  reg_.save();
  return ok();
}

// Clears the special totalizers, numbered from 1, and leaves the day's totals alone.
int AppReceipt::cleanReport() {
  if (reg_.status_ != Status::Ready) return fail(app::kReceiptOpen);
  for (int t = 1; t <= kTotalizers; ++t) {
    reg_.presets_.totalizers[t].count = 0;
    reg_.presets_.totalizers[t].amount = 0;
  }
  reg_.save();
  return ok();
}

// Prints a line with the number of copies. The answer is written only after the number has passed
// both checks.
int AppReceipt::multipleTicket(const std::string& copies, std::string& answer) {
  if (reg_.status_ != Status::Ready) return fail(app::kReceiptOpen);
  std::optional<int64_t> n = parseAmount(copies);
  if (!n || *n == 0) return fail(app::kNoAmount);
  if (*n > reg_.presets_.numericValue(numeric::kMaxMultipleTickets, 5))
    return fail(app::kMultipleTicketLimit);
  answer = std::to_string(*n);
  reg_.roll_.line("SCONTRINO MULTIPLO: " + answer + " COPIE");
  return reg_.afterPrinting(ok());
}

// The range check comes first because the number indexes the passwords. A failed login leaves the
// operator in charge unchanged.
int AppReceipt::operatorLogin(int op, const std::string& password) {
  if (op < 1 || op > 9) return fail(app::kNoSuchElement);
  if (reg_.presets_.operatorPassword[op] != password) return fail(app::kBadOperatorPassword);
  reg_.presets_.currentOperator = op;
  reg_.save();
  return ok();
}

int AppReceipt::report(bool close, const std::string&) {
  if (reg_.status_ != Status::Ready) return fail(app::kReceiptOpen);
  const int r = close ? reg_.reports().dailyClose() : reg_.reports().readingReport();
  return r == rc::kOk ? ok() : r;
}

// Does not go through ok(), so reading the reason does not clear it.
TextAnswer AppReceipt::status() const {
  TextAnswer a;
  a.text = std::to_string(static_cast<int>(reg_.status_));
  a.text2 = std::to_string(reg_.appError_);
  a.text3 = statusText(reg_.status_);
  return a;
}

// Operation 0 describes an item, 1 reads it and 2 writes it. Operation and item are checked before
// anything else, so the switches below meet only known tables and valid numbers.
TextAnswer AppReceipt::preset(int operation, char table, int32_t id, const std::string& value) {
  TextAnswer a;
  if (operation < 0 || operation > 2) {
    a.rc = fail(app::kNotHandled);
    return a;
  }
  if (!validItem(table, id)) {
    a.rc = fail(app::kNoSuchElement);
    return a;
  }
  if (operation == 0) {
    a.text = "1";
    if (table == 'T') a.text2 = "0-" + std::to_string(100 * kMaxAmount);
    if (table == 'N') a.text2 = id == numeric::kWorkingMode ? "0-2" : "0-99999999";
    a.rc = ok();
    return a;
  }
  if (operation == 1) {
    switch (table) {
      case 'D':
        a.text = reg_.presets_.descriptors[id];
        break;
      case 'A':
        // Date 3 is not stored among the presets but derived from the last daily close, and is
        // empty before the first one.
        a.text =
            id == 3 ? (reg_.lastCloseDate_ > 0 ? com::dateToText(com::dateOnly(reg_.lastCloseDate_))
                                               : "")
                    : reg_.presets_.dates[id];
        break;
      case 'F':
        a.text = reg_.presets_.flagOn(id) ? "1" : "0";
        break;
      case 'N':
        a.text = std::to_string(reg_.presets_.numericValue(id, 0));
        break;
      case 'T': {
        // The leading 0 fills the unused index, since items start at 1.
        const int64_t values[] = {0,
                                  reg_.grandTotal_,
                                  reg_.day_.total,
                                  reg_.day_.receipts,
                                  reg_.receiptNumber_,
                                  reg_.memory_.lastNumber()};
        a.text = std::to_string(id <= 5 ? values[id] : reg_.presets_.totalizers[id - 5].amount);
        break;
      }
    }
    a.rc = ok();
    return a;
  }
  switch (table) {
    case 'D':
      if (value.size() > kMaxDescriptor) {
        a.rc = fail(app::kLimitExceeded);
        return a;
      }
      reg_.presets_.descriptors[id] = value;
      break;
    case 'A':
      // Date 2 is the only one that can be written; a wrong number and an unreadable date get
      // different reasons.
      if (id != 2 || !com::dateFromText(value)) {
        a.rc = fail(id != 2 ? app::kNotAllowed : app::kLimitExceeded);
        return a;
      }
      reg_.presets_.dates[id] = com::dateToText(com::dateOnly(*com::dateFromText(value)));
      break;
    case 'F':
      if (value != "0" && value != "1") {
        a.rc = fail(app::kLimitExceeded);
        return a;
      }
      reg_.presets_.flags[id] = value == "1";
      break;
    case 'N': {
      std::optional<int64_t> n = parseAmount(value);
      if (!n || (id == numeric::kWorkingMode && *n > 2) || *n > 99999999) {
        a.rc = fail(app::kLimitExceeded);
        return a;
      }
      reg_.presets_.numerics[id] = *n;
      break;
    }
    // The totals table ends here: its figures can be read but not set.
    default:
      a.rc = fail(app::kNotAllowed);
      return a;
  }
  // Reached only after a successful write, since refusals have returned above.
  reg_.save();
  a.rc = ok();
  return a;
}

}  // namespace vok::sim
