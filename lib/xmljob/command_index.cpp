#include "lib/xmljob/command_index.h"

#include <cstring>

namespace vok::xmljob {
namespace {

// Longest name a record can hold; longer names match nothing.
constexpr size_t kMaxNameLength = sizeof(CommandEntry::name) - 1;

}  // namespace

CommandIndex::CommandIndex(const CommandEntry* list, int32_t count) : list_(list) {
  for (int32_t i = 0; i < count; ++i) {
    const size_t length = ::strnlen(list[i].name, sizeof(CommandEntry::name));
    if (length > kMaxNameLength) continue;  // a record without its NUL names nothing
    byName_.emplace(std::string(list[i].name, length), i);
  }
}

std::optional<CommandIndex::Command> CommandIndex::find(std::string_view name) const {
  if (name.size() > kMaxNameLength) return std::nullopt;
  const auto found = byName_.find(name);
  if (found == byName_.end()) return std::nullopt;
  return Command{found->second, list_[found->second].separators};
}

}  // namespace vok::xmljob
