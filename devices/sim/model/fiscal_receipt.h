// The fiscal printer's receipt: open, sales and refunds, corrections, discounts and increases,
// subtotal, payments with change, cancellation and closing, over the register's state.
//
// Changes: the state number, the receipt in hand, the day's totals, the receipt counter and
// the grand total, the special totalizers' counts, the roll and the journal (through the
// register's printing); an appendix cancelled here takes a non-fiscal number. Reads: the
// presettings (texts, descriptors, flags, the change limit) and the drawers.
//
// Thread: the register's.
#pragma once

#include <string>
#include <vector>

namespace vok::sim {

class Register;

// A sale, refund or returned item as the fiscal printer's methods give it.
struct ItemRequest {
  std::string description;
  std::string amount;      // cents
  std::string department;  // "0" or empty: department 1
  std::vector<std::string> extraLines;
  int totalizer = 0;
  bool refund = false;
};

class FiscalReceipt {
 public:
  explicit FiscalReceipt(Register& r) : reg_(r) {}
  FiscalReceipt(const FiscalReceipt&) = delete;
  FiscalReceipt& operator=(const FiscalReceipt&) = delete;

  int open();
  int sale(const ItemRequest& r);
  int correction();
  int adjustment(const std::string& amount, const std::string& description, bool increase);
  int subtotal();
  int payment(const std::string& amount, const std::string& description,
              const std::vector<std::string>& lines, bool unpaid);
  int cancel();
  int close();
  // The end of the receipt in hand: numbered, its promotions and footer printed, written to
  // the journal and added to the day (the application's receipt ends here too).
  void finish(bool annulled);

 private:
  Register& reg_;
};

}  // namespace vok::sim
