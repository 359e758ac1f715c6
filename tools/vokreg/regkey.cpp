/*
 * Turns a key name typed in UTF-8 into a hive and a CP1252 path, and turns such a pair back into a
 * full UTF-8 name. Parsing cuts at the first backslash, looks the hive up in a table of spellings,
 * then checks and converts the rest. The result is written only after the last check, so a failed
 * parse leaves the caller's key as it was.
 */
#include "tools/vokreg/regkey.h"

#include <array>

#include "platform/i18n.h"
#include "platform/text.h"
#include "tools/vokreg/regdata.h"

namespace vok::regtool {
namespace {

struct HiveSpelling {
  std::string_view name;
  reg::Hive hive;
};

constexpr std::array<HiveSpelling, 4> kHiveSpellings = {{
    {"HKEY_LOCAL_MACHINE", reg::Hive::LocalMachine},
    {"HKLM", reg::Hive::LocalMachine},
    {"HKEY_CLASSES_ROOT", reg::Hive::ClassesRoot},
    {"HKCR", reg::Hive::ClassesRoot},
}};

}  // namespace

bool parseKeyName(std::string_view utf8, KeyName& key, std::string& error) {
  const size_t slash = utf8.find('\\');
  const std::string_view hiveName = utf8.substr(0, slash);
  // Without a backslash the whole text is the hive name and the path stays empty, so "HKLM" alone
  // names the hive itself.
  std::string_view rest =
      slash == std::string_view::npos ? std::string_view() : utf8.substr(slash + 1);
  const HiveSpelling* found = nullptr;
  for (const HiveSpelling& s : kHiveSpellings) {
    if (text::equalsNoCase(s.name, hiveName)) found = &s;
  }
  if (found == nullptr) {
    error =
        i18n::format(_("unknown hive \"%s\" (use HKLM or HKCR)"), std::string(hiveName).c_str());
    return false;
  }
  while (!rest.empty() && rest.back() == '\\') rest.remove_suffix(1);
  // Trailing backslashes are gone by now: "HKLM\Software\" passes, while "HKLM\\Software" leaves
  // "\Software" and fails here.
  if ((!rest.empty() && rest.front() == '\\') || rest.find("\\\\") != std::string_view::npos) {
    error = i18n::format(_("key name \"%s\" has an empty part"), std::string(utf8).c_str());
    return false;
  }
  const std::optional<std::string> path = storeText(rest);
  if (!path) {
    error = i18n::format(_("key name \"%s\" holds a character outside Windows-1252"),
                         std::string(utf8).c_str());
    return false;
  }
  key.hive = found->hive;
  key.path = *path;
  return true;
}

std::string_view hiveLongName(reg::Hive hive) {
  return hive == reg::Hive::ClassesRoot ? "HKEY_CLASSES_ROOT" : "HKEY_LOCAL_MACHINE";
}

std::string fullKeyName(reg::Hive hive, std::string_view path) {
  std::string name(hiveLongName(hive));
  if (!path.empty()) name += "\\" + text::cp1252ToUtf8(path);
  return name;
}

}  // namespace vok::regtool
