/*
 * Stores printed documents as text records in one file and keeps in memory an index of where each
 * record lies, plus a few documents held whole. Loading builds the index without the printed
 * lines; reading and selecting fetch those from the file later, through the same parser. Loading
 * has to come before appending, because the first append cuts the file to the bytes the index
 * covers, and index offsets rely on that length.
 */
#include "devices/sim/model/journal.h"

#include <algorithm>
#include <cmath>

#include "platform/files.h"

namespace vok::sim {

namespace {

// Empty fields are kept, so "a||b" gives three parts and callers can check the count. The parts
// point into s and must not outlive it.
std::vector<std::string_view> splitBars(std::string_view s) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '|') {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// One character that is not a digit makes the whole value 0: "-250" gives -250, but "12a" gives 0,
// not 12.
int64_t toInt(std::string_view s) {
  int64_t v = 0;
  bool neg = !s.empty() && s.front() == '-';
  if (neg) s.remove_prefix(1);
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return neg ? -v : v;
}

bool isKind(char c) {
  for (char k : {'F', 'A', 'N', 'Z', 'X', 'M', 'S', 'R'})
    if (c == k) return true;
  return false;
}

// Ordering of documents by (day, number) for the number bounds.
bool before(com::Date dayA, int numA, com::Date dayB, int numB) {
  return dayA < dayB || (dayA == dayB && numA < numB);
}

}  // namespace

std::string journalRecord(const JournalDoc& doc) {
  std::string out = "#DOC|" + std::to_string(doc.z) + "|" + std::to_string(doc.number) + "|" +
                    com::dateToText(doc.when) + "|" + static_cast<char>(doc.kind) + "|" +
                    std::to_string(doc.total) + "\n";
  // The leading bar keeps printed text apart from the markers: a printed "#END" is stored as
  // "|#END" and cannot end the record early.
  for (const std::string& l : doc.lines) out += "|" + l + "\n";
  out += "#END\n";
  return out;
}

namespace {

// Walks the whole documents of text: f(doc, offset, end) with the record's place in text. The
// lines are collected only when withLines.
template <typename F>
void parseDocs(std::string_view text, bool withLines, F&& f) {
  std::optional<JournalDoc> current;
  size_t begin = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t lineStart = pos;
    const size_t end = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, (end == std::string_view::npos ? text.size() : end) - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (line.rfind("#DOC|", 0) == 0) {
      std::vector<std::string_view> fields = splitBars(line.substr(5));
      // A new header drops a document that never reached its end marker. If the header itself is
      // bad, current stays empty and the lines up to the next header are passed over.
      current.reset();
      if (fields.size() != 5 || fields[3].size() != 1 || !isKind(fields[3][0])) continue;
      std::optional<com::Date> when = com::dateFromText(fields[2]);
      if (!when) continue;
      JournalDoc d;
      d.z = static_cast<int>(toInt(fields[0]));
      d.number = static_cast<int>(toInt(fields[1]));
      d.when = *when;
      d.kind = static_cast<DocKind>(fields[3][0]);
      d.total = toInt(fields[4]);
      current = std::move(d);
      begin = lineStart;
    } else if (line == "#END") {
      // pos is already past the marker's line break, so the reported end is where the next record
      // starts.
      if (current) f(std::move(*current), begin, pos);
      current.reset();
    } else if (withLines && current && !line.empty() && line.front() == '|') {
      current->lines.emplace_back(line.substr(1));
    }
  }
}

}  // namespace

Journal::Journal(std::string path) : file_(std::move(path)) {}

void Journal::load(int64_t validBytes) {
  index_.clear();
  // Cached documents are keyed by their position in the index, which is being rebuilt.
  cache_.clear();
  file_.close();
  bytes_ = 0;
  tailChecked_ = false;
  std::string text;
  if (!fs::readFile(file_.path(), text)) return;
  if (validBytes >= 0 && static_cast<size_t>(validBytes) < text.size())
    text.resize(static_cast<size_t>(validBytes));
  parseDocs(text, false, [this](JournalDoc&& d, size_t offset, size_t end) {
    index_.push_back({d.z, d.number, d.when, d.total, static_cast<uint32_t>(offset),
                      static_cast<uint32_t>(end - offset), d.kind});
    bytes_ = static_cast<int64_t>(end);
  });
  index_.shrink_to_fit();
}

