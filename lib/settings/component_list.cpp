/*
 * Turns a settings file into a vector of names: the count is read first, then one key is built and
 * looked up for each index below it.
 */
#include "lib/settings/component_list.h"

#include <string_view>

#include "platform/files.h"
#include "platform/profile.h"

namespace vok::config {

namespace {
constexpr std::string_view kCountSection = "COMPONENT";
constexpr std::string_view kCountKey = "NUMBER";
constexpr std::string_view kNameSection = "NAME";
constexpr std::string_view kNameKeyPrefix = "CpName";
}  // namespace

std::vector<std::string> componentNames(const std::string& listFile) {
  std::vector<std::string> names;
  if (listFile.empty() || !fs::exists(listFile)) return names;
  const int count = profile::getInt(listFile, kCountSection, kCountKey, 0);
  for (int i = 0; i < count; ++i) {
    // A count of 2 asks for CpName0 and CpName1; each index adds one entry, so a name's position
    // stays its number.
    const std::string key = std::string(kNameKeyPrefix) + std::to_string(i);
    names.push_back(profile::getString(listFile, kNameSection, key, "", kComponentNameMax + 1));
  }
  return names;
}

}  // namespace vok::config
