/*
 * Tests the .reg format first as plain text and then against a registry. The parser tests feed
 * small files built by regFile and check either the reported error or the resulting changes. The
 * round trip test joins writer and reader, so a change to one that the other does not follow shows
 * up there. The store tests export, import and break an import midway, using fault injection to
 * check that nothing of it remains.
 */
#include "tools/vokreg/regfile.h"

#include <gtest/gtest.h>

#include "platform/fault.h"
#include "platform/testing.h"
#include "tools/vokreg/regdata.h"

namespace vok::regtool {
namespace {

std::string regFile(std::string_view body) {
  return std::string(kRegFileHeader) + "\n\n" + std::string(body);
}

std::vector<RegChange> parseOk(std::string_view bytes) {
  std::vector<RegChange> changes;
  RegError error;
  // A failure is only recorded and the list is still returned, so callers assert its size before
  // indexing.
  EXPECT_TRUE(parseRegFile(bytes, changes, error)) << error.line << ": " << error.message;
  return changes;
}

TEST(RegFile, MalformedLinesAreNamedByNumber) {
  struct Case {
    std::string file;
    int line;
    std::string_view messagePart;
  };
  const Case cases[] = {
      {"REGEDIT4\n", 1, "must begin"},
      {"", 1, "must begin"},
      {regFile("[HKLM\\A\n"), 3, "end with ']'"},
      {regFile("[HKCU\\A]\n"), 3, "unknown hive"},
      {regFile("\"A\"=\"x\"\n"), 3, "outside a [KEY]"},
      {regFile("[-HKLM\\A]\n\"A\"=\"x\"\n"), 4, "outside a [KEY]"},
      {regFile("[HKLM\\A]\n\"A\"=\"x\n"), 4, "closing quote"},
      {regFile("[HKLM\\A]\n\"A\"=\"C:\\Temp\"\n"), 4, "backslash"},
      {regFile("[HKLM\\A]\n\"A\"=\"x\" trailing\n"), 4, "after the closing quote"},
      {regFile("[HKLM\\A]\n\"A\"\"x\"\n"), 4, "missing '='"},
      {regFile("[HKLM\\A]\nA=\"x\"\n"), 4, "expected"},
      {regFile("[HKLM\\A]\n\"A\"=dword:123456789\n"), 4, "dword"},
      {regFile("[HKLM\\A]\n\"A\"=dword:xyz\n"), 4, "dword"},
      {regFile("[HKLM\\A]\n\"A\"=dword:\n"), 4, "dword"},
      {regFile("[HKLM\\A]\n\"A\"=hex:01,0g\n"), 4, "hex"},
      {regFile("[HKLM\\A]\n\"A\"=hex:01,,02\n"), 4, "hex"},
      {regFile("[HKLM\\A]\n\"A\"=hex:123\n"), 4, "hex"},
      {regFile("[HKLM\\A]\n\"A\"=hex(2):25,00,00,00\n"), 4, "not kept"},
      {regFile("[HKLM\\A]\n\"A\"=hex(4):01,02\n"), 4, "4 bytes"},
      {regFile("[HKLM\\A]\n\"A\"=hex(7):61\n"), 4, "UTF-16LE"},
      {regFile("[HKLM\\A]\n\"A\"=hex:01,\\"), 4, "past the end"},
      {regFile("[HKLM\\A]\n\"A\"=str:x\n"), 4, "unknown value data"},
      {regFile("[HKLM\\A]\n\"A\"=\"\xE2\x82\xAC \xCE\xA9\"\n"), 4, "Windows-1252"},  // omega
      {regFile("[HKLM\\A\\\\B]\n"), 3, "empty part"},
      {regFile("[-HKLM]\n"), 3, "hive"},
  };
  for (const Case& c : cases) {
    std::vector<RegChange> changes;
    RegError error;
    EXPECT_FALSE(parseRegFile(c.file, changes, error)) << c.file;
    EXPECT_EQ(error.line, c.line) << c.file;
    EXPECT_NE(error.message.find(c.messagePart), std::string::npos)
        << c.file << " -> " << error.message;
  }
}

TEST(RegFile, ReadsCommentsContinuationsLineEndsAndByteOrderMarks) {
  const std::string body =
      "; a comment\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\X]\r\n"
      "@=\"default\"\r\n"
      "\"Blob\"=hex:01,02,\\\r\n"
      "  03,04\r\n"
      "\"Gone\"=-\r\n"
      "\r\n"
      "[-HKCR\\Old]\r\n";
  // The UTF-8 byte order mark must make no difference, so both files face the same expectations.
  for (const std::string& file : {regFile(body), "\xEF\xBB\xBF" + regFile(body)}) {
    const std::vector<RegChange> changes = parseOk(file);
    // One key, two values set, one value deleted and one key deleted; comments and blank lines
    // leave no change.
    ASSERT_EQ(changes.size(), 5u);
    EXPECT_EQ(changes[0].op, RegChange::Op::CreateKey);
    EXPECT_EQ(changes[0].key, "Software\\X");
    EXPECT_EQ(changes[1].value.name, "");
    EXPECT_EQ(changes[1].value.data, "default");
    EXPECT_EQ(changes[2].value.data, std::string("\x01\x02\x03\x04", 4));
    EXPECT_EQ(changes[2].line, 6);
    EXPECT_EQ(changes[3].op, RegChange::Op::DeleteValue);
    // The joined line still counts, so later numbers do not slip.
    EXPECT_EQ(changes[3].line, 8);
    EXPECT_EQ(changes[4].op, RegChange::Op::DeleteKey);
    EXPECT_EQ(changes[4].hive, reg::Hive::ClassesRoot);
  }

  // A file saved by regedit is UTF-16LE with its byte order mark.
  std::string utf16;
  // The converter writes no byte order mark, so it is added below. The name U+00E8 and the text
  // U+20AC must arrive as the CP1252 bytes E8 and 80.
  ASSERT_TRUE(utf8ToUtf16le(regFile("[HKLM\\A]\n\"\xC3\xA8\"=\"\xE2\x82\xAC\"\n"), utf16));
  const std::vector<RegChange> changes = parseOk("\xFF\xFE" + utf16);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].value.name, "\xE8");
  EXPECT_EQ(changes[1].value.data, "\x80");
}

