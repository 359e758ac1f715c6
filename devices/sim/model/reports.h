// Reports over the register's state: the reading (X) and the daily close (Z) with its fiscal
// memory record, fiscal memory reports by number and by date, the technical report, the roll
// header; the electronic journal's print, read (its lines sent later as fiscal events) and
// queries; the registers that GetRegister answers.
//
// Changes: the fiscal memory, the day's totals and the counters (reset by the close), the date
// of the last close, the journal read in progress (its own), the state number (a report cut
// short by the paper end), the roll and the journal. Reads: the identity, the descriptors, the
// fiscalisation date.
//
// Thread: the register's (the journal read's later steps run there too).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation_date.h"

namespace vok::sim {

class Register;

class Reports {
 public:
  explicit Reports(Register& r) : reg_(r) {}
  Reports(const Reports&) = delete;
  Reports& operator=(const Reports&) = delete;

  int readingReport();
  int dailyClose();
  int fiscalMemoryByNumber(const std::string& first, const std::string& last);
  int fiscalMemoryByDate(com::Date from, com::Date to, bool summary);
  int technicalReport();
  int printRollHeader(int32_t copies);
  // Electronic journal print (printIt) or read (sent as fiscal events).
  int journalOutput(bool printIt, com::Date from, int32_t fromNumber, com::Date to,
                    int32_t toNumber, int32_t kind, int32_t fromZ, int32_t toZ);
  int journalReadAbort();
  // Drops a journal read in progress without its end event (a print abort).
  void dropJournalRead();
  int journalBlocks(com::Date day, std::string& answer);
  std::string journalStart() const;
  int journalInfo(const std::string& item, std::string& answer) const;
  // GetRegister: 3 for a register number it does not have.
  int registerValue(int n, std::string& answer) const;
  int daysSinceClose() const;

 private:
  void printTotals();
  void deliverJournalRead(uint64_t generation, std::vector<std::string> lines, size_t next);

  Register& reg_;
  uint64_t journalReadGeneration_ = 0;
  bool journalReading_ = false;
};

}  // namespace vok::sim
