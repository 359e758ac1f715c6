// The .reg text format ("Windows Registry Editor Version 5.00"), UTF-8:
//   [HKEY_LOCAL_MACHINE\Software\Moravel Quadrix\VOK Manager]   a key (created on import)
//   [-HKEY_LOCAL_MACHINE\Software\Old]                          a key deleted with its subtree
//   "Root"="/opt/vok"            REG_SZ, with \\ and \" escapes; @ names the default value
//   "Size"=dword:0000000a        REG_DWORD
//   "Blob"=hex:01,02,ff          REG_BINARY (hex(3): too)
//   "List"=hex(7):61,00,00,00,00,00   REG_MULTI_SZ as UTF-16LE code units, as regedit writes it
//   "Text"=hex(1):...            REG_SZ as UTF-16LE with its NUL: texts holding CR, LF or NUL
//   "Gone"=-                     a value deleted
// Hex lists may continue on the next line after a trailing '\'. Lines starting with ';' are
// comments. A file that starts with the UTF-16LE byte order mark is read as UTF-16LE.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace vok::regtool {

struct RegChange {
  enum class Op { CreateKey, DeleteKey, SetValue, DeleteValue };
  Op op = Op::CreateKey;
  reg::Hive hive = reg::Hive::LocalMachine;
  std::string key;   // CP1252
  reg::Value value;  // SetValue: the value; DeleteValue: its name
  int line = 0;      // where it was written (1-based)
};

struct RegError {
  int line = 0;  // 0 when no line is concerned
  std::string message;
};

inline constexpr std::string_view kRegFileHeader = "Windows Registry Editor Version 5.00";

// Parses a whole file; false with the first malformed line.
[[nodiscard]] bool parseRegFile(std::string_view bytes, std::vector<RegChange>& changes,
                                RegError& error);

// Applies the changes as one transaction: all of them, or none (false with the reason).
[[nodiscard]] bool applyRegChanges(const std::vector<RegChange>& changes, RegError& error);

// One value line without its newline: "Name"=... (long hex lists continue after ",\").
std::string valueLine(const reg::Value& v);

// Appends the sections of a key and of its whole subtree; false when the key is missing or a
// name cannot be written in the format (a line break in it).
[[nodiscard]] bool exportKey(reg::Hive hive, std::string_view path, std::string& out,
                             RegError& error);

}  // namespace vok::regtool
