#include "platform/fuzzing.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"

namespace vok::fuzzing {
namespace {

void removeScratch() {
  std::error_code ec;
  std::filesystem::remove_all(scratchFolder(), ec);
}

}  // namespace

const std::string& scratchFolder() {
  // Never destroyed: the exit handler that removes the folder still reads it.
  static const std::string* const folder = [] {
    auto* pattern =
        new std::string((std::filesystem::temp_directory_path() / "vok-fuzz-XXXXXX").string());
    if (mkdtemp(pattern->data()) == nullptr) fail("a scratch folder", __FILE__, __LINE__);
    std::atexit(removeScratch);
    return pattern;
  }();
  return *folder;
}

void writeFile(const std::string& path, std::string_view bytes) {
  // No fsync: the file only has to outlive this input, and a run makes millions of them.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const bool ok = fd >= 0 && fs::writeAll(fd, bytes);
  if (fd >= 0) ::close(fd);
  if (!ok) fail("writing the input file", __FILE__, __LINE__);
}

}  // namespace vok::fuzzing
