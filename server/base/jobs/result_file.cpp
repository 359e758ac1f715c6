/*
 * Derives a result path by string work alone, without touching the disk.
 */
#include "server/base/jobs/result_file.h"

namespace vok::jobs {

namespace {
constexpr std::string_view kOutExtension = ".out";
}  // namespace

std::string withOutExtension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  // For "a.b/job" nameStart is 4 and the dot is at 1, so the whole path is kept and becomes
  // "a.b/job.out".
  std::string out(
      path.substr(0, dot != std::string_view::npos && dot >= nameStart ? dot : path.size()));
  out += kOutExtension;
  return out;
}

}  // namespace vok::jobs
