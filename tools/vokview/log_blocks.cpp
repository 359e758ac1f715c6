/*
 * Streams a log through forEachLine, which hands one line at a time to a callback until it answers
 * false. loadBlocks uses that as a two-state copier and listBlocks as a collector, while
 * loadWholeFile takes the file in one read instead. The two digit parsers share saturatingAdd, so
 * an overlong number clamps instead of wrapping. A row's number travels as text and is read back
 * by blockNumberOfRow.
 */
#include "tools/vokview/log_blocks.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "platform/files.h"

namespace vok::view {

namespace {

constexpr std::string_view kStartBlock = "//START-BLOCK";
constexpr std::string_view kLineEnd = "\r\n";

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// getline's buffer, which it grows as it needs.
struct LineBuffer {
  char* data = nullptr;
  size_t capacity = 0;
  LineBuffer() = default;
  ~LineBuffer() { std::free(data); }
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
};

// Calls each(line) for every line of the file, without its line end (LF and a CR before it),
// whatever its length, until each answers false. False when the file cannot be opened or
// read.
bool forEachLine(const std::string& path, const std::function<bool(std::string_view)>& each) {
  // unique_ptr calls its deleter only on a non-null pointer, so fclose never gets the null of a
  // failed fopen.
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
  if (!file) return false;
  LineBuffer buffer;
  for (;;) {
    const ssize_t n = ::getline(&buffer.data, &buffer.capacity, file.get());
    // getline answers -1 both at the end of the file and on an error; ferror tells the two apart.
    if (n < 0) return std::ferror(file.get()) == 0;  // a folder opens, but reads fail
    std::string_view line(buffer.data, static_cast<size_t>(n));
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A stop asked for by the callback counts as success, so loadBlocks keeps its TooLarge instead
    // of replacing it with CannotOpen.
    if (!each(line)) return true;
  }
}

uint32_t saturatingAdd(uint32_t value, unsigned digit) {
  // Tests before multiplying, so nothing wraps. With 429496729 so far, digit 4 gives 4294967294
  // exactly, while digit 5 lowers the bound to 429496728 and clamps. A clamped value stays clamped
  // for any further digit.
  if (value > (kMaxBlockNumber - digit) / 10) return kMaxBlockNumber;
  return value * 10 + digit;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Loaded loadWholeFile(const std::string& path) {
  Loaded out;
  std::string bytes;
  if (!fs::readFile(path, bytes)) {
    out.result = LoadResult::CannotOpen;
    return out;
  }
  out.text.reserve(bytes.size());
  for (char c : bytes) {
    if (c != '\0') out.text += c;
  }
  return out;
}

std::string blockMarker(uint32_t block) {
  return std::string(kStartBlock) + " [" + std::to_string(block) + "]:";
}

Loaded loadBlocks(const std::string& path, uint32_t first, uint32_t last) {
  Loaded out;
  const std::string from = blockMarker(first);
  const std::string after = blockMarker(last < kMaxBlockNumber ? last + 1 : kMaxBlockNumber);
  bool copying = false;
  const bool opened = forEachLine(path, [&](std::string_view line) {
    if (!copying) {
      // The start line of the first block falls through to the copy below and is not tested
      // against the end marker.
      copying = line.find(from) != std::string_view::npos;
      if (!copying) return true;
    } else if (line.find(after) != std::string_view::npos) {
      return false;
    }
    // Counts the CR LF too and stores whole lines only. With 65000 bytes collected, a line of 533
    // still fits (65535) and one of 534 ends the load.
    if (line.size() + out.text.size() + kLineEnd.size() > kMaxFilteredText) {
      out.result = LoadResult::TooLarge;
      return false;
    }
    out.text += line;
    out.text += kLineEnd;
    return true;
  });
  if (!opened) out.result = LoadResult::CannotOpen;
  return out;
}

BlockRow blockRowOf(std::string_view line) {
  BlockRow row;
  const size_t open = line.find('[');
  const size_t close = line.find(']');
  if (open != std::string_view::npos && close != std::string_view::npos && close > open)
    row.number = std::string(line.substr(open + 1, close - open - 1));
  if (const size_t colon = line.find(':'); colon != std::string_view::npos)
    row.started = std::string(line.substr(colon + 1));
  return row;
}

std::optional<std::vector<BlockRow>> listBlocks(const std::string& path) {
  std::vector<BlockRow> rows;
  const bool opened = forEachLine(path, [&](std::string_view line) {
    if (line.find(kStartBlock) != std::string_view::npos) rows.push_back(blockRowOf(line));
    return true;
  });
  if (!opened) return std::nullopt;
  return rows;
}

std::optional<uint32_t> unsignedNumber(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    if (!isDigit(c)) return std::nullopt;
    value = saturatingAdd(value, static_cast<unsigned>(c - '0'));
  }
  return value;
}

uint32_t leadingNumber(std::string_view text) {
  uint32_t value = 0;
  for (size_t i = 0; i < text.size() && isDigit(text[i]); ++i)
    value = saturatingAdd(value, static_cast<unsigned>(text[i] - '0'));
  return value;
}

uint32_t blockNumberOfRow(std::string_view row) {
  // In "Blocco 12, del ..." the blank is at 6 and the comma at 9, so two characters from 7 on are
  // read: "12".
  const size_t blank = row.find(' ');
  if (blank == std::string_view::npos) return 0;
  const size_t comma = row.find(',', blank + 1);
  return leadingNumber(row.substr(
      blank + 1, comma == std::string_view::npos ? std::string_view::npos : comma - blank - 1));
}

}  // namespace vok::view
