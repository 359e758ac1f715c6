/*
 * Answers look-ups by command and parameter through an index built once in the constructor.
 * entriesFor finds the positions for a name pair, and translates and numberOf both rest on it, so
 * they agree on which pairs exist.
 */
#include "lib/xmljob/tag_dictionary.h"

namespace vok::xmljob {

TagDictionary::TagDictionary(std::vector<TagEntry> entries) : entries_(std::move(entries)) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    // Entries with the same names, letter case aside, share one list: entries 0 and 2 give {0, 2},
    // so numberOf tries entry 0 first.
    byNames_[OwnedNames{entries_[i].command, entries_[i].parameter}].push_back(i);
    commands_.insert(entries_[i].command);
  }
}

const std::vector<size_t>* TagDictionary::entriesFor(std::string_view command,
                                                     std::string_view parameter) const {
  if (byNames_.empty()) return nullptr;
  const auto found = byNames_.find(Names{command, parameter});
  return found == byNames_.end() ? nullptr : &found->second;
}

bool TagDictionary::hasCommand(std::string_view command) const {
  return !commands_.empty() && commands_.find(command) != commands_.end();
}

bool TagDictionary::translates(std::string_view command, std::string_view parameter) const {
  return entriesFor(command, parameter) != nullptr;
}

std::optional<int32_t> TagDictionary::numberOf(std::string_view command, std::string_view parameter,
                                               std::string_view value) const {
  const std::vector<size_t>* indexes = entriesFor(command, parameter);
  // A pair without entries and a value without a constant give the same result; translates tells
  // them apart.
  if (indexes == nullptr) return std::nullopt;
  for (size_t index : *indexes) {
    for (const TagConstant& constant : entries_[index].constants) {
      if (constant.text == value) return constant.number;
    }
  }
  return std::nullopt;
}

}  // namespace vok::xmljob
