#include "lib/catalogue/command_lookup.h"

#include <cstring>

#include "platform/text.h"

namespace vok::catalogue {

namespace {
constexpr size_t kMaxNameLength = VOK_COMMAND_NAME_SIZE - 1;
}  // namespace

int32_t findCommand(const CommandEntry* list, std::string_view name) {
  if (list == nullptr || name.size() > kMaxNameLength) return -1;
  for (int32_t index = 0; index < VOK_COMMAND_COUNT; ++index) {
    // A caller's record may lack its NUL: its name then ends at the field's end.
    const char* entryName = list[index].name;
    const std::string_view candidate(entryName, strnlen(entryName, VOK_COMMAND_NAME_SIZE));
    if (vok::text::equalsNoCase(candidate, name)) return index;
  }
  return -1;
}

}  // namespace vok::catalogue
