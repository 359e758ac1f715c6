// The register's persistent state as ordered "key=value" lines (CP1252). Keys are dotted paths
// ("receipt.state", "header.1.text"); a value's backslashes and line ends are escaped.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vok::sim {

class StateFile {
 public:
  // Lines that are not "key=value" are skipped (a damaged line loses only itself).
  static StateFile parse(std::string_view text);
  std::string serialize() const;

  std::string get(std::string_view key, std::string_view def = {}) const;
  int64_t getInt(std::string_view key, int64_t def = 0) const;
  double getDouble(std::string_view key, double def = 0) const;
  bool has(std::string_view key) const;
  void set(std::string_view key, std::string_view value);
  void setInt(std::string_view key, int64_t value);
  void setDouble(std::string_view key, double value);
  // Keys starting with prefix, in order.
  std::vector<std::pair<std::string, std::string>> withPrefix(std::string_view prefix) const;
  void erasePrefix(std::string_view prefix);
  void erase(std::string_view key);

  // The changes that make `before` into this state, as lines: "key=value" for a key set or
  // changed, "key" alone for a key removed (keys never hold '='). Empty when nothing changed.
  std::string changesSince(const StateFile& before) const;
  // The same for a part of the state: the keys of update that differ from this state's, and
  // this state's keys under the replaced prefixes that update lacks (removed).
  std::string changesMadeBy(const StateFile& update,
                            const std::vector<std::string_view>& replaced) const;
  // Applies the lines changesSince wrote.
  void applyChanges(std::string_view changes);
  // Whether every key in changes starts with one of the prefixes.
  static bool changesOnlyUnder(std::string_view changes,
                               std::initializer_list<std::string_view> prefixes);

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace vok::sim
