// The server program's build number, what VOK_SERVERINFO answers: the PrivateBuild string of
// the program's version block (such as "18201") read as atoi reads it; 0 when there is none.
//
// Thread: any.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/version.h"

namespace vok::startup {

int32_t buildNumberOf(const std::optional<version::VersionInfo>& info);
// The running program's build number (read from its file; the caller keeps it).
int32_t serverBuildNumber();

}  // namespace vok::startup
