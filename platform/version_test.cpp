// Version blocks: read from built programs and plugins, from this test program itself, and
// refused in damaged or foreign files.
#include "platform/version.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testing.h"

// This program's own block, made with the macro.
VOK_VERSION_INFO(
    "FileVersion=0.9.7\0"
    "PrivateBuild=7\0"
    "FileDescription=Prova = versione\0");

namespace vok::version {
namespace {

using namespace std::string_literals;

// The three numbers of a FileVersion "major.minor.patch".
std::vector<int> versionNumbers(const std::string& v) {
  std::vector<int> n;
  // The bound includes v.size() and min clips npos to it, so the part after the last point is
  // taken too and the next start, size + 1, ends the loop. "1.82.01" gives 1, 82 and 1.
  for (size_t at = 0; at <= v.size();) {
    const size_t dot = std::min(v.find('.', at), v.size());
    n.push_back(std::stoi(v.substr(at, dot - at)));
    at = dot + 1;
  }
  return n;
}

TEST(Version, BuiltProgramsAndPluginsCarryTheirBlock) {
  struct Case {
    std::string path;
    const char* fileName;
  };
  for (const Case& c : {Case{std::string(VOK_BIN_DIR) + "/vokreg", "vokreg"},
                        Case{std::string(VOK_LIB_DIR) + "/libvoksim.so", "libvoksim.so"}}) {
    const std::optional<VersionInfo> info = read(c.path);
    // Also stops the test before the dereferences below when a built file has no block.
    ASSERT_TRUE(info) << c.path;
    const std::string v = info->fileVersion();
    EXPECT_EQ(std::count(v.begin(), v.end(), '.'), 2) << v;
    EXPECT_EQ(info->value("ProductVersion"), v);
    // The build number is major, minor and patch two digits each (1.82.01: 18201), and its
    // two readings give the release back: the client's split and the splash's label.
    const std::vector<int> n = versionNumbers(v);
    ASSERT_EQ(n.size(), 3u) << v;
    const int build = std::stoi(info->privateBuild());
    // For 1.82.01 the sum is 10000 + 8200 + 1 = 18201. Dividing by 10000 gives back 1, and the
    // remainder 8201 divided by 100 gives 82.
    EXPECT_EQ(info->privateBuild(), std::to_string(n[0] * 10000 + n[1] * 100 + n[2])) << v;
    EXPECT_EQ(build / 10000, n[0]) << v;
    EXPECT_EQ(build % 10000 / 100, n[1]) << v;
    // Cutting "1.82.01" at its last point leaves "1.82", the label of "18201". The match relies on
    // a one-digit major and a minor written with two digits.
    EXPECT_EQ(releaseLabel(info->privateBuild()), v.substr(0, v.rfind('.'))) << v;
    EXPECT_EQ(info->value("ProductName"), "VOK Manager");
    EXPECT_EQ(info->value("CompanyName"), "Moravel Quadrix");
    EXPECT_FALSE(info->value("LegalCopyright").empty());
    EXPECT_EQ(info->value("OriginalFilename"), c.fileName);
    EXPECT_EQ(info->value("Nessuno"), "");
  }
  // The loop above has already shown that this library gives a block, so the result is
  // dereferenced directly.
  EXPECT_EQ(read(std::string(VOK_LIB_DIR) + "/libvoksim.so")->value("FileDescription"),
            "Registratore simulato: controlli delle periferiche");
}

TEST(Version, TheReleaseLabelIsTheFirstThreeCharactersWithAPoint) {
  struct Case {
    std::string_view build;
    std::string label;
  };
  // The last case shows that the characters are not checked to be digits.
  for (const Case& c : {Case{"18201", "1.82"}, Case{"1821", "1.82"}, Case{"182", "1.82"},
                        Case{"18", "18"}, Case{"7", "7"}, Case{"", ""}, Case{"2x5", "2.x5"}}) {
    EXPECT_EQ(releaseLabel(c.build), c.label) << c.build;
  }
}

TEST(Version, TheRunningProgramReadsItsOwnBlock) {
  const std::optional<VersionInfo> self = readSelf();
  ASSERT_TRUE(self);
  EXPECT_EQ(self->fileVersion(), "0.9.7");
  EXPECT_EQ(self->privateBuild(), "7");
  EXPECT_EQ(self->value("FileDescription"), "Prova = versione");
  // Three entries and no more: the NUL the compiler adds after the last entry's own NUL forms the
  // empty entry that ends the block.
  EXPECT_EQ(self->strings.size(), 3u);
}

TEST(Version, BlocksParseUpToTheEmptyEntry) {
  // The s suffix keeps the literal's full length; built from a plain char pointer, the string
  // would end at the first NUL. D comes after the empty entry and is not read.
  const std::optional<VersionInfo> ok = parseBlock("A=1\0B=\0C=x=y\0\0D=ignored\0"s);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->strings,
            (std::map<std::string, std::string, std::less<>>{{"A", "1"}, {"B", ""}, {"C", "x=y"}}));
  // A single NUL is a well-formed block with no entries, unlike no bytes at all.
  ASSERT_TRUE(parseBlock("\0"s));
  EXPECT_TRUE(parseBlock("\0"s)->strings.empty());
  // In order: no bytes, no closing empty entry, no NUL at all, an empty name, and an entry without
  // '='.
  for (const std::string& bad : {""s, "A=1\0"s, "A=1"s, "=1\0\0"s, "senza uguale\0\0"s})
    EXPECT_FALSE(parseBlock(bad)) << bad;
}

// A minimal 64-bit little-endian ELF file: header, section names, the block, the section
// table (null, .shstrtab, .vok_version).
struct Image {
  // Byte 0 is the empty name of section 0, ".shstrtab" starts at 1 and, after its nine characters
  // and a NUL, ".vok_version" at 11. The sh_name values in lay() are these offsets.
  static constexpr char kNames[] = "\0.shstrtab\0.vok_version";  // with its final NUL
  static constexpr size_t kNamesAt = sizeof(Elf64_Ehdr);

