// The exchange-folder clearing program (the IOClearFile setting, a file in Root): run on the
// whole IORoot, or on one file name of it. Started with an argument vector, without waiting:
// "<Root>/<IOClearFile> IORoot [NAME]".
//
// Thread: any.
#pragma once

#include <sys/types.h>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vok::jobs {

using ProgramStarter =
    std::function<pid_t(const std::string& program, const std::vector<std::string>& args)>;

// The program and its arguments; nullopt when IOClearFile or IORoot is not set, or when the
// name is not a bare file name (nothing outside the exchange folders is ever named).
struct ProgramLine {
  std::string program;            // the program's path
  std::vector<std::string> args;  // its arguments, each passed as one (no shell)
};
std::optional<ProgramLine> folderClearingLine(std::optional<std::string_view> fileName);

// Starts the program; its pid, or -1 when there is nothing to start or it could not start.
pid_t runFolderClearing(const ProgramStarter& start, std::optional<std::string_view> fileName);

}  // namespace vok::jobs
