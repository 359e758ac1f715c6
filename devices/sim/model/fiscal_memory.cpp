/*
 * Keeps the daily closes both in memory and as lines of nine bar-separated fields in a text file.
 * Loading must come before appending: it finds where the last accepted record ends, and the first
 * append after it cuts the file there before writing. Without a load that position is 0, and the
 * cut would empty the file.
 */
#include "devices/sim/model/fiscal_memory.h"

#include <charconv>

#include "platform/files.h"

namespace vok::sim {

namespace {

std::string recordLine(const CloseRecord& r) {
  return "Z|" + std::to_string(r.number) + "|" + com::dateToText(r.when) + "|" +
         std::to_string(r.dailyTotal) + "|" + std::to_string(r.receipts) + "|" +
         std::to_string(r.refunds) + "|" + std::to_string(r.discounts) + "|" +
         std::to_string(r.annulled) + "|" + std::to_string(r.grandTotal) + "\n";
}

// The whole field must be a number: "12x" parses as 12 but stops before the end, so it is refused.
bool number(std::string_view s, int64_t& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

FiscalMemory::FiscalMemory(std::string path) : file_(std::move(path)) {}

void FiscalMemory::load(int lastKept) {
  records_.clear();
  file_.close();
  bytes_ = 0;
  tailChecked_ = false;
  std::string text;
  if (!fs::readFile(file_.path(), text)) return;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) break;  // a line cut short is not a record
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    std::vector<std::string_view> f;
    size_t start = 0;
    for (size_t i = 0; i <= line.size(); ++i) {
      if (i == line.size() || line[i] == '|') {
        f.push_back(line.substr(start, i - start));
        start = i + 1;
      }
    }
    if (f.size() != 9 || f[0] != "Z") continue;
    CloseRecord r;
    int64_t n = 0;
    std::optional<com::Date> when = com::dateFromText(f[2]);
    if (!number(f[1], n) || !when) continue;
    r.number = static_cast<int>(n);
    // Stopping here, not skipping, leaves bytes_ at the end of the last kept record. With lastKept
    // 2 and closes 1, 2 and 3 on file, the next append cuts off the third.
    if (lastKept >= 0 && r.number > lastKept) break;
    r.when = *when;
    if (!number(f[3], r.dailyTotal) || !number(f[4], r.receipts) || !number(f[5], r.refunds) ||
        !number(f[6], r.discounts) || !number(f[7], r.annulled) || !number(f[8], r.grandTotal))
      continue;
    records_.push_back(r);
    // Moves only past accepted records, so a malformed line stays in the file when a good one
    // follows it.
    bytes_ = static_cast<int64_t>(pos);
  }
}

bool FiscalMemory::append(const CloseRecord& r) {
  if (full()) return false;
  const std::string line = recordLine(r);
  if (!tailChecked_) {
    if (!file_.truncate(bytes_)) return false;
    tailChecked_ = true;
  }
  if (!file_.append(line) || !file_.sync()) return false;
  records_.push_back(r);
  bytes_ += static_cast<int64_t>(line.size());
  return true;
}

}  // namespace vok::sim
