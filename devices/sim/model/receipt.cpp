#include "devices/sim/model/receipt.h"

#include <algorithm>

namespace vok::sim {

// The default covers department 1, those from 6 up and numbers out of range: 220 means 22%.
// Department 3 gives 40, which is 4%.
int departmentVat(int department) {
  switch (department) {
    case 2:
      return 100;
    case 3:
      return 40;
    case 4:
      return 50;
    case 5:
      return 0;
    default:
      return 220;
  }
}

// Discounts, refunds and voids are already negative in their lines, but returned is a positive
// figure and is subtracted. Lines of 1000 and -100 with 300 returned give 600.
int64_t Receipt::total() const {
  int64_t t = 0;
  for (const ReceiptLine& l : lines) t += l.amount;
  return t - returned;
}

// Counts unpaid entries as well, so an amount left owing also brings due() down.
int64_t Receipt::paid() const {
  int64_t p = 0;
  for (const Payment& pay : payments) p += pay.amount;
  return p;
}

bool Receipt::hasItems() const {
  for (const ReceiptLine& l : lines)
    if (l.kind == ReceiptLine::Kind::Sale || l.kind == ReceiptLine::Kind::Refund) return true;
  return false;
}

// Walks back over discounts and increases to the item they belong to. The pointer refers into
// lines, so adding a line may invalidate it.
const ReceiptLine* Receipt::lastItem() const {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it->kind == ReceiptLine::Kind::Sale || it->kind == ReceiptLine::Kind::Refund) return &*it;
    // A void ends the search even if older sales exist: after sale, sale, void there is no item
    // left to adjust until the next one is added.
    if (it->kind == ReceiptLine::Kind::Void) return nullptr;
  }
  return nullptr;
}

// Sums backwards up to and including the last item: a sale of 1000, a discount of -100 and an
// increase of 50 give 950. With no item it sums all the lines, so check lastItem() first.
int64_t Receipt::lastItemNet() const {
  int64_t net = 0;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    net += it->amount;
    if (it->kind == ReceiptLine::Kind::Sale || it->kind == ReceiptLine::Kind::Refund) break;
  }
  return net;
}

namespace {

void saveLine(StateFile& f, size_t i, const ReceiptLine& l) {
  const std::string p = "receipt.line." + std::to_string(i) + ".";
  f.set(p + "kind", std::string(1, static_cast<char>(l.kind)));
  f.set(p + "text", l.description);
  f.setInt(p + "amount", l.amount);
  f.setInt(p + "dept", l.department);
  f.setInt(p + "tot", l.totalizer);
}

void savePayment(StateFile& f, size_t i, const Payment& pay) {
  const std::string p = "receipt.payment." + std::to_string(i) + ".";
  f.set(p + "text", pay.description);
  f.setInt(p + "amount", pay.amount);
  f.setInt(p + "cash", pay.cash);
  f.setInt(p + "unpaid", pay.unpaid);
}

}  // namespace

void Receipt::save(StateFile& f) const {
  f.erasePrefix("receipt.");
  saveAfter(f, Receipt{});
}

bool Receipt::extends(const Receipt& before) const {
  return lines.size() >= before.lines.size() && payments.size() >= before.payments.size() &&
         std::equal(before.lines.begin(), before.lines.end(), lines.begin()) &&
         std::equal(before.payments.begin(), before.payments.end(), payments.begin());
}

void Receipt::saveAfter(StateFile& f, const Receipt& before) const {
  f.setInt("receipt.lines", static_cast<int64_t>(lines.size()));
  for (size_t i = before.lines.size(); i < lines.size(); ++i) saveLine(f, i, lines[i]);
  f.setInt("receipt.payments", static_cast<int64_t>(payments.size()));
  for (size_t i = before.payments.size(); i < payments.size(); ++i) savePayment(f, i, payments[i]);
  f.setInt("receipt.subtotal", subtotal);
  f.setInt("receipt.annulled", annulled);
  f.set("receipt.fiscal_code", fiscalCode);
  f.setInt("receipt.returned", returned);
}