TEST(RegFile, EveryKindOfValueRoundTripsThroughItsLine) {
  // The length 15 for "Lines" takes in the literal's closing NUL, so that text ends in a NUL of
  // its own and shows that the reader strips just the terminator. The 100-byte blob forces
  // wrapping: 22 bytes fit on its first line, then 25 on each full line after it. The other values
  // cover escapes, the default name, and empty data and lists.
  const reg::Value values[] = {
      reg::textValue("Root", "C:\\VOK \"Manager\" \xE8\xE0\x80"),
      reg::textValue("", ""),
      reg::textValue("Lines", std::string("one\r\ntwo\0three", 15)),
      reg::numberValue("Size", 0xDEADBEEF),
      reg::numberValue("Zero", 0),
      reg::Value{"Blob", reg::kBinary, std::string(100, '\xA5')},
      reg::Value{"Empty", reg::kBinary, ""},
      reg::Value{"List", reg::kMultiSz, multiData({"uno", "\xE8", "tre \x80"})},
      reg::Value{"NoTexts", reg::kMultiSz, multiData({})},
      reg::Value{"Name \\ with \"quotes\"", reg::kSz, "x"},
  };
  for (const reg::Value& v : values) {
    const std::string line = valueLine(v);
    for (size_t start = 0; start < line.size();) {  // wrapped hex lists stay within 80 columns
      const size_t end = std::min(line.find('\n', start), line.size());
      // The writer stops at 78 and then adds a backslash, so a wrapped line stays below this
      // limit. That holds for the short names used here.
      EXPECT_LE(end - start, 80u) << line;
      start = end + 1;
    }
    const std::vector<RegChange> changes = parseOk(regFile("[HKLM\\K]\n" + line + "\n"));
    // The key line is the first change, the value the second.
    ASSERT_EQ(changes.size(), 2u) << line;
    EXPECT_EQ(changes[1].value.name, v.name) << line;
    EXPECT_EQ(changes[1].value.kind, v.kind) << line;
    EXPECT_EQ(changes[1].value.data, v.data) << line;
  }
  EXPECT_EQ(valueLine(reg::numberValue("N", 10)), "\"N\"=dword:0000000a");
  // The data is "a" and two NULs, and each byte becomes one UTF-16LE unit of two bytes, so no
  // extra terminator may appear.
  EXPECT_EQ(valueLine(reg::Value{"M", reg::kMultiSz, multiData({"a"})}),
            "\"M\"=hex(7):61,00,00,00,00,00");
  EXPECT_EQ(valueLine(reg::textValue("", "a\\b")), "@=\"a\\\\b\"");
}

