/*
 * Derives both paths of a job from one name: root "io" and name "a.job" give io/IN/a.job for
 * input, and io/OUT/a.job, passed through withOutExtension(), for output.
 */
#include "server/exec/job_thread/job_files.h"

namespace vok::exec {

namespace {
constexpr std::string_view kInFolder = "IN";
constexpr std::string_view kOutFolder = "OUT";

std::string inFolder(std::string_view ioRoot, std::string_view folder, std::string_view name) {
  std::string path(ioRoot);
  path += '/';
  path += folder;
  path += '/';
  path += name;
  return path;
}
}  // namespace

JobFiles jobFiles(std::string_view ioRoot, std::string_view name) {
  return {inFolder(ioRoot, kInFolder, name), withOutExtension(inFolder(ioRoot, kOutFolder, name))};
}

}  // namespace vok::exec
