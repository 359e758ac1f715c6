/*
 * Gathers the translator's start-up values from the registry and turns them into paths and a byte
 * limit; nothing is kept here between calls. A text that cannot be read reaches the caller as
 * empty text, with no error code.
 */
#include "lib/xmljob/translator_settings.h"

#include <string_view>

#include "lib/settings/config.h"
#include "lib/settings/keys.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace vok::xmljob {
namespace {

namespace key = config::key;
namespace name = config::name;

// The translator's buffers hold 127 characters and the NUL.
constexpr size_t kMaxValueLength = 127;

std::string readSetting(std::string_view key, std::string_view value) {
  std::string text;
  // The limit counts bytes: a text of 127 comes back whole, one of 128 is dropped, not cut.
  if (!reg::readText(key, value, text) || text.size() > kMaxValueLength) return {};
  return text;
}

}  // namespace

DictionaryPaths readDictionaryPaths() {
  const std::string root = readSetting(key::kMain, name::kRoot);
  return DictionaryPaths{fs::join(root, readSetting(key::kDictionary, name::kIniFile)),
                         fs::join(root, readSetting(key::kDictionary, name::kDicFile))};
}

std::string readIoRoot() { return readSetting(key::kIoFolder, name::kIoRoot); }

size_t readMaxJobBytes() {
  constexpr size_t kBytesPerKb = 1024;
  return static_cast<size_t>(config::maxJobSizeKb()) * kBytesPerKb;
}

}  // namespace vok::xmljob