  explicit Image(std::string blockBytes) : block(std::move(blockBytes)) {}

  Elf64_Ehdr header{};
  Elf64_Shdr sections[3]{};
  std::string block;

  // Fills in a consistent image, so it must run before any damage is done, or it would overwrite
  // it. With the 19-byte default block, the names start at 64, the block at 88 and the section
  // table at 107, for a file of 299 bytes.
  void lay() {
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_machine = EM_X86_64;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Elf64_Ehdr);
    header.e_shentsize = sizeof(Elf64_Shdr);
    header.e_shnum = 3;
    header.e_shstrndx = 1;
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_STRTAB;
    sections[1].sh_offset = kNamesAt;
    sections[1].sh_size = sizeof kNames;
    sections[2].sh_name = 11;
    sections[2].sh_type = SHT_PROGBITS;
    sections[2].sh_offset = kNamesAt + sizeof kNames;
    sections[2].sh_size = block.size();
    header.e_shoff = kNamesAt + sizeof kNames + block.size();
  }
  // The parts must follow one another in the order and sizes from which lay() worked out its
  // offsets.
  std::string bytes() const {
    std::string out(reinterpret_cast<const char*>(&header), sizeof header);
    out.append(kNames, sizeof kNames);
    out += block;
    out.append(reinterpret_cast<const char*>(sections), sizeof sections);
    return out;
  }
};

// Writes each byte string to a file and reads it back through read(), so the damaged cases pass
// through the same file access as real programs.
class DamagedFiles : public ::testing::Test {
 protected:
  std::optional<VersionInfo> readBytes(const std::string& bytes) {
    // The counter gives each file its own name, so no case reads what an earlier one wrote.
    const std::string path = dir_.file("file" + std::to_string(++count_));
    EXPECT_TRUE(fs::writeFileAtomic(path, bytes));
    return read(path);
  }
  std::optional<VersionInfo> readImage(const std::function<void(Image&)>& damage,
                                       std::string block = "FileVersion=1.2.3\0\0"s) {
    Image image(std::move(block));
    image.lay();
    // Damage comes after lay() and before bytes(), so each case differs from a good image only in
    // what it changes.
    damage(image);
    return readBytes(image.bytes());
  }

  vok::testing::TempDir dir_;
  int count_ = 0;
};

