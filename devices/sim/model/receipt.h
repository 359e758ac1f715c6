// The receipt being made and the day's totals since the last close.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/sim/model/state_file.h"

namespace vok::sim {

inline constexpr int kDepartments = 10;

// VAT rate of a department, in tenths of a percent.
int departmentVat(int department);

struct ReceiptLine {
  enum class Kind { Sale = 'S', Refund = 'R', Discount = 'D', Increase = 'I', Void = 'V' };
  Kind kind = Kind::Sale;
  std::string description;
  int64_t amount = 0;  // signed: what the line adds to the total
  int department = 1;
  int totalizer = 0;

  bool operator==(const ReceiptLine&) const = default;
};

struct Payment {
  std::string description;
  int64_t amount = 0;
  bool cash = false;
  bool unpaid = false;  // "non pagato": owed, not collected

  bool operator==(const Payment&) const = default;
};

struct Receipt {
  std::vector<ReceiptLine> lines;
  std::vector<Payment> payments;
  bool subtotal = false;  // the last operation was a subtotal: adjustments go on the total
  bool annulled = false;
  std::string fiscalCode;
  int64_t returned = 0;  // a return section: the goods returned

  int64_t total() const;
  int64_t paid() const;
  int64_t change() const { return paid() > total() ? paid() - total() : 0; }
  int64_t due() const { return total() > paid() ? total() - paid() : 0; }
  bool hasItems() const;
  // The line an adjustment or a correction applies to: the last sale or refund, when nothing
  // but adjustments of it follow. Null when there is none.
  const ReceiptLine* lastItem() const;
  // The amount the last item stands at after the adjustments made to it.
  int64_t lastItemNet() const;

  void save(StateFile& f) const;
  // Only what this receipt adds to before, of which it is the continuation (extends).
  bool extends(const Receipt& before) const;
  void saveAfter(StateFile& f, const Receipt& before) const;
  void load(const StateFile& f);
  bool operator==(const Receipt&) const = default;
};

struct DayTotals {
  int64_t total = 0;  // net takings of the fiscal receipts
  int64_t receipts = 0;
  int64_t annulled = 0;
  int64_t refunds = 0;
  int64_t discounts = 0;
  int64_t increases = 0;
  int64_t corrections = 0;
  int64_t cash = 0;
  int64_t otherPayments = 0;
  int64_t unpaid = 0;
  int64_t nonFiscal = 0;
  int64_t returns = 0;
  int64_t department[kDepartments + 1] = {};

  void add(const Receipt& r);
  void save(StateFile& f) const;
  void load(const StateFile& f);
  bool operator==(const DayTotals&) const = default;
};

}  // namespace vok::sim
