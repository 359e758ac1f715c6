/*
 * Holds the state as a sorted map and turns it into text and back, either whole (serialize, parse)
 * or as a list of changes (changesSince or changesMadeBy, then applyChanges). Both forms put one
 * entry on a line and escape the values, so a line end inside a value never splits an entry. The
 * prefix searches and the comparison of two states rely on the map's key order.
 */
#include "devices/sim/model/state_file.h"

#include <charconv>
#include <cstdio>

namespace vok::sim {

namespace {

std::string escape(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (char c : v) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// Reads left to right and takes each backslash with the character after it, so an escaped
// backslash followed by n stays a backslash and an n. A lone backslash at the end is kept.
std::string unescape(std::string_view v) {
  std::string out;
  out.reserve(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] != '\\' || i + 1 == v.size()) {
      out += v[i];
      continue;
    }
    const char next = v[++i];
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

}  // namespace

StateFile StateFile::parse(std::string_view text) {
  StateFile f;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Drops the CR of a CRLF line end; a CR that belongs to a value was written escaped and is not
    // touched.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t eq = line.find('=');
    // The first '=' ends the key, so a value may hold more of them. When a key comes twice, the
    // last line wins.
    if (eq == std::string_view::npos || eq == 0 || line.front() == '#') continue;
    f.values_[std::string(line.substr(0, eq))] = unescape(line.substr(eq + 1));
  }
  return f;
}

std::string StateFile::serialize() const {
  std::string out;
  for (const auto& [k, v] : values_) {
    out += k;
    out += '=';
    out += escape(v);
    out += '\n';
  }
  return out;
}

std::string StateFile::get(std::string_view key, std::string_view def) const {
  auto it = values_.find(key);
  return it == values_.end() ? std::string(def) : it->second;
}

int64_t StateFile::getInt(std::string_view key, int64_t def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  int64_t v = def;
  const std::string& s = it->second;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole value must be a number in range: "12x", an empty value or an overflow gives def.
  return ec == std::errc() && p == s.data() + s.size() ? v : def;
}

double StateFile::getDouble(std::string_view key, double def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  double v = def;
  const std::string& s = it->second;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() ? v : def;
}

bool StateFile::has(std::string_view key) const { return values_.find(key) != values_.end(); }

void StateFile::set(std::string_view key, std::string_view value) {
  values_[std::string(key)] = std::string(value);
}

void StateFile::setInt(std::string_view key, int64_t value) { set(key, std::to_string(value)); }

void StateFile::setDouble(std::string_view key, double value) {
  char buf[40];
  // Fixed notation with ten decimals: 39845.5 is stored as "39845.5000000000", and anything finer
  // is rounded away.
  std::snprintf(buf, sizeof buf, "%.10f", value);
  set(key, buf);
}

std::vector<std::pair<std::string, std::string>> StateFile::withPrefix(
    std::string_view prefix) const {
  std::vector<std::pair<std::string, std::string>> out;
  // Keys sharing a prefix are neighbours in the sorted map, so the scan starts at the first key
  // not below the prefix and stops at the first mismatch. An empty prefix matches every key.
  for (auto it = values_.lower_bound(prefix); it != values_.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    out.emplace_back(*it);
  }
  return out;
}

void StateFile::erasePrefix(std::string_view prefix) {
  auto it = values_.lower_bound(prefix);
  while (it != values_.end() && it->first.compare(0, prefix.size(), prefix) == 0)
    it = values_.erase(it);
}

void StateFile::erase(std::string_view key) {
  auto it = values_.find(key);
  if (it != values_.end()) values_.erase(it);
}

namespace {

void addSet(std::string& out, const std::string& key, const std::string& value) {
  out += key;
  out += '=';
  out += escape(value);
  out += '\n';
}

// Calls f(line) for each line of text (the last one may lack its line end).
template <typename F>
void forEachLine(std::string_view text, F&& f) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    f(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
}

}  // namespace

// Walks both sorted maps side by side, always handling the smaller key first. From {a=1, b=2} to
// {b=3, c=4} it writes "a", "b=3" and "c=4", each on its own line.
std::string StateFile::changesSince(const StateFile& before) const {
  std::string out;
  auto a = before.values_.begin();
  auto b = values_.begin();
  while (a != before.values_.end() || b != values_.end()) {
    if (b == values_.end() || (a != before.values_.end() && a->first < b->first)) {
      out += a->first;  // removed
      out += '\n';
      ++a;
    } else if (a == before.values_.end() || b->first < a->first) {
      addSet(out, b->first, b->second);
      ++b;
    } else {
      if (a->second != b->second) addSet(out, b->first, b->second);
      ++a;
      ++b;
    }
  }
  return out;
}

// Keys that update lacks are removed only under a replaced prefix; elsewhere they stay as they
// are. This state is not modified: the caller applies the result.
std::string StateFile::changesMadeBy(const StateFile& update,
                                     const std::vector<std::string_view>& replaced) const {
  std::string out;
  for (std::string_view prefix : replaced) {
    for (auto it = values_.lower_bound(prefix);
         it != values_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it) {
      if (!update.has(it->first)) {
        // Overlapping prefixes may list a key twice, which does no harm: erase ignores a key that
        // is already gone.
        out += it->first;  // removed
        out += '\n';
      }
    }
  }
  for (const auto& [key, value] : update.values_) {
    auto it = values_.find(key);
    if (it == values_.end() || it->second != value) addSet(out, key, value);
  }
  return out;
}

void StateFile::applyChanges(std::string_view changes) {
  forEachLine(changes, [this](std::string_view line) {
    if (line.empty()) return;
    const size_t eq = line.find('=');
    // A line without '=' is a removal, whereas "key=" sets an empty value.
    if (eq == std::string_view::npos)
      erase(line);
    else if (eq > 0)
      values_[std::string(line.substr(0, eq))] = unescape(line.substr(eq + 1));
  });
}

// Prefixes are compared with the whole line, not just the key. "status=" therefore matches setting
// exactly that key, but not its removal, which is written as "status" alone. An empty list of
// changes gives true.
bool StateFile::changesOnlyUnder(std::string_view changes,
                                 std::initializer_list<std::string_view> prefixes) {
  bool only = true;
  forEachLine(changes, [&](std::string_view line) {
    if (!only || line.empty()) return;
    bool under = false;
    for (std::string_view p : prefixes) under = under || line.substr(0, p.size()) == p;
    only = under;
  });
  return only;
}

}  // namespace vok::sim
