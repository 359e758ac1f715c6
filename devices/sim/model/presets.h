// What the register has been programmed with: header, courtesy and other line tables, codes,
// texts, logos, promotions, the presetting tables (descriptors, dates, flags, numeric values),
// the special totalizers and the slip printer's settings.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "devices/sim/model/state_file.h"

namespace vok::sim {

enum class LineTable { Header, Courtesy, Raee, InvoiceHeader, Lucky, kCount };
inline constexpr int kLinesPerTable = 8;
inline constexpr int kLogos = 8;
inline constexpr int kTotalizers = 10;

struct PresetLine {
  std::string text;
  int attributes = 0;
  int size = 1;
  int logo = 0;

  bool operator==(const PresetLine&) const = default;
};

struct Logo {
  bool set = false;
  int position = 0;
  int kind = 0;
  int align = 0;
  struct Group {
    std::string text;
    int a = 0;
    int b = 0;

    bool operator==(const Group&) const = default;
  } groups[8];

  bool operator==(const Logo&) const = default;
};

struct Totalizer {
  std::string description;
  int32_t type = 0;
  int64_t count = 0;
  int64_t amount = 0;

  bool operator==(const Totalizer&) const = default;
};

// Flags of the presetting table.
namespace flag {
inline constexpr int kAutoCut = 1;
inline constexpr int kPrintPostponed = 2;
inline constexpr int kKeepNonFiscal = 3;
inline constexpr int kSectionPrintId = 4;
inline constexpr int kDrawerMustBeClosed = 5;
inline constexpr int kImmediateResponse = 6;
}  // namespace flag

// Numeric values of the presetting table.
namespace numeric {
inline constexpr int kMaxChange = 20;
inline constexpr int kMaxMultipleTickets = 21;
inline constexpr int kWorkingMode = 362;
}  // namespace numeric

struct Presets {
  PresetLine lines[static_cast<int>(LineTable::kCount)][kLinesPerTable + 1];
  std::string tillCode = "01";
  std::string cashierCode = "1";
  std::string waiterCode;
  std::string couponText = "RESO";
  std::string voidText = "STORNO";
  int font = 0;
  int operatorIdPrint = 0;
  Logo logos[kLogos + 1];
  std::vector<std::string> promotions;  // printed in the next fiscal receipt
  std::map<int, std::string> descriptors;
  std::map<int, std::string> dates;
  std::map<int, int> flags;
  std::map<int, int64_t> numerics;
  Totalizer totalizers[kTotalizers + 1];
  std::string operatorPassword[10];
  int currentOperator = 1;
  // Slip printer.
  std::string slipPrinterType = "1";
  int invoiceNumber = 0;
  int slipReceiptNumber = 0;
  int slipTopLines = 0;
  std::string slipInfo[9];

  Presets();
  PresetLine& line(LineTable t, int n) { return lines[static_cast<int>(t)][n]; }
  const PresetLine& line(LineTable t, int n) const { return lines[static_cast<int>(t)][n]; }
  int lineCount(LineTable t) const;
  bool flagOn(int id) const;
  int64_t numericValue(int id, int64_t def = 0) const;

  void save(StateFile& f) const;
  void load(const StateFile& f);
  bool operator==(const Presets&) const = default;
};

}  // namespace vok::sim
