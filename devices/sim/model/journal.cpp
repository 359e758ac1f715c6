/*
 * Stores each document as a text block of a header, bar-prefixed lines and an end marker, and
 * answers queries from a parsed copy in memory. Loading rebuilds that copy and the byte count from
 * the file; appending writes and syncs the file first and only then extends both. Queries hand out
 * pointers into the copy, so they must not be kept across a later load or append.
 */
#include "devices/sim/model/journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>

#include "platform/files.h"

namespace vok::sim {

namespace {

// The loop runs one step past the end so that the last field is emitted too: "1|2|" gives three
// fields, the last empty. The views point into the caller's text.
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

// A single non-digit makes the whole value 0, so a damaged number does not reject its document.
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
  // The leading bar keeps a printed line that reads "#END" from being taken for the marker when
  // read back.
  for (const std::string& l : doc.lines) out += "|" + l + "\n";
  out += "#END\n";
  return out;
}

Journal::Journal(std::string path) : path_(std::move(path)) {}

void Journal::load() {
  docs_.clear();
  bytes_ = 0;
  std::string text;
  if (!fs::readFile(path_, text)) return;
  // Counts the whole file, damaged blocks included, because the capacity limits the file and not
  // the documents kept.
  bytes_ = static_cast<int64_t>(text.size());
  std::optional<JournalDoc> current;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string_view line(text.data() + pos, (end == std::string::npos ? text.size() : end) - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    if (line.rfind("#DOC|", 0) == 0) {
      std::vector<std::string_view> f = splitBars(line.substr(5));
      // A new header drops a document still waiting for its end marker. If this header is refused
      // below, its lines and its "#END" find no current document and are skipped.
      current.reset();
      if (f.size() != 5 || f[3].size() != 1 || !isKind(f[3][0])) continue;
      std::optional<com::Date> when = com::dateFromText(f[2]);
      if (!when) continue;
      JournalDoc d;
      d.z = static_cast<int>(toInt(f[0]));
      d.number = static_cast<int>(toInt(f[1]));
      d.when = *when;
      d.kind = static_cast<DocKind>(f[3][0]);
      d.total = toInt(f[4]);
      current = std::move(d);
    } else if (line == "#END") {
      if (current) docs_.push_back(std::move(*current));
      current.reset();
    } else if (current && !line.empty() && line.front() == '|') {
      current->lines.emplace_back(line.substr(1));
    }
  }
}

bool Journal::append(const JournalDoc& doc) {
  const std::string record = journalRecord(doc);
  if (bytes_ + static_cast<int64_t>(record.size()) > kCapacityBytes) return false;
  int fd = fs::openOwnFile(path_, O_WRONLY | O_APPEND | O_CREAT);
  if (fd < 0) return false;
  // A short write counts as a failure.
  const bool ok = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || !synced) return false;
  docs_.push_back(doc);
  bytes_ += static_cast<int64_t>(record.size());
  return true;
}

std::vector<const JournalDoc*> Journal::select(const JournalQuery& q) const {
  std::vector<const JournalDoc*> out;
  for (const JournalDoc& d : docs_) {
    const com::Date day = com::dateOnly(d.when);
    if (day < q.fromDay || day > q.toDay) continue;
    if (q.fromZ > 0 && d.z < q.fromZ) continue;
    if (q.toZ > 0 && d.z > q.toZ) continue;
    if (q.fiscalOnly && d.kind != DocKind::Fiscal && d.kind != DocKind::Annulled) continue;
    if (q.closesOnly && d.kind != DocKind::DailyClose) continue;
    // Number bounds bite only on the boundary days: from number 2 of day 39845, document 1 of that
    // day is left out but document 1 of day 39846 stays.
    if (q.fromNumber > 0 && before(day, d.number, q.fromDay, q.fromNumber)) continue;
    if (q.toNumber > 0 && before(q.toDay, q.toNumber, day, d.number)) continue;
    out.push_back(&d);
  }
  return out;
}

std::optional<std::pair<int, int>> Journal::zBlocksOn(com::Date day) const {
  std::optional<std::pair<int, int>> r;
  for (const JournalDoc& d : docs_) {
    if (com::dateOnly(d.when) != com::dateOnly(day)) continue;
    if (!r) r = std::make_pair(d.z, d.z);
    r->first = std::min(r->first, d.z);
    r->second = std::max(r->second, d.z);
  }
  return r;
}

}  // namespace vok::sim
