#include "lib/xmljob/temp_folder.h"

#include <string_view>

#include "platform/files.h"
#include "platform/text.h"

namespace vok::xmljob {
namespace {

constexpr std::string_view kPrefix = "VOK";
constexpr std::string_view kSuffix = ".tmp";

bool isCommandFileName(std::string_view name) {
  return name.size() >= kPrefix.size() + kSuffix.size() && text::startsWithNoCase(name, kPrefix) &&
         text::equalsNoCase(name.substr(name.size() - kSuffix.size()), kSuffix);
}

}  // namespace

void removeLeftoverCommandFiles(const std::string& tempFolder) {
  if (tempFolder.empty()) return;
  for (const std::string& name : fs::listDir(tempFolder)) {
    if (!isCommandFileName(name)) continue;
    const std::string path = fs::join(tempFolder, name);
    // A command file a job has open (on this PC the client control cleans the same folder)
    // is in use, not a leftover.
    if (!fs::isDirectory(path)) (void)fs::removeIfUnused(path);
  }
}

std::string makeCommandFile(const std::string& tempFolder) {
  if (tempFolder.empty()) return {};
  return fs::makeTempFile(tempFolder, kPrefix);
}

}  // namespace vok::xmljob
