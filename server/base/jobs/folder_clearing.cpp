/*
 * Builds the clearing program's command line from the settings, read anew at each call, and passes
 * it to the starter the caller supplies.
 */
#include "server/base/jobs/folder_clearing.h"

#include "lib/settings/config.h"
#include "platform/files.h"

namespace vok::jobs {

std::optional<ProgramLine> folderClearingLine(std::optional<std::string_view> fileName) {
  const std::string program = config::ioClearFile();
  const std::string ioRoot = config::ioRoot();
  if (program.empty() || ioRoot.empty()) return std::nullopt;
  ProgramLine line{fs::join(config::root(), program), {ioRoot}};
  if (fileName) {
    // A refused name yields no line at all; dropping just the argument would clear the whole root
    // instead.
    if (!fs::isBareFileName(*fileName)) return std::nullopt;
    line.args.emplace_back(*fileName);
  }
  return line;
}

pid_t runFolderClearing(const ProgramStarter& start, std::optional<std::string_view> fileName) {
  const std::optional<ProgramLine> line = folderClearingLine(fileName);
  if (!line || !start) return -1;
  return start(line->program, line->args);
}

}  // namespace vok::jobs
