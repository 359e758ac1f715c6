// The electronic journal: every document the register closes, with its Z block, number, date
// and printed lines, appended to journal.txt. A document whose end marker is missing (a write
// cut short) is ignored when the journal is read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation_date.h"

namespace vok::sim {

enum class DocKind : char {
  Fiscal = 'F',      // fiscal receipt
  Annulled = 'A',    // cancelled fiscal receipt
  NonFiscal = 'N',   // non-fiscal document, appendix
  DailyClose = 'Z',  // daily close (Z report)
  Reading = 'X',     // reading report
  Return = 'M',      // return-of-goods section
  Slip = 'S',        // slip printer document
  Report = 'R',      // other reports
};

struct JournalDoc {
  int z = 0;       // the Z block the document belongs to (closes made before it + 1)
  int number = 0;  // number of the document within its kind and day
  com::Date when = 0;
  DocKind kind = DocKind::Fiscal;
  int64_t total = 0;
  std::vector<std::string> lines;
};

// Which documents a print or read selects.
struct JournalQuery {
  com::Date fromDay = 0;
  com::Date toDay = 0;
  int fromNumber = 0;  // 0: from the first document of fromDay
  int toNumber = 0;    // 0: to the last document of toDay
  int fromZ = 0;       // 0: any block
  int toZ = 0;
  bool fiscalOnly = false;
  bool closesOnly = false;
};

class Journal {
 public:
  static constexpr int64_t kCapacityBytes = 8 * 1024 * 1024;

  explicit Journal(std::string path);
  void load();
  // False when the document could not be stored (the journal is full or the write failed).
  [[nodiscard]] bool append(const JournalDoc& doc);

  std::vector<const JournalDoc*> select(const JournalQuery& q) const;
  // The first and last Z block of the documents of a day; nullopt when the day has none.
  std::optional<std::pair<int, int>> zBlocksOn(com::Date day) const;
  const JournalDoc* first() const { return docs_.empty() ? nullptr : &docs_.front(); }
  size_t count() const { return docs_.size(); }
  int64_t bytesUsed() const { return bytes_; }
  bool full() const { return bytes_ >= kCapacityBytes; }

 private:
  std::string path_;
  std::vector<JournalDoc> docs_;
  int64_t bytes_ = 0;
};

// The text of a document as the journal stores it.
std::string journalRecord(const JournalDoc& doc);

}  // namespace vok::sim
