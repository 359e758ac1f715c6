// The tag dictionary in memory: for a command and one of its parameters, the constants a job may
// write and the numbers they stand for. Texts are CP1252.
//
// Thread: any; read-only once built.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lib/xmljob/no_case_hash.h"

namespace vok::xmljob {

struct TagConstant {
  std::string text;
  int32_t number = 0;
};

struct TagEntry {
  std::string command;    // at most 20 characters
  std::string parameter;  // at most 512 characters
  std::vector<TagConstant> constants;
};

class TagDictionary {
 public:
  TagDictionary() = default;
  explicit TagDictionary(std::vector<TagEntry> entries);

  // True when some entry exists for the command (name compared without regard to letter case).
  [[nodiscard]] bool hasCommand(std::string_view command) const;
  // True when an entry exists for the command and parameter, names compared without regard to
  // letter case: the parameter's value must then be one of the entry's constants.
  [[nodiscard]] bool translates(std::string_view command, std::string_view parameter) const;
  // The number of the first constant equal to value (letter case included) among the entries
  // of the command and parameter, in dictionary order; nullopt when none matches.
  [[nodiscard]] std::optional<int32_t> numberOf(std::string_view command,
                                                std::string_view parameter,
                                                std::string_view value) const;

  [[nodiscard]] const std::vector<TagEntry>& entries() const { return entries_; }

 private:
  const std::vector<size_t>* entriesFor(std::string_view command, std::string_view parameter) const;

  // A command and parameter name pair, compared without regard to letter case; the map owns
  // its keys and is searched with views.
  struct Names {
    std::string_view command;
    std::string_view parameter;
  };
  struct OwnedNames {
    std::string command;
    std::string parameter;
    operator Names() const { return {command, parameter}; }
  };
  struct NamesHash {
    using is_transparent = void;
    size_t operator()(const Names& n) const {
      return hashNoCase(n.parameter, hashNoCase(n.command) ^ 0x0A);
    }
    size_t operator()(const OwnedNames& n) const { return (*this)(Names(n)); }
  };
  struct NamesEqual {
    using is_transparent = void;
    bool operator()(const Names& a, const Names& b) const {
      return NoCaseEqual()(a.command, b.command) && NoCaseEqual()(a.parameter, b.parameter);
    }
  };

  std::vector<TagEntry> entries_;
  // Names of the entries -> indexes into entries_, in dictionary order.
  std::unordered_map<OwnedNames, std::vector<size_t>, NamesHash, NamesEqual> byNames_;
  std::unordered_set<std::string, NoCaseHash, NoCaseEqual> commands_;
};

}  // namespace vok::xmljob
