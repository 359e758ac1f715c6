// Documents other than the fiscal receipt, over the register's state: non-fiscal documents and
// free printing, the receipt appendix, return-of-goods sections, slip printer documents,
// barcodes and the cutter.
//
// Changes: the state number, the receipt in hand (a section's or a slip document's items and
// payments), the non-fiscal and section counters, the slip document's kind, the day's totals
// and the grand total (returns, slip documents), the slip printer's presettings (document
// numbers, top lines, information texts, printer type), the roll and the journal. Reads: the
// printer's attributes and station, the receipt counter, the descriptors and flags.
//
// Thread: the register's.
#pragma once

#include <string>
#include <vector>

#include "devices/sim/model/fiscal_receipt.h"

namespace vok::sim {

class Register;

class Documents {
 public:
  explicit Documents(Register& r) : reg_(r) {}
  Documents(const Documents&) = delete;
  Documents& operator=(const Documents&) = delete;

  int nonFiscalOpen();
  int nonFiscalClose();
  int printLine(const std::string& text);
  int appendixOpen(bool flag, const std::string& text, int kind);
  int appendixClose();
  int sectionOpen(int number, int kind, const std::string& name);
  int sectionReturn(const ItemRequest& r);
  int sectionPayment(const std::string& amount, const std::string& description);
  int sectionClose(std::string& answer);
  int slipOpen(const std::string& enable, const std::string& kind);
  int slipClose(const std::string& mode);
  int slipTopLines(const std::string& lines, const std::string& feed);
  int slipItem(const std::string& quantity, const std::string& unitPrice);
  int slipVat(const std::vector<std::string>& values);
  int slipInfo(const std::vector<std::string>& fields, std::vector<std::string>& out);
  int slipDocNumber(const std::string& op, const std::string& kind, std::string& value);
  int slipPrinterType(const std::string& op, std::string& value);
  int printBarcode(const std::string& data, const std::string& type, const std::string& station,
                   const std::string& text);
  int cut();

 private:
  Register& reg_;
};

}  // namespace vok::sim
