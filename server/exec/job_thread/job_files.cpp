#include "server/exec/job_thread/job_files.h"

namespace vok::exec {

namespace {
constexpr std::string_view kInFolder = "IN";
constexpr std::string_view kOutFolder = "OUT";
constexpr std::string_view kOutExtension = ".out";

std::string inFolder(std::string_view ioRoot, std::string_view folder, std::string_view name) {
  std::string path(ioRoot);
  path += '/';
  path += folder;
  path += '/';
  path += name;
  return path;
}
}  // namespace

std::string withOutExtension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  std::string out(
      path.substr(0, dot != std::string_view::npos && dot >= nameStart ? dot : path.size()));
  out += kOutExtension;
  return out;
}

JobFiles jobFiles(std::string_view ioRoot, std::string_view name) {
  return {inFolder(ioRoot, kInFolder, name), withOutExtension(inFolder(ioRoot, kOutFolder, name))};
}

}  // namespace vok::exec
