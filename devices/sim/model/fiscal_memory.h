// The fiscal memory: one record per daily close, appended to fiscal_memory.txt and never
// rewritten. Its capacity is that of a real register's memory (1830 closes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/sim/model/append_file.h"
#include "platform/automation_date.h"

namespace vok::sim {

struct CloseRecord {
  int number = 0;
  com::Date when = 0;
  int64_t dailyTotal = 0;
  int64_t receipts = 0;
  int64_t refunds = 0;
  int64_t discounts = 0;
  int64_t annulled = 0;
  int64_t grandTotal = 0;
};

class FiscalMemory {
 public:
  static constexpr size_t kCapacity = 1830;

  explicit FiscalMemory(std::string path);
  // Reads the records up to the close lastKept (below 0: all); what follows them is cut off
  // by the next append.
  void load(int lastKept = -1);
  [[nodiscard]] bool append(const CloseRecord& r);
  const std::vector<CloseRecord>& records() const { return records_; }
  bool full() const { return records_.size() >= kCapacity; }
  int lastNumber() const { return records_.empty() ? 0 : records_.back().number; }

 private:
  AppendFile file_;
  std::vector<CloseRecord> records_;
  int64_t bytes_ = 0;         // the part of the file the records fill
  bool tailChecked_ = false;  // what followed them is cut off
};

}  // namespace vok::sim