// The control for the cases below: undamaged, the same image is accepted, so a refusal there comes
// from the damage.
TEST_F(DamagedFiles, AWellFormedImageIsRead) {
  const std::optional<VersionInfo> info = readImage([](Image&) {});
  ASSERT_TRUE(info);
  EXPECT_EQ(info->fileVersion(), "1.2.3");
}

TEST_F(DamagedFiles, DamagedHeadersAndTablesGiveNothing) {
  struct Case {
    const char* what;
    std::function<void(Image&)> damage;
  };
  // Several values are picked to reach one particular check. 0xfeff sections stay under the limit
  // of 65535, so the table's size against the file refuses them. A names size of 1 << 20 equals
  // its limit and likewise fails only for passing the end of the file. SHN_XINDEX sends the reader
  // to section 0, whose sh_link of 0 names section 0 itself, which is not a string table.
  const Case cases[] = {
      {"32-bit", [](Image& i) { i.header.e_ident[EI_CLASS] = ELFCLASS32; }},
      {"big-endian", [](Image& i) { i.header.e_ident[EI_DATA] = ELFDATA2MSB; }},
      {"bad magic", [](Image& i) { i.header.e_ident[1] = 'X'; }},
      {"no section table", [](Image& i) { i.header.e_shoff = 0; }},
      {"table past the end", [](Image& i) { i.header.e_shoff += 100; }},
      {"table offset wraps", [](Image& i) { i.header.e_shoff = ~uint64_t{0} - 8; }},
      {"too many sections", [](Image& i) { i.header.e_shnum = 0xfeff; }},
      {"short table entries", [](Image& i) { i.header.e_shentsize = 16; }},
      {"names index out of range", [](Image& i) { i.header.e_shstrndx = 3; }},
      {"names index escape, no count in section 0",
       [](Image& i) { i.header.e_shstrndx = SHN_XINDEX; }},
      {"names not a string table", [](Image& i) { i.sections[1].sh_type = SHT_PROGBITS; }},
      {"names past the end", [](Image& i) { i.sections[1].sh_size = 1 << 20; }},
      {"name offset past the names", [](Image& i) { i.sections[2].sh_name = 5000; }},
      {"block past the end", [](Image& i) { i.sections[2].sh_offset = 1ull << 62; }},
      {"block size wraps", [](Image& i) { i.sections[2].sh_size = ~uint64_t{0}; }},
      {"block without data", [](Image& i) { i.sections[2].sh_type = SHT_NOBITS; }},
  };
  for (const Case& c : cases) EXPECT_FALSE(readImage(c.damage)) << c.what;
  EXPECT_FALSE(readImage([](Image&) {}, "FileVersion=1.2.3"s)) << "block not ended";
  EXPECT_FALSE(readImage([](Image&) {}, "FileVersion\0\0"s)) << "entry without '='";
  // Offset 1 renames the block's section to ".shstrtab", so the loop ends without a match.
  EXPECT_FALSE(readImage([](Image& i) { i.sections[2].sh_name = 1; })) << "no such section";
}

TEST_F(DamagedFiles, ForeignEmptyAndCutFilesGiveNothing) {
  std::string program;
  ASSERT_TRUE(fs::readFile(std::string(VOK_BIN_DIR) + "/vokreg", program));
  // The whole copy must read well first, so that the cut copies below fail because of the cut.
  ASSERT_TRUE(readBytes(program));
  EXPECT_FALSE(readBytes(""));
  // An Elf64_Ehdr takes 64 bytes, so 40 are refused by size alone.
  EXPECT_FALSE(readBytes(program.substr(0, 40))) << "header cut short";
  EXPECT_FALSE(readBytes(program.substr(0, program.size() / 2))) << "section table cut off";
  // The padding makes the text longer than an ELF header, so it is refused for its magic and not
  // for its length.
  EXPECT_FALSE(readBytes("[Sezione]\r\nChiave=valore\r\n" + std::string(100, ' '))) << "not ELF";
  EXPECT_FALSE(read(dir_.file("manca")));
  // A folder can be opened for reading, but size() gives 0 for anything that is not a regular
  // file.
  EXPECT_FALSE(read(dir_.path())) << "a folder";
}

}  // namespace
}  // namespace vok::version