Journal::Stored Journal::append(const JournalDoc& doc) {
  const std::string record = journalRecord(doc);
  // Checked before the file is touched, so a refused document changes nothing. A record that fills
  // the capacity exactly still fits.
  if (bytes_ + static_cast<int64_t>(record.size()) > kCapacityBytes) return Stored::NoRoom;
  if (!tailChecked_) {
    // A document cut short, or documents the register's state never counted, go.
    if (!file_.truncate(bytes_)) return Stored::Failed;
    tailChecked_ = true;
  }
  if (!file_.append(record)) return Stored::Failed;
  // A record that may not be durable is not indexed, and the cut is meant to bring the file back
  // to bytes_, where the next record's offset is taken.
  if (!file_.sync()) {
    (void)file_.truncate(bytes_);
    return Stored::Failed;
  }
  // The offset is bytes_ before it grows: with 500 bytes on file, a 120-byte record gets offset
  // 500 and the next one 620.
  index_.push_back({doc.z, doc.number, doc.when, doc.total, static_cast<uint32_t>(bytes_),
                    static_cast<uint32_t>(record.size()), doc.kind});
  bytes_ += static_cast<int64_t>(record.size());
  remember(index_.size() - 1, doc);
  return Stored::Yes;
}

// The oldest entry goes first, however recently it was read, since a hit does not move it.
void Journal::remember(size_t i, const JournalDoc& doc) const {
  cache_.emplace_back(i, doc);
  while (cache_.size() > kCachedDocs) cache_.pop_front();
}

// i must be a valid index position. The result is empty when the record cannot be read in full or
// no longer parses.
std::optional<JournalDoc> Journal::read(size_t i) const {
  for (const auto& [n, doc] : cache_)
    if (n == i) return doc;
  const Entry& e = index_[i];
  std::string text;
  if (!file_.readAt(e.offset, e.size, text)) return std::nullopt;
  std::optional<JournalDoc> found;
  parseDocs(text, true, [&found](JournalDoc&& d, size_t, size_t) { found = std::move(d); });
  if (found) remember(i, *found);
  return found;
}

std::optional<JournalDoc> Journal::first() const { return index_.empty() ? std::nullopt : read(0); }

bool Journal::selected(const Entry& d, const JournalQuery& q) const {
  const com::Date day = com::dateOnly(d.when);
  if (day < q.fromDay || day > q.toDay) return false;
  if (q.fromZ > 0 && d.z < q.fromZ) return false;
  if (q.toZ > 0 && d.z > q.toZ) return false;
  if (q.fiscalOnly && d.kind != DocKind::Fiscal && d.kind != DocKind::Annulled) return false;
  if (q.closesOnly && d.kind != DocKind::DailyClose) return false;
  // The number bounds apply on the boundary days only. From number 10 on Monday, Monday's document
  // 9 is left out but Tuesday's document 1 is kept; toNumber works the same way on the last day.
  if (q.fromNumber > 0 && before(day, d.number, q.fromDay, q.fromNumber)) return false;
  if (q.toNumber > 0 && before(q.toDay, q.toNumber, day, d.number)) return false;
  return true;
}

std::vector<JournalDoc> Journal::select(const JournalQuery& q) const {
  std::vector<size_t> chosen;
  for (size_t i = 0; i < index_.size(); ++i)
    if (selected(index_[i], q)) chosen.push_back(i);
  std::vector<JournalDoc> out;
  if (chosen.size() <= 1) {
    for (size_t i : chosen)
      if (std::optional<JournalDoc> d = read(i)) out.push_back(std::move(*d));
    return out;
  }
  // Many documents: the stretch of the file that holds them, read once.
  const uint32_t from = index_[chosen.front()].offset;
  const uint32_t to = index_[chosen.back()].offset + index_[chosen.back()].size;
  std::string text;
  if (!file_.readAt(from, to - from, text)) return out;
  out.reserve(chosen.size());
  for (size_t i : chosen) {
    const Entry& e = index_[i];
    parseDocs(std::string_view(text).substr(e.offset - from, e.size), true,
              [&out](JournalDoc&& d, size_t, size_t) { out.push_back(std::move(d)); });
  }
  return out;
}

// Gives the lowest and highest z among the day's documents, or nothing when the day has none.
// Documents with z 4, 5 and 5 give 4 and 5.
std::optional<std::pair<int, int>> Journal::zBlocksOn(com::Date day) const {
  std::optional<std::pair<int, int>> r;
  for (const Entry& d : index_) {
    if (com::dateOnly(d.when) != com::dateOnly(day)) continue;
    if (!r) r = std::make_pair(d.z, d.z);
    r->first = std::min(r->first, d.z);
    r->second = std::max(r->second, d.z);
  }
  return r;
}

}  // namespace vok::sim
