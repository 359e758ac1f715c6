/*
 * Runs the profile functions on real files in a temporary folder. Reads are compared with expected
 * values; edits are compared byte for byte with the file left behind, so a lost line or a changed
 * line end shows up. Within a test the steps build on one another, and their order matters.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/testing.h"

namespace vok::profile {
namespace {

// A failed read is reported here and yields an empty text, so the caller's comparison normally
// fails too.
std::string contents(const std::string& path) {
  std::string data;
  EXPECT_TRUE(fs::readFile(path, data));
  return data;
}

TEST(Profile, ReadsWithWindowsSemantics) {
  testing::TempDir dir;
  const std::string ini = dir.file("a.ini");
  // Mixes CR LF with bare LF and leaves the last line open, so one file covers the line ends the
  // loader accepts. "Nazione" stands in both sections to show that a search stays inside its own.
  ASSERT_TRUE(fs::writeFileAtomic(ini,
                                  "; comment\r\n"
                                  "[Info]\r\n"
                                  "  Nazione    =  Italia  \r\n"
                                  "Quoted=\"  spaced  \"\r\n"
                                  "Number=42abc\n"
                                  "[Other]\n"
                                  "Nazione=Francia"));
  EXPECT_EQ(getString(ini, "INFO", "nazione", "x"), "Italia");
  EXPECT_EQ(getString(ini, "Info", "Quoted", "x"), "  spaced  ");
  EXPECT_EQ(getString(ini, "other", "NAZIONE", "x"), "Francia");  // last line without a line end
  // The default loses its outer blanks, just as a value does.
  EXPECT_EQ(getString(ini, "Info", "Missing", "  def "), "def");
  EXPECT_EQ(getString(ini, "Nope", "Nazione", "def"), "def");
  EXPECT_EQ(getString(dir.file("missing.ini"), "Info", "Nazione", "def"), "def");
  EXPECT_EQ(getString(ini, "Info", "Nazione", "", 4), "Ita");
  // Digits are read up to the first other character, so "42abc" gives 42.
  EXPECT_EQ(getInt(ini, "Info", "Number", 7), 42);
  EXPECT_EQ(getInt(ini, "Info", "Missing", 7), 7);
  EXPECT_EQ(sectionNames(ini), (std::vector<std::string>{"Info", "Other"}));
  EXPECT_EQ(keyNames(ini, "info"), (std::vector<std::string>{"Nazione", "Quoted", "Number"}));
}

TEST(Profile, WritesKeepUnrelatedLinesAndSections) {
  testing::TempDir dir;
  const std::string ini = dir.file("b.ini");
  ASSERT_TRUE(fs::writeFileAtomic(ini,
                                  "; keep me\r\n"
                                  "[A]\r\n"
                                  "x=1\r\n"
                                  "odd line without equals\r\n"
                                  "\r\n"
                                  "[B]\r\n"
                                  "y=2\r\n"));
  // The stored "x=1" becomes "X=10": the match ignores case, but the new line carries the caller's
  // spelling.
  ASSERT_TRUE(writeString(ini, "a", "X", "10"));    // replace, whatever the case
  // The key lands above the blank line that ends section A. The single byte E8 is not valid UTF-8
  // and must pass through unchanged.
  ASSERT_TRUE(writeString(ini, "A", "z", "\xE8"));  // new key at the end of its section
  ASSERT_TRUE(writeString(ini, "C", "w", "3"));     // new section at the end
  EXPECT_EQ(contents(ini),
            "; keep me\r\n"
            "[A]\r\n"
            "X=10\r\n"
            "odd line without equals\r\n"
            "z=\xE8\r\n"
            "\r\n"
            "[B]\r\n"
            "y=2\r\n"
            "[C]\r\n"
            "w=3\r\n");
  // Removing its last key leaves the header "[B]" in place.
  ASSERT_TRUE(deleteKey(ini, "B", "y"));
  // The line without '=' and the blank line belong to A's body and go with it.
  ASSERT_TRUE(deleteSection(ini, "A"));
  EXPECT_EQ(contents(ini), "; keep me\r\n[B]\r\n[C]\r\nw=3\r\n");
}

TEST(Profile, NamesGivenWithBlanksAreTakenWithoutThem) {
  testing::TempDir dir;
  const std::string ini = dir.file("c.ini");
  ASSERT_TRUE(writeString(ini, "CHIAVE ", "Posizioni", "4"));
  ASSERT_TRUE(writeString(ini, "INFO", "Nazione    ", "Italia"));
  // The second round must find the entries of the first; if blanks counted, the file would end up
  // with duplicates.
  ASSERT_TRUE(writeString(ini, "CHIAVE ", "Posizioni", "5"));
  ASSERT_TRUE(writeString(ini, "INFO", "Nazione    ", "Svizzera"));
  EXPECT_EQ(contents(ini), "[CHIAVE]\r\nPosizioni=5\r\n[INFO]\r\nNazione=Svizzera\r\n");
  EXPECT_EQ(getString(ini, " chiave ", " posizioni ", ""), "5");
}

TEST(Profile, WriteCreatesTheFile) {
  testing::TempDir dir;
  const std::string ini = dir.file("new.ini");
  ASSERT_TRUE(writeString(ini, "COMPONENT", "NUMBER", "17"));
  EXPECT_EQ(contents(ini), "[COMPONENT]\r\nNUMBER=17\r\n");
  // A write creates the file but not its parent folders, so this one reports failure.
  EXPECT_FALSE(writeString(dir.file("no/such/dir.ini"), "S", "k", "v"));
}

}  // namespace
}  // namespace vok::profile
