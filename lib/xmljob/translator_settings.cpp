#include "lib/xmljob/translator_settings.h"

#include <string_view>

#include "platform/files.h"
#include "platform/registry.h"

namespace vok::xmljob {
namespace {

constexpr std::string_view kMainKey = "Software\\Moravel Quadrix\\VOK Manager";
constexpr std::string_view kDictionaryKey = "Software\\Moravel Quadrix\\VOK Manager\\Dictionary";
constexpr std::string_view kIoFolderKey = "Software\\Moravel Quadrix\\VOK Manager\\IOFolder";

// The translator's buffers hold 127 characters and the NUL.
constexpr size_t kMaxValueLength = 127;

std::string readSetting(std::string_view key, std::string_view value) {
  std::string text;
  if (!reg::readText(key, value, text) || text.size() > kMaxValueLength) return {};
  return text;
}

}  // namespace

DictionaryPaths readDictionaryPaths() {
  const std::string root = readSetting(kMainKey, "Root");
  return DictionaryPaths{fs::join(root, readSetting(kDictionaryKey, "IniFile")),
                         fs::join(root, readSetting(kDictionaryKey, "DicFile"))};
}

std::string readIoRoot() { return readSetting(kIoFolderKey, "IORoot"); }

}  // namespace vok::xmljob
