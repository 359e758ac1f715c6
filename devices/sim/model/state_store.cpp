#include "devices/sim/model/state_store.h"

#include <charconv>
#include <cstdio>

#include "platform/files.h"

namespace vok::sim {

namespace {

constexpr const char* kGenerationKey = "store.generation";

// The keys of the document in hand: a change to these alone is made durable only when the
// document ends.
bool onlyDocumentInHand(std::string_view changes) {
  return StateFile::changesOnlyUnder(changes, {"receipt.", "status=", "last_outcome=", "slip."});
}

// "#R <generation> <length> <crc hex>\n" before the record's changes.
std::string recordHeader(uint64_t generation, std::string_view payload) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "#R %llu %zu %08x\n", static_cast<unsigned long long>(generation),
                payload.size(), crc32(payload));
  return buf;
}

template <typename T>
bool parseNumber(std::string_view s, T& out, int base = 10) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// One record at text[pos...]: its changes and where the next one starts; false at the end of
// the valid records (nothing more, a record cut short or damaged, another generation).
bool nextRecord(std::string_view text, size_t& pos, uint64_t generation,
                std::string_view& changes) {
  const size_t lineEnd = text.find('\n', pos);
  if (lineEnd == std::string_view::npos) return false;
  std::string_view header = text.substr(pos, lineEnd - pos);
  if (header.substr(0, 3) != "#R ") return false;
  header.remove_prefix(3);
  const size_t s1 = header.find(' ');
  const size_t s2 = s1 == std::string_view::npos ? s1 : header.find(' ', s1 + 1);
  if (s2 == std::string_view::npos) return false;
  uint64_t gen = 0;
  size_t length = 0;
  uint32_t crc = 0;
  if (!parseNumber(header.substr(0, s1), gen) ||
      !parseNumber(header.substr(s1 + 1, s2 - s1 - 1), length) ||
      !parseNumber(header.substr(s2 + 1), crc, 16))
    return false;
  if (gen != generation || length > text.size() - lineEnd - 1) return false;
  changes = text.substr(lineEnd + 1, length);
  if (crc32(changes) != crc) return false;
  pos = lineEnd + 1 + length;
  return true;
}

}  // namespace

StateStore::StateStore(std::string snapshotPath, std::string recordPath)
    : snapshotPath_(std::move(snapshotPath)), records_(std::move(recordPath)) {}

StateStore::~StateStore() {
  if (unsynced_) (void)records_.sync();
}

StateFile StateStore::load() {
  std::string text;
  fs::readFile(snapshotPath_, text);
  StateFile f = StateFile::parse(text);
  generation_ = static_cast<uint64_t>(f.getInt(kGenerationKey, 0));
  f.erase(kGenerationKey);
  recordBytes_ = 0;
  writing_ = false;
  if (generation_ > 0 && fs::readFile(records_.path(), text)) {
    size_t pos = 0;
    std::string_view changes;
    while (nextRecord(text, pos, generation_, changes)) f.applyChanges(changes);
    recordBytes_ = static_cast<int64_t>(pos);
  }
  stored_ = f;
  return f;
}

bool StateStore::snapshot(const StateFile& now) {
  StateFile f = now;
  f.setInt(kGenerationKey, static_cast<int64_t>(generation_ + 1));
  if (!fs::writeFileAtomic(snapshotPath_, f.serialize())) return false;
  ++generation_;
  // The old records carry the old generation: were the cut to fail, they would still never
  // be replayed over the new snapshot.
  records_.truncate(0);
  recordBytes_ = 0;
  unsynced_ = false;
  writing_ = true;
  stored_ = now;
  return true;
}

bool StateStore::save(StateFile now, bool durable) {
  // The first save after the load: a state file of the old form becomes a snapshot, and a
  // record cut short at the end of the record file is cut off before anything follows it.
  if (!writing_) {
    if (generation_ == 0) return snapshot(now);
    if (!records_.truncate(recordBytes_)) return false;
    writing_ = true;
  }
  return write(now.changesSince(stored_), durable);
}

bool StateStore::saveChanges(const StateFile& update, const std::vector<std::string_view>& replaced,
                             bool durable) {
  if (!writing_) return false;  // a whole save comes first
  return write(stored_.changesMadeBy(update, replaced), durable);
}

bool StateStore::write(const std::string& changes, bool durable) {
  if (!changes.empty()) {
    const std::string record = recordHeader(generation_, changes) + changes;
    if (!records_.append(record)) return false;
    recordBytes_ += static_cast<int64_t>(record.size());
    unsynced_ = true;
    durable = durable || !onlyDocumentInHand(changes);
    stored_.applyChanges(changes);
  }
  if (durable && unsynced_) {
    if (!records_.sync()) return false;
    unsynced_ = false;
  }
  if (recordBytes_ > kSnapshotBytes) (void)snapshot(stored_);  // on failure: more records
  return true;
}

}  // namespace vok::sim
