/*
 * Holds one lent command list behind a mutex and looks names up in it. A lookup copies the address
 * and count under the lock and scans after releasing it, so the records must stay alive and
 * unchanged while a lookup runs or a returned pointer is in use.
 */
#include "lib/cmdfile/command_list.h"

#include <cstring>
#include <mutex>

#include "platform/text.h"

namespace vok::cmdfile {
namespace {

struct LentList {
  const CommandEntry* entries = nullptr;
  int32_t count = 0;
};

std::mutex listMutex;
LentList lentList;

LentList currentList() {
  std::lock_guard lock(listMutex);
  return lentList;
}

// A record's name, never read past its 36 bytes even without a NUL.
std::string_view nameOf(const CommandEntry& entry) {
  return {entry.name, ::strnlen(entry.name, sizeof entry.name)};
}

}  // namespace

bool lendCommandList(const CommandEntry* list, int32_t count) {
  if (list == nullptr || count <= 0) return false;
  std::lock_guard lock(listMutex);
  lentList = {list, count};
  return true;
}

void forgetCommandList() {
  std::lock_guard lock(listMutex);
  lentList = {};
}

const CommandEntry* findCommand(std::string_view name) {
  const LentList list = currentList();
  for (int32_t i = 0; i < list.count; ++i) {
    if (text::equalsNoCase(nameOf(list.entries[i]), name)) return &list.entries[i];
  }
  return nullptr;
}

bool isConfigCommand(std::string_view name) {
  const LentList list = currentList();
  // The count is tested first because entries is null when no list is lent.
  return list.count > 0 && text::equalsNoCase(nameOf(list.entries[0]), name);
}

}  // namespace vok::cmdfile