void Receipt::load(const StateFile& f) {
  *this = Receipt{};
  const int64_t n = f.getInt("receipt.lines");
  // The cap keeps a damaged count from driving the loop; payments have a lower one.
  for (int64_t i = 0; i < n && i < 10000; ++i) {
    const std::string p = "receipt.line." + std::to_string(i) + ".";
    ReceiptLine l;
    const std::string kind = f.get(p + "kind", "S");
    // A missing or empty kind is read as a sale.
    l.kind = static_cast<ReceiptLine::Kind>(kind.empty() ? 'S' : kind[0]);
    l.description = f.get(p + "text");
    l.amount = f.getInt(p + "amount");
    l.department = static_cast<int>(f.getInt(p + "dept", 1));
    l.totalizer = static_cast<int>(f.getInt(p + "tot"));
    lines.push_back(l);
  }
  const int64_t m = f.getInt("receipt.payments");
  for (int64_t i = 0; i < m && i < 1000; ++i) {
    const std::string p = "receipt.payment." + std::to_string(i) + ".";
    payments.push_back({f.get(p + "text"), f.getInt(p + "amount"), f.getInt(p + "cash") != 0,
                        f.getInt(p + "unpaid") != 0});
  }
  subtotal = f.getInt("receipt.subtotal") != 0;
  annulled = f.getInt("receipt.annulled") != 0;
  fiscalCode = f.get("receipt.fiscal_code");
  returned = f.getInt("receipt.returned");
}

void DayTotals::add(const Receipt& r) {
  // An annulled receipt is counted and nothing else: its amounts and payments reach no total.
  if (r.annulled) {
    ++annulled;
    return;
  }
  ++receipts;
  // total() already has the returned goods taken off; returns records them separately and must not
  // be subtracted again.
  total += r.total();
  returns += r.returned;
  for (const ReceiptLine& l : r.lines) {
    switch (l.kind) {
      case ReceiptLine::Kind::Refund:
        // Refund lines are negative, so -500 adds 500 to the counter; discounts and voids work the
        // same way.
        refunds += -l.amount;
        break;
      case ReceiptLine::Kind::Discount:
        discounts += -l.amount;
        break;
      case ReceiptLine::Kind::Increase:
        increases += l.amount;
        break;
      case ReceiptLine::Kind::Void:
        corrections += -l.amount;
        break;
      case ReceiptLine::Kind::Sale:
        break;
    }
    // Departments take the signed amount of every kind of line, and the test protects the array
    // index. Returned goods are not taken off here, so the departments can add up to more than
    // total.
    if (l.department >= 1 && l.department <= kDepartments) department[l.department] += l.amount;
  }
  int64_t change = r.change();
  for (const Payment& p : r.payments) {
    // Unpaid is tested first, so a payment marked both unpaid and cash does not count as cash.
    if (p.unpaid)
      unpaid += p.amount;
    else if (p.cash)
      cash += p.amount;
    else
      otherPayments += p.amount;
  }
  // Change leaves the drawer in cash whatever was used to pay: a total of 750 paid with 1000 in
  // cash adds 1000, then takes off 250.
  cash -= change;
}

void DayTotals::save(StateFile& f) const {
  f.erasePrefix("day.");
  f.setInt("day.total", total);
  f.setInt("day.receipts", receipts);
  f.setInt("day.annulled", annulled);
  f.setInt("day.refunds", refunds);
  f.setInt("day.discounts", discounts);
  f.setInt("day.increases", increases);
  f.setInt("day.corrections", corrections);
  f.setInt("day.cash", cash);
  f.setInt("day.other", otherPayments);
  f.setInt("day.unpaid", unpaid);
  f.setInt("day.nonfiscal", nonFiscal);
  f.setInt("day.returns", returns);
  // Departments at zero are left out of the file.
  for (int d = 1; d <= kDepartments; ++d)
    if (department[d]) f.setInt("day.dept." + std::to_string(d), department[d]);
}

void DayTotals::load(const StateFile& f) {
  *this = DayTotals{};
  total = f.getInt("day.total");
  receipts = f.getInt("day.receipts");
  annulled = f.getInt("day.annulled");
  refunds = f.getInt("day.refunds");
  discounts = f.getInt("day.discounts");
  increases = f.getInt("day.increases");
  corrections = f.getInt("day.corrections");
  cash = f.getInt("day.cash");
  otherPayments = f.getInt("day.other");
  unpaid = f.getInt("day.unpaid");
  nonFiscal = f.getInt("day.nonfiscal");
  returns = f.getInt("day.returns");
  for (int d = 1; d <= kDepartments; ++d) department[d] = f.getInt("day.dept." + std::to_string(d));
}

}  // namespace vok::sim
