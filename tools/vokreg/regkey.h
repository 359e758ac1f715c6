// Key names as the administrator writes them: "HKLM\Software\...", "HKEY_LOCAL_MACHINE\...",
// "HKCR\...", "HKEY_CLASSES_ROOT\..." (hive names in any case).
#pragma once

#include <string>
#include <string_view>

#include "platform/registry.h"

namespace vok::regtool {

struct KeyName {
  reg::Hive hive = reg::Hive::LocalMachine;
  std::string path;  // CP1252, without the hive; "" is the hive itself
};

// Parses a UTF-8 key name; false with a message in error for an unknown hive, an empty part or
// a character the store cannot hold.
[[nodiscard]] bool parseKeyName(std::string_view utf8, KeyName& key, std::string& error);

// "HKEY_LOCAL_MACHINE" or "HKEY_CLASSES_ROOT".
std::string_view hiveLongName(reg::Hive hive);

// The full UTF-8 name of a key: "HKEY_LOCAL_MACHINE\Software\..." (path in CP1252).
std::string fullKeyName(reg::Hive hive, std::string_view path);

}  // namespace vok::regtool
