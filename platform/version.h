// Version strings of our programs and plugins, in place of the Windows version resource.
//
// Each program and plugin carries one block, the exported object `VokVersionInfo`, placed in
// the ELF section ".vok_version": "Name=value" entries (FileVersion, ProductVersion,
// PrivateBuild, FileDescription, ProductName, CompanyName, LegalCopyright, OriginalFilename),
// each ended by NUL, the block by an empty entry. Texts are ANSI (ASCII in practice).
// The block is read from the file itself, so it works for executables too (dlopen cannot
// open those).
//
// Giving a target its block, one line in its CMakeLists.txt after the target is defined:
//   vok_version_info(vokserver DESCRIPTION "Server VOK Manager")
// (FileVersion "1.82.01" and PrivateBuild "18201" come from the project's version.)
// By hand, in one source file of the target:
//   VOK_VERSION_INFO("FileVersion=1.82.01\0" "PrivateBuild=18201\0")
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vok::version {

inline constexpr char kSectionName[] = ".vok_version";

// Defines the block (a string literal of NUL-ended entries; the literal's own NUL ends it).
#define VOK_VERSION_INFO(entries)                                                  \
  extern "C" __attribute__((visibility("default"), section(".vok_version"), used)) \
  const char VokVersionInfo[] = entries

// The strings of one file's block.
struct VersionInfo {
  std::map<std::string, std::string, std::less<>> strings;

  // The value of an entry; "" when the block has no such entry.
  std::string value(std::string_view name) const;
  std::string fileVersion() const { return value("FileVersion"); }
  std::string privateBuild() const { return value("PrivateBuild"); }
};

// The block of a 64-bit little-endian ELF file (program or shared library); nothing when the
// file cannot be read, is not such an ELF file, is damaged, or has no well-formed block.
[[nodiscard]] std::optional<VersionInfo> read(const std::string& path);
// The block of the running program (/proc/self/exe).
[[nodiscard]] std::optional<VersionInfo> readSelf();
// The release text of a PrivateBuild, as the splash window shows it: the first character, a
// point and the second and third characters ("18201" shows "1.82", and so do "182" and "1821");
// a text of fewer than three characters is shown unchanged.
std::string releaseLabel(std::string_view privateBuild);
// Parses a block's bytes: entries up to the first empty one; nothing when an entry has no
// name or no '=', or when the bytes end before the empty entry.
[[nodiscard]] std::optional<VersionInfo> parseBlock(std::string_view bytes);

}  // namespace vok::version
