/*
 * Finds the version block of an ELF file by reading the file's bytes, without loading or running
 * it. The path goes from the ELF header to the section table, from there to the section names, and
 * by name to the block, which is then split into entries. Offsets and sizes taken from the file
 * are checked against its real size before they are used, and a failed check ends the search with
 * nullopt.
 */
#include "platform/version.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vok::version {

namespace {

// Bounds of what a version block may be: a few hundred bytes in practice.
constexpr uint64_t kMaxBlockBytes = 64 * 1024;
// A section table bigger than this is damage, not a program of ours.
constexpr uint64_t kMaxSections = 65535;
constexpr uint64_t kMaxNamesBytes = 1024 * 1024;

class File {
 public:
  explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool open() const { return fd_ >= 0; }
  // The file's size, or 0 when it is not a regular file.
  uint64_t size() const {
    // An fstat failure also gives 0, which versionSection refuses as shorter than an ELF header.
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return 0;
    return static_cast<uint64_t>(st.st_size);
  }
  // Reads exactly out.size() bytes at offset; false when they are not all there.
  bool readAt(uint64_t offset, std::string& out) const {
    size_t done = 0;
    while (done < out.size()) {
      // pread may deliver fewer bytes than asked, so the loop goes on from what is done; 0 means
      // the file ended early.
      const ssize_t n =
          ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

// Little-endian fields, whatever the host's order.
uint64_t le(const std::string& b, size_t at, size_t width) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i)
    v |= static_cast<uint64_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return v;
}
// Takes place and width from the struct in elf.h, so the raw bytes are never cast to it and need
// no alignment.
#define VOK_FIELD(bytes, type, field) le(bytes, offsetof(type, field), sizeof(type::field))

// True when [offset, offset + length) lies inside a file of fileSize bytes.
bool inside(uint64_t offset, uint64_t length, uint64_t fileSize) {
  // Subtracts instead of adding, because offset + length could wrap around: an offset near the top
  // of uint64_t fails the first test.
  return offset <= fileSize && length <= fileSize - offset;
}

struct Section {
  uint32_t name = 0;
  uint32_t type = 0;
  uint64_t offset = 0;
  uint64_t size = 0;
  uint32_t link = 0;
};

// The caller keeps index below the section count and entrySize at least sizeof(Elf64_Shdr), so the
// entry is whole. entrySize is only the stride; extra bytes of a longer entry are ignored.
Section sectionAt(const std::string& table, size_t index, size_t entrySize) {
  const std::string entry = table.substr(index * entrySize, sizeof(Elf64_Shdr));
  return Section{static_cast<uint32_t>(VOK_FIELD(entry, Elf64_Shdr, sh_name)),
                 static_cast<uint32_t>(VOK_FIELD(entry, Elf64_Shdr, sh_type)),
                 VOK_FIELD(entry, Elf64_Shdr, sh_offset), VOK_FIELD(entry, Elf64_Shdr, sh_size),
                 static_cast<uint32_t>(VOK_FIELD(entry, Elf64_Shdr, sh_link))};
}

// The bytes of the version section, or nothing.
std::optional<std::string> versionSection(const File& f) {
  const uint64_t fileSize = f.size();
  if (fileSize < sizeof(Elf64_Ehdr)) return std::nullopt;
  std::string header(sizeof(Elf64_Ehdr), '\0');
  if (!f.readAt(0, header)) return std::nullopt;
  if (std::memcmp(header.data(), ELFMAG, SELFMAG) != 0 || header[EI_CLASS] != ELFCLASS64 ||
      header[EI_DATA] != ELFDATA2LSB || header[EI_VERSION] != EV_CURRENT)
    return std::nullopt;

  const uint64_t tableOffset = VOK_FIELD(header, Elf64_Ehdr, e_shoff);
  const uint64_t entrySize = VOK_FIELD(header, Elf64_Ehdr, e_shentsize);
  uint64_t count = VOK_FIELD(header, Elf64_Ehdr, e_shnum);
  uint64_t namesIndex = VOK_FIELD(header, Elf64_Ehdr, e_shstrndx);
  if (tableOffset == 0 || entrySize < sizeof(Elf64_Shdr)) return std::nullopt;

  // Counts too big for the header are kept in section 0 (sh_size, sh_link).
  if (count == 0 || namesIndex == SHN_XINDEX) {
    if (!inside(tableOffset, sizeof(Elf64_Shdr), fileSize)) return std::nullopt;
    std::string first(sizeof(Elf64_Shdr), '\0');
    if (!f.readAt(tableOffset, first)) return std::nullopt;
    const Section zero = sectionAt(first, 0, sizeof(Elf64_Shdr));
    if (count == 0) count = zero.size;
    if (namesIndex == SHN_XINDEX) namesIndex = zero.link;
  }
  // Bounding the count comes before the multiplication below: at most 65535 entries of a 16-bit
  // size cannot overflow 64 bits.
  if (count == 0 || count > kMaxSections || namesIndex >= count) return std::nullopt;
  if (!inside(tableOffset, count * entrySize, fileSize)) return std::nullopt;
  std::string table(count * entrySize, '\0');
  if (!f.readAt(tableOffset, table)) return std::nullopt;

  const Section names = sectionAt(table, namesIndex, entrySize);
  if (names.type != SHT_STRTAB || names.size > kMaxNamesBytes ||
      !inside(names.offset, names.size, fileSize))
    return std::nullopt;
  std::string nameBytes(names.size, '\0');
  if (!f.readAt(names.offset, nameBytes)) return std::nullopt;
  // Comparing the NUL too keeps a longer name that merely begins with ".vok_version" from
  // matching.
  const std::string_view wanted(kSectionName, sizeof kSectionName);  // with its NUL

  for (uint64_t i = 0; i < count; ++i) {
    const Section s = sectionAt(table, i, entrySize);
    // The range test must come first, since compare throws when its start lies past the end of the
    // string.
    if (s.name >= nameBytes.size() || nameBytes.compare(s.name, wanted.size(), wanted) != 0)
      continue;
    // The first section of that name decides: if it is of another type, too big or outside the
    // file, the search does not go on to a later one.
    if (s.type != SHT_PROGBITS || s.size > kMaxBlockBytes || !inside(s.offset, s.size, fileSize))
      return std::nullopt;
    std::string bytes(s.size, '\0');
    if (!f.readAt(s.offset, bytes)) return std::nullopt;
    return bytes;
  }
  return std::nullopt;
}

#undef VOK_FIELD

}  // namespace

std::string VersionInfo::value(std::string_view name) const {
  auto it = strings.find(name);
  return it != strings.end() ? it->second : std::string();
}

// Works on characters, not on numbers, so a text that is not all digits is cut the same way.
std::string releaseLabel(std::string_view privateBuild) {
  constexpr size_t kLabelDigits = 3;
  if (privateBuild.size() < kLabelDigits) return std::string(privateBuild);
  std::string label(privateBuild.substr(0, 1));
  label += '.';
  label += privateBuild.substr(1, kLabelDigits - 1);
  return label;
}

std::optional<VersionInfo> parseBlock(std::string_view bytes) {
  VersionInfo info;
  size_t at = 0;
  for (;;) {
    const size_t end = bytes.find('\0', at);
    if (end == std::string_view::npos) return std::nullopt;  // no empty entry at the end
    const std::string_view entry = bytes.substr(at, end - at);
    if (entry.empty()) return info;
    // Only the first '=' splits, so a value may hold more of them: "C=x=y" gives C the value
    // "x=y".
    const size_t eq = entry.find('=');
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    // emplace leaves an existing key alone, so the first of two entries with the same name wins.
    info.strings.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
    at = end + 1;
  }
}

std::optional<VersionInfo> read(const std::string& path) {
  const File f(path);
  if (!f.open()) return std::nullopt;
  std::optional<std::string> bytes = versionSection(f);
  if (!bytes) return std::nullopt;
  return parseBlock(*bytes);
}

// The kernel's link leads to the running image, so the program need not know its own path.
std::optional<VersionInfo> readSelf() { return read("/proc/self/exe"); }

}  // namespace vok::version
