/*
 * Reads and edits INI files as a list of text lines. Every call loads the file afresh and keeps
 * nothing between calls. A lookup finds the section's range of lines, then the key inside it, then
 * cuts out the value; an edit changes the list at the same positions and saves the whole of it.
 * Since untouched lines are kept as text and not parsed into a map, comments, odd lines and their
 * order survive a write.
 */
#include "platform/profile.h"

#include <optional>

#include "platform/files.h"
#include "platform/text.h"

namespace vok::profile {
namespace {

std::string_view trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The file as its lines, each kept exactly as it was (without its line end).
struct Lines {
  std::vector<std::string> lines;
};

// A file that cannot be read gives no lines, which readers see as a missing section and a write as
// an empty file to fill.
Lines load(const std::string& path) {
  Lines f;
  std::string data;
  if (!fs::readFile(path, data)) return f;
  size_t start = 0;
  while (start < data.size()) {
    size_t end = data.find('\n', start);
    // The last line may lack a line end; taking the end of the data keeps it. A file that does end
    // in a newline gains no extra empty line.
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(start, end - start);
    // Only one CR is dropped, so CR LF and bare LF files load alike; saving then gives each line
    // CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    f.lines.push_back(std::move(line));
    start = end + 1;
  }
  return f;
}

bool save(const std::string& path, const Lines& f) {
  std::string data;
  for (const std::string& line : f.lines) {
    data += line;
    data += "\r\n";
  }
  return fs::writeFileAtomic(path, data);
}

// "[name]" -> name; nullopt for any other line.
std::optional<std::string_view> sectionOf(std::string_view line) {
  const std::string_view t = trim(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  // The first ']' closes the name and the rest of the line is ignored: "[ Info ] x" gives "Info".
  const size_t close = t.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return trim(t.substr(1, close - 1));
}

// "key=value" -> key; nullopt for comments and lines without '='.
std::optional<std::string_view> keyOf(std::string_view line) {
  const std::string_view t = trim(line);
  if (t.empty() || t.front() == ';') return std::nullopt;
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return trim(t.substr(0, eq));
}

// The line must hold a '=', as those found by findKey do. Blanks go before the quotes, so those
// inside the quotes stay: `Quoted="  spaced  "` gives "  spaced  ".
std::string_view valueOf(std::string_view line) {
  const size_t eq = line.find('=');
  std::string_view v = trim(line.substr(eq + 1));
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  return v;
}

// Index range [begin, end) of a section's body; begin == npos when the section is missing.
struct Range {
  // The header's own line; the body starts one after it. Callers test for npos before they use the
  // range.
  size_t header = std::string::npos;
  size_t end = 0;
};

// Section and key names given by the caller are taken without surrounding blanks, as Windows
// does: writing "Nazione    " finds and writes the key "Nazione".
Range findSection(const Lines& f, std::string_view section) {
  section = trim(section);
  Range r;
  for (size_t i = 0; i < f.lines.size(); ++i) {
    const auto name = sectionOf(f.lines[i]);
    if (!name) continue;
    // The next header of whatever name ends the body. For "[A]", "x=1", "[B]" section A has header
    // 0 and end 2. When a section name occurs twice, the first one is used.
    if (r.header != std::string::npos) {
      r.end = i;
      return r;
    }
    if (text::equalsNoCase(*name, section)) r.header = i;
  }
  r.end = f.lines.size();
  return r;
}

// Needs a range whose section was found: adding 1 to npos would wrap to 0 and search from the top
// of the file. The first of duplicate keys wins.
size_t findKey(const Lines& f, const Range& r, std::string_view key) {
  key = trim(key);
  for (size_t i = r.header + 1; i < r.end; ++i) {
    const auto k = keyOf(f.lines[i]);
    if (k && text::equalsNoCase(*k, key)) return i;
  }
  return std::string::npos;
}

std::optional<std::string> lookup(const std::string& path, std::string_view section,
                                  std::string_view key) {
  const Lines f = load(path);
  const Range r = findSection(f, section);
  if (r.header == std::string::npos) return std::nullopt;
  const size_t i = findKey(f, r, key);
  if (i == std::string::npos) return std::nullopt;
  return std::string(valueOf(f.lines[i]));
}

}  // namespace

std::string getString(const std::string& path, std::string_view section, std::string_view key,
                      std::string_view def, size_t capacity) {
  // The default is trimmed like a stored value, and is cut to the capacity below as well.
  std::string value = lookup(path, section, key).value_or(std::string(trim(def)));
  if (capacity == 0) return {};
  // One byte of the capacity is reserved for a terminator, as in the Windows call: capacity 4
  // turns "Italia" into "Ita".
  if (value.size() > capacity - 1) value.resize(capacity - 1);
  return value;
}

int getInt(const std::string& path, std::string_view section, std::string_view key, int def) {
  const auto value = lookup(path, section, key);
  if (!value) return def;
  // The default covers a missing key only; a value that is present goes to the number parser even
  // if it is empty.
  return text::atoi32(*value);
}

bool writeString(const std::string& path, std::string_view section, std::string_view key,
                 std::string_view value) {
  Lines f = load(path);
  std::string line;
  const std::string_view name = trim(key);
  line.reserve(name.size() + 1 + value.size());
  // The key loses its outer blanks but the value is written as given; reading it back trims it.
  line.append(name).append(1, '=').append(value);
  const Range r = findSection(f, section);
  if (r.header == std::string::npos) {
    std::string header;
    const std::string_view sectionName = trim(section);
    header.reserve(sectionName.size() + 2);
    header.append(1, '[').append(sectionName).append(1, ']');
    f.lines.push_back(std::move(header));
    f.lines.push_back(line);
    return save(path, f);
  }
  const size_t i = findKey(f, r, key);
  if (i != std::string::npos) {
    // The whole line is replaced, so the key takes the caller's spelling and the old spacing
    // around '=' goes.
    f.lines[i] = line;
    return save(path, f);
  }
  // A new key goes after the section's last non-blank line.
  size_t at = r.end;
  while (at > r.header + 1 && trim(f.lines[at - 1]).empty()) --at;
  // Blank lines that separate this section from the next stay below the new key. The search stops
  // at the header, so an empty section gets its key directly under it.
  f.lines.insert(f.lines.begin() + static_cast<std::ptrdiff_t>(at), line);
  return save(path, f);
}

bool deleteKey(const std::string& path, std::string_view section, std::string_view key) {
  Lines f = load(path);
  const Range r = findSection(f, section);
  // Nothing to delete counts as success, and the file is left unwritten.
  if (r.header == std::string::npos) return true;
  const size_t i = findKey(f, r, key);
  if (i == std::string::npos) return true;
  f.lines.erase(f.lines.begin() + static_cast<std::ptrdiff_t>(i));
  return save(path, f);
}

bool deleteSection(const std::string& path, std::string_view section) {
  Lines f = load(path);
  const Range r = findSection(f, section);
  if (r.header == std::string::npos) return true;
  // Erases the header and everything up to the next one, including comments and blank lines in
  // between.
  f.lines.erase(f.lines.begin() + static_cast<std::ptrdiff_t>(r.header),
                f.lines.begin() + static_cast<std::ptrdiff_t>(r.end));
  return save(path, f);
}

// Duplicate sections are listed each time they occur, with their blanks trimmed but their case
// kept.
std::vector<std::string> sectionNames(const std::string& path) {
  std::vector<std::string> names;
  for (const std::string& line : load(path).lines) {
    if (const auto name = sectionOf(line)) names.emplace_back(*name);
  }
  return names;
}

std::vector<std::string> keyNames(const std::string& path, std::string_view section) {
  std::vector<std::string> names;
  const Lines f = load(path);
  const Range r = findSection(f, section);
  if (r.header == std::string::npos) return names;
  for (size_t i = r.header + 1; i < r.end; ++i) {
    if (const auto k = keyOf(f.lines[i])) names.emplace_back(*k);
  }
  return names;
}

}  // namespace vok::profile
