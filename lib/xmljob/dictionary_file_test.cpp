// The tag dictionary's files: the compiled layout byte for byte, reading damaged files, the INI
// source, and when the compiled file is built.
#include "lib/xmljob/dictionary_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/testing.h"

namespace vok::xmljob {
namespace {

// Spelled out here rather than taken from the code under test, so the expected bytes do not depend
// on it.
std::string le32(uint32_t n) {
  return {static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF),
          static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 24) & 0xFF)};
}

// The explicit 8 keeps the three NULs, at which a plain C string would end.
std::string header(uint32_t entries) { return std::string("1.1.0\0\0\0", 8) + le32(entries); }

// command may have at most 20 characters and parameter 512: the subtractions are unsigned, so a
// longer text would ask for an enormous run of blanks. The parts add up to 20 + 1 + 512 + 3 + 4 =
// 540 bytes.
std::string entryRecord(const std::string& command, const std::string& parameter, uint32_t n) {
  return command + std::string(20 - command.size(), ' ') + '\0' + parameter +
         std::string(512 - parameter.size(), ' ') + std::string(3, '\0') + le32(n);
}

// text may have at most 512 characters, for the same reason as in entryRecord. A negative number
// is stored as two's complement: -7 becomes F9 FF FF FF.
std::string constantRecord(const std::string& text, int32_t number) {
  return text + std::string(512 - text.size(), ' ') + std::string(4, '\0') +
         le32(static_cast<uint32_t>(number));
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares the sizes before the loop, which uses one index for both lists and would otherwise read
// past the shorter one. Constants must match in order.
MATCHER_P3(IsEntry, command, parameter, constants, "") {
  if (arg.command != command || arg.parameter != parameter) return false;
  if (arg.constants.size() != constants.size()) return false;
  for (size_t i = 0; i < constants.size(); ++i) {
    if (arg.constants[i].text != constants[i].text ||
        arg.constants[i].number != constants[i].number) {
      return false;
    }
  }
  return true;
}

using Constants = std::vector<TagConstant>;

TEST(CompiledDictionary, EncodesFixedBlankFilledRecords) {
  const std::vector<TagEntry> entries = {
      {"PAYMENT", "TYPE", {{"CONTANTI", 1}, {"ASSEGNO", -7}}},
      {"SETFONT", "FONT", {}},
  };
  // 12 + 540 + 2 * 520 + 540 = 2132 bytes: the constants stand directly behind their own entry,
  // and SETFONT, which has none, is a bare entry record.
  EXPECT_EQ(encodeCompiledDictionary(entries),
            header(2) + entryRecord("PAYMENT", "TYPE", 2) + constantRecord("CONTANTI", 1) +
                constantRecord("ASSEGNO", -7) + entryRecord("SETFONT", "FONT", 0));
  // No entries still give the full 12-byte header, with a count of 0.
  EXPECT_EQ(encodeCompiledDictionary({}), header(0));
}

TEST(CompiledDictionary, CutsTextsToTheirFields) {
  const std::string longCommand(25, 'C');
  const std::string longText(600, 'x');
  // The command is cut from 25 to 20 characters, the other texts from 600 to 512. Comparing all
  // bytes also shows that the zero bytes and numbers behind the fields are not overwritten.
  const std::string bytes = encodeCompiledDictionary({{longCommand, longText, {{longText, 5}}}});
  EXPECT_EQ(bytes, header(1) + entryRecord(std::string(20, 'C'), std::string(512, 'x'), 1) +
                       constantRecord(std::string(512, 'x'), 5));
}

TEST(CompiledDictionary, ReadsTextsUpToTheirFirstBlankOrNul) {
  std::string bytes = header(1) + entryRecord("PAY MENT", "TY", 2) + constantRecord("A B", 1) +
                      constantRecord("C", 2);
  // 12 bytes of header, 21 for the command field with its zero byte, then the two letters: index
  // 35 is the first blank after "TY".
  bytes[12 + 21 + 2] = '\0';  // parameter "TY" ends at a NUL before its blanks
  EXPECT_THAT(decodeCompiledDictionary(bytes),
              ::testing::ElementsAre(IsEntry("PAY", "TY", Constants{{"A", 1}, {"C", 2}})));
}

TEST(CompiledDictionary, RoundTripsWhatTheSourceCanHold) {
  // The lowest int32 is written as -2147483647 - 1 because 2147483648 does not fit an int before
  // the minus applies. It checks that the sign bit survives the way through unsigned bytes.
  const std::vector<TagEntry> entries = {
      {"PAYMENT", "TYPE", {{"CONTANTI", 1}, {"ASSEGNO", 2}}},
      {"OPENDRAWER", "Drawer", {{"Primo", 1}, {"Secondo", -2147483647 - 1}}},
  };
  EXPECT_THAT(decodeCompiledDictionary(encodeCompiledDictionary(entries)),
              ::testing::ElementsAre(IsEntry("PAYMENT", "TYPE", entries[0].constants),
                                     IsEntry("OPENDRAWER", "Drawer", entries[1].constants)));
}

TEST(CompiledDictionary, ADamagedFileKeepsOnlyItsCompleteEntries) {
  const std::string first = entryRecord("PAYMENT", "TYPE", 1) + constantRecord("CONTANTI", 1);
  // Announces two constants but carries one, so this entry is incomplete even when all its bytes
  // are there.
  const std::string second = entryRecord("SETFONT", "FONT", 2) + constantRecord("GRANDE", 2);
  struct Case {
    const char* name;
    std::string bytes;
    size_t entries;
  };
  // HugeCount ends after the one real entry, as fewer than 540 bytes remain for a second.
  // HugeConstantCount has no bytes left for constants, so it must stop before reserving room for
  // 4294967295 of them. EntryCut leaves 100 of the second entry's 540 bytes.
  for (const Case& c : {
           Case{"Empty", "", 0},
           Case{"ShortHeader", header(1).substr(0, 11), 0},
           Case{"CountBeyondTheData", header(3) + first, 1},
           Case{"HugeCount", header(0xFFFFFFFF) + first, 1},
           Case{"ConstantsMissing", header(2) + first + second, 1},
           Case{"EntryCut", header(2) + first + second.substr(0, 100), 1},
           Case{"HugeConstantCount", header(1) + entryRecord("A", "B", 0xFFFFFFFF), 0},
       }) {
    EXPECT_EQ(decodeCompiledDictionary(c.bytes).size(), c.entries) << c.name;
  }
}

TEST(DictionarySource, ReadsEveryEntryItsSectionsDescribe) {
  vok::testing::TempDir dir;
  // Tag3 names a section that the file does not have: it still yields an entry, with an empty
  // parameter and no constants.
  writeBytes(dir.file("d.ini"),
             "[TAG]\r\nnTag=3\r\nTag1=PAYMENT\r\nTag2=COMANDO_CON_NOME_TROPPO_LUNGO\r\n"
             "Tag3=MISSING\r\n"
             "[PAYMENT]\r\nField=TYPE\r\nnValue=0002\r\nConst1=CONTANTI\r\nValue1=-5\r\n"
             "Const2=ASSEGNO\r\nValue2=x\r\n"
             "[COMANDO_CON_NOME_TRO]\r\nField=F\r\nnValue=1\r\nConst1=K\r\nValue1=7\r\n");
  EXPECT_THAT(readDictionarySource(dir.file("d.ini")),
              ::testing::ElementsAre(
                  // "0002" is read as its first three digits, "000".
                  IsEntry("PAYMENT", "TYPE", Constants{}),
                  // The section name is the command name cut to 20 characters.
                  IsEntry("COMANDO_CON_NOME_TRO", "F", Constants{{"K", 7}}),
                  IsEntry("MISSING", "", Constants{})));
  // With a readable nValue the constants do arrive. "x" is no number, so Value2 gives 0 while its
  // constant is kept.
  writeBytes(dir.file("e.ini"),
             "[TAG]\r\nnTag=1\r\nTag1=P\r\n[P]\r\nField=T\r\nnValue=2\r\n"
             "Const1=A\r\nValue1=-5\r\nConst2=B\r\nValue2=x\r\n");
  EXPECT_THAT(readDictionarySource(dir.file("e.ini")),
              ::testing::ElementsAre(IsEntry("P", "T", Constants{{"A", -5}, {"B", 0}})));
  // Without the file nTag falls back to 0, so no entry is looked for.
  EXPECT_TRUE(readDictionarySource(dir.file("missing.ini")).empty());
}

// Each test starts with a valid source and no compiled file in a folder of its own, and changes
// from there what it needs.
class DictionaryLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeBytes(ini(),
               "[TAG]\r\nnTag=1\r\nTag1=PAYMENT\r\n[PAYMENT]\r\nField=TYPE\r\nnValue=1\r\n"
               "Const1=CONTANTI\r\nValue1=1\r\n");
  }
  std::string ini() const { return dir_.file("Dictionary.ini"); }
  std::string dic() const { return dir_.file("Dictionary.dic"); }

  vok::testing::TempDir dir_;
};

