// The application control's receipt (management mode), its fiscal reports, its status and
// the presetting tables, over the register's state. A refusal answers 8 and leaves its reason
// for App_GetStatus.
//
// Changes: the reason of the last refusal (its own), the receipt in hand and the state number
// (its receipt ends with the payment that covers it, through the fiscal receipt's end), the
// presettings (the tables, the operator in charge, the special totalizers' counts). Reads: the
// day's totals, the counters and the fiscal memory for the totals table.
//
// Thread: the register's.
#pragma once

#include <cstdint>
#include <string>

#include "devices/sim/model/codes.h"

namespace vok::sim {

class Register;

// An item of the application's receipt methods.
struct AppItem {
  std::string code;
  std::string description;
  std::string quantity;  // whole pieces; empty: 1
  std::string price;     // cents
  std::string department;
};

// One answer of an application presetting or status call.
struct TextAnswer {
  int rc = rc::kOk;
  std::string text;
  std::string text2;
  std::string text3;
};

class AppReceipt {
 public:
  explicit AppReceipt(Register& r) : reg_(r) {}
  AppReceipt(const AppReceipt&) = delete;
  AppReceipt& operator=(const AppReceipt&) = delete;

  // The reason of the last refusal (app::kNone after a command that succeeded).
  int error() const;
  int open(int kind, const std::string& a, const std::string& b);
  int sale(const AppItem& item, bool cancelIt, bool returnGoods);
  int adjustment(int type, int onSubtotal, const std::string& amount,
                 const std::string& description, bool cancelIt);
  int correction(int line);
  int subtotal();
  int openDrawer(int drawer);
  int payment(int type, const std::string& amount, const std::string& description, bool cancelIt,
              bool clientAccount);
  int fiscalCode(const std::string& code);
  int cleanReport();
  int multipleTicket(const std::string& copies, std::string& answer);
  int operatorLogin(int op, const std::string& password);
  // The reading (X) or the daily close (Z).
  int report(bool close, const std::string& kind);
  TextAnswer status() const;
  TextAnswer preset(int operation, char table, int32_t id, const std::string& value);

 private:
  int fail(int reason);
  int ok();

  Register& reg_;
};

}  // namespace vok::sim
