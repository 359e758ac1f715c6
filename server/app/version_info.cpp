#include "server/app/version_info.h"

#include <cstdio>

#include "platform/text.h"

namespace vok::startup {

int32_t buildNumberOf(const std::optional<version::VersionInfo>& info) {
  return info ? text::atoi32(info->privateBuild()) : 0;
}

int32_t serverBuildNumber() { return buildNumberOf(version::readSelf()); }

std::string versionLine(const std::optional<version::VersionInfo>& info) {
  if (!info) return "vokserver";
  return "vokserver " + info->fileVersion() + " (build " + info->privateBuild() + ")";
}

std::optional<int> answerVersionOption(const std::vector<std::string>& args) {
  if (args != std::vector<std::string>{"--version"}) return std::nullopt;
  std::printf("%s\n", versionLine(version::readSelf()).c_str());
  return 0;
}

}  // namespace vok::startup