TEST_F(DictionaryLoadTest, BuildsTheCompiledFileWhenItIsMissing) {
  const TagDictionary dictionary = loadTagDictionary(ini(), dic());
  EXPECT_EQ(readBytes(dic()),
            header(1) + entryRecord("PAYMENT", "TYPE", 1) + constantRecord("CONTANTI", 1));
  // The lookup works on entries decoded from the encoded bytes, so it covers the whole way from
  // the source.
  EXPECT_EQ(dictionary.numberOf("PAYMENT", "TYPE", "CONTANTI"), 1);
}

TEST_F(DictionaryLoadTest, UsesAnExistingCompiledFileUnchanged) {
  // Shares no entry with the source, so the lookups below tell which of the two files was used.
  const std::string compiled =
      header(1) + entryRecord("SALE", "DEP", 1) + constantRecord("FRUTTA", 4);
  writeBytes(dic(), compiled);
  const TagDictionary dictionary = loadTagDictionary(ini(), dic());
  EXPECT_EQ(readBytes(dic()), compiled);
  EXPECT_FALSE(dictionary.translates("PAYMENT", "TYPE"));
  EXPECT_EQ(dictionary.numberOf("SALE", "DEP", "FRUTTA"), 4);
}

TEST_F(DictionaryLoadTest, WithoutEitherFileTheDictionaryIsEmptyAndNothingIsWritten) {
  std::filesystem::remove(ini());
  EXPECT_TRUE(loadTagDictionary(ini(), dic()).entries().empty());
  // An empty compiled file left here would be preferred to a source installed later.
  EXPECT_FALSE(std::filesystem::exists(dic()));
}

