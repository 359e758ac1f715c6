// The electronic journal: every document the register closes, with its Z block, number, date
// and printed lines, appended to journal.txt. A document whose end marker is missing (a write
// cut short) is ignored when the journal is read back.
//
// The documents stay on disk: in memory there is an index (a document's Z block, number, date,
// kind, total and where it lies in the file) and a few documents read or written last
// (kCachedDocs); the printed lines of the others are read from the file when asked for.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "devices/sim/model/append_file.h"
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
  static constexpr size_t kCachedDocs = 8;

  explicit Journal(std::string path);
  // Indexes the documents in the file's first validBytes (below 0: the whole file); what
  // follows them is cut off by the next append.
  void load(int64_t validBytes = -1);
  enum class Stored { Yes, NoRoom, Failed };
  // Appends the document and makes it durable: Yes, NoRoom when it would pass the capacity,
  // Failed when the write failed (nothing of it stays).
  [[nodiscard]] Stored append(const JournalDoc& doc);

  std::vector<JournalDoc> select(const JournalQuery& q) const;
  // The first and last Z block of the documents of a day; nullopt when the day has none.
  std::optional<std::pair<int, int>> zBlocksOn(com::Date day) const;
  std::optional<JournalDoc> first() const;
  size_t count() const { return index_.size(); }
  int64_t bytesUsed() const { return bytes_; }
  bool full() const { return bytes_ >= kCapacityBytes; }
  // Documents held in memory with their lines (at most kCachedDocs).
  size_t cachedDocs() const { return cache_.size(); }

 private:
  // A document without its lines, and where its record lies.
  struct Entry {
    int32_t z = 0;
    int32_t number = 0;
    com::Date when = 0;
    int64_t total = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    DocKind kind = DocKind::Fiscal;
  };
  bool selected(const Entry& e, const JournalQuery& q) const;
  // The document of index_[i], from the cache or the file.
  std::optional<JournalDoc> read(size_t i) const;
  void remember(size_t i, const JournalDoc& doc) const;

  AppendFile file_;
  std::vector<Entry> index_;
  int64_t bytes_ = 0;
  bool tailChecked_ = false;  // what followed the valid documents is cut off
  mutable std::deque<std::pair<size_t, JournalDoc>> cache_;
};

// The text of a document as the journal stores it.
std::string journalRecord(const JournalDoc& doc);

}  // namespace vok::sim
