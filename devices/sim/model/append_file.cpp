/*
 * Appends to, cuts and reads one file through a descriptor that opens on first need and then stays
 * open, and computes a checksum over bytes. Appending and cutting open the file themselves, while
 * syncing fails unless it is already open.
 */
#include "devices/sim/model/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/files.h"

namespace vok::sim {

AppendFile::~AppendFile() { close(); }

bool AppendFile::open() {
  if (fd_ >= 0) return true;
  fd_ = fs::openOwnFile(path_, O_RDWR | O_APPEND | O_CREAT);
  return fd_ >= 0;
}

void AppendFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool AppendFile::append(std::string_view data) { return open() && fs::writeWhole(fd_, data); }

// An unlinked file lives on while its descriptor is open, so without this check appends would keep
// succeeding into a file that no path reaches.
void AppendFile::reopenIfRemoved() {
  struct stat st {};
  if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && st.st_nlink == 0) close();
}

bool AppendFile::sync() { return fd_ >= 0 && ::fdatasync(fd_) == 0; }

bool AppendFile::truncate(int64_t size) { return open() && ::ftruncate(fd_, size) == 0; }

bool AppendFile::readAt(int64_t offset, size_t n, std::string& out) const {
  int fd = fd_;
  const bool own = fd < 0;
  // A read on a closed file takes a descriptor for this call alone and leaves fd_ unset, as a
  // const method must.
  if (own) fd = fs::openOwnFile(path_, O_RDONLY);
  if (fd < 0) return false;
  out.resize(n);
  size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd, out.data() + done, n - done, offset + static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<size_t>(r);
  }
  if (own) ::close(fd);
  return done == n;
}

uint32_t crc32(std::string_view data) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

}  // namespace vok::sim
