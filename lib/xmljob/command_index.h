// Name lookup in the command list lent by the caller: ASCII letters folded, first record wins,
// as the catalogue finds commands. The list is read where it lives; only the names are indexed.
//
// Thread: any, once built (the list is read-only while lent).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lib/xmljob/no_case_hash.h"
#include "lib/xmljob/vokxml.h"

namespace vok::xmljob {

class CommandIndex {
 public:
  CommandIndex(const CommandEntry* list, int32_t count);

  struct Command {
    int32_t index;
    uint32_t separators;
  };
  // The first record whose name equals name without regard to letter case.
  [[nodiscard]] std::optional<Command> find(std::string_view name) const;

 private:
  const CommandEntry* list_;
  std::unordered_map<std::string, int32_t, NoCaseHash, NoCaseEqual> byName_;
};

}  // namespace vok::xmljob