class RegFileStore : public ::testing::Test {
 protected:
  // Clears a fault that a test armed but did not use up, which could otherwise strike in a later
  // test.
  void TearDown() override { fault::reset(); }
  testing::ScopedRegistry registry_;
};

TEST_F(RegFileStore, ExportThenImportRebuildsTheSubtree) {
  ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine,
                             "Software\\Moravel Quadrix\\VOK Manager\\LOG\\Server"));
  ASSERT_TRUE(reg::writeText("Software\\Moravel Quadrix\\VOK Manager", "Root", "/opt/vok"));
  ASSERT_TRUE(reg::writeNumber("Software\\Moravel Quadrix\\VOK Manager\\LOG\\Server", "Size", 150));
  std::string exported;
  RegError error;
  // The path is given in lower case on purpose; the export must show the spelling used when the
  // key was created.
  ASSERT_TRUE(exportKey(reg::Hive::LocalMachine, "software\\moravel quadrix", exported, error));
  EXPECT_EQ(
      exported,
      "[HKEY_LOCAL_MACHINE\\Software\\Moravel Quadrix]\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Moravel Quadrix\\VOK Manager]\n\"Root\"=\"/opt/vok\"\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Moravel Quadrix\\VOK Manager\\LOG]\n\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Moravel Quadrix\\VOK Manager\\LOG\\Server]\n"
      "\"Size\"=dword:00000096\n\n");
  // The missing key is found before anything is appended, so exported stays intact for the import
  // below.
  EXPECT_FALSE(exportKey(reg::Hive::LocalMachine, "Software\\Missing", exported, error));

  // Empties the subtree first, so that whatever the second export finds must have come from the
  // import.
  ASSERT_TRUE(reg::deleteKey(reg::Hive::LocalMachine, "Software"));
  // exportKey writes only sections, so regFile supplies the header the parser insists on.
  ASSERT_TRUE(applyRegChanges(parseOk(regFile(exported)), error)) << error.message;
  std::string again;
  ASSERT_TRUE(exportKey(reg::Hive::LocalMachine, "Software\\Moravel Quadrix", again, error));
  EXPECT_EQ(again, exported);
}

TEST_F(RegFileStore, AFailingChangeUndoesTheWholeImport) {
  ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, "A"));
  ASSERT_TRUE(reg::writeText("A", "V", "old"));
  const std::vector<RegChange> changes =
      parseOk(regFile("[HKLM\\A]\n\"V\"=\"new\"\n[HKLM\\B]\n\"W\"=dword:1\n"));
  fault::failNth(fault::Site::RegistryWrite, 4);  // the key B is made, then its value fails
  RegError error;
  EXPECT_FALSE(applyRegChanges(changes, error));
  EXPECT_EQ(error.line, 6);
  // V had already been overwritten when the fault struck, so finding the old text shows a rollback
  // and not just an early stop.
  EXPECT_EQ(reg::getValue(reg::Hive::LocalMachine, "A", "V")->data, "old");
  EXPECT_FALSE(reg::keyExists(reg::Hive::LocalMachine, "B"));
}

}  // namespace
}  // namespace vok::regtool
