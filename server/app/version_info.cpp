/*
 * Reads the running program's version block and turns its private build text into an integer.
 */
#include "server/app/version_info.h"

#include "platform/text.h"

namespace vok::startup {

int32_t buildNumberOf(const std::optional<version::VersionInfo>& info) {
  return info ? text::atoi32(info->privateBuild()) : 0;
}

int32_t serverBuildNumber() { return buildNumberOf(version::readSelf()); }

}  // namespace vok::startup