TEST_F(DictionaryLoadTest, AnUnwritableCompiledFileStillGivesTheSourceEntries) {
  // The path lies in a folder that the fixture has not made; the entries must come from memory.
  const TagDictionary dictionary = loadTagDictionary(ini(), dir_.file("missing/Dictionary.dic"));
  EXPECT_EQ(dictionary.numberOf("PAYMENT", "TYPE", "CONTANTI"), 1);
}

TEST(TagDictionaryLookup, NamesFoldCaseConstantsDoNotAndTheFirstMatchWins) {
  // Two entries share PAYMENT and TYPE and both hold CONTANTI, with the numbers 1 and 9, so the
  // order of the search becomes visible.
  const TagDictionary dictionary({
      {"PAYMENT", "TYPE", {{"CONTANTI", 1}, {"ASSEGNO", 2}}},
      {"PAYMENT", "TYPE", {{"CONTANTI", 9}, {"CARTA", 3}}},
      {"SALE", "DEP", {{"FRUTTA", 4}}},
  });
  EXPECT_TRUE(dictionary.translates("payment", "Type"));
  // DEP exists, but under SALE: command and parameter must match in the same entry.
  EXPECT_FALSE(dictionary.translates("PAYMENT", "DEP"));
  // The whole name is compared, so one extra letter is enough to miss.
  EXPECT_FALSE(dictionary.translates("PAYMENTS", "TYPE"));
  EXPECT_EQ(dictionary.numberOf("Payment", "type", "CONTANTI"), 1);
  // CARTA is only in the second PAYMENT entry, so the search must go on when the first matching
  // entry lacks the constant.
  EXPECT_EQ(dictionary.numberOf("PAYMENT", "TYPE", "CARTA"), 3);
  EXPECT_EQ(dictionary.numberOf("PAYMENT", "TYPE", "contanti"), std::nullopt);
  EXPECT_EQ(dictionary.numberOf("SALE", "TYPE", "CONTANTI"), std::nullopt);
  EXPECT_FALSE(TagDictionary().translates("PAYMENT", "TYPE"));
}

}  // namespace
}  // namespace vok::xmljob
