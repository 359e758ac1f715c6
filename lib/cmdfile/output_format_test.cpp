// The output file: header, information lines and result lines, byte for byte.
#include "lib/cmdfile/vokcmd.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "lib/cmdfile/cmdfile_fixture.h"
#include "platform/fault.h"
#include "platform/testing.h"

namespace vok::cmdfile::testing {
namespace {

// Each test gets a fixture object of its own and with it its own dir_. Within one test path()
// without a name gives the same file again.
class OutputFileTest : public ::testing::Test {
 protected:
  std::string path(const std::string& name = "PC01-job.out") { return dir_.file(name); }
  vok::testing::TempDir dir_;
};

TEST_F(OutputFileTest, ResultLinesHaveTheirFixedLayout) {
  struct Case {
    uint16_t lineNumber;
    uint16_t code;
    const char* text;
    uint16_t kind;
    const char* expected;
  };
  // The rows cover line number 0, codes narrower and wider than the two-column minimum, the
  // largest uint16_t values, an empty and a null text, and the byte 0xE8, which must come out as
  // the same single byte.
  const Case cases[] = {
      {12, 3, "Sequenza errata.", 1, "ECR[0012]:  3, Sequenza errata.\r\n"},
      {0, 3, "Sequenza errata.", 1, "ECR      :  3, Sequenza errata.\r\n"},
      {0, 1000, "File di scambio elaborato correttamente.", 1,
       "ECR      : 1000, File di scambio elaborato correttamente.\r\n"},
      {7, 1005, "Stato errato", 2, "ECR[0007]: 1005, Stato errato\r\n"},
      {3, 502, "Errore", 3, "XML[0003]: 502, Errore\r\n"},
      {0, 0, "", 3, "XML      :  0, \r\n"},
      {65535, 65535, "\xe8", 1, "ECR[65535]: 65535, \xe8\r\n"},
      {1, 0, nullptr, 2, "ECR[0001]:  0, \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Opened anew for each row on the same path, so the comparison with one line alone also needs
    // the write mode to empty the file.
    OutputFile output(path());
    ASSERT_TRUE(output.opened());
    EXPECT_EQ(WriteCmdLine(output.handle(), c.lineNumber, c.code, c.text, c.kind), CMDFILE_OK);
    EXPECT_EQ(output.contents(), c.expected);
  }
}

// 0 and 4 lie just outside the valid kinds 1 to 3, and 65535 is the largest value the parameter
// can hold. WriteCmdLine gives up before it looks for the file, hence CMDFILE_TOO_LONG and not a
// write error.
TEST_F(OutputFileTest, AnotherKindWritesNothing) {
  for (const uint16_t kind : {uint16_t{0}, uint16_t{4}, uint16_t{65535}}) {
    OutputFile output(path());
    ASSERT_TRUE(output.opened());
    EXPECT_EQ(WriteCmdLine(output.handle(), 12, 3, "Sequenza errata.", kind), CMDFILE_TOO_LONG);
    EXPECT_EQ(output.contents(), "") << kind;
  }
}

TEST_F(OutputFileTest, InformationLinesHaveTheirFixedLayout) {
  OutputFile output(path());
  ASSERT_TRUE(output.opened());
  EXPECT_EQ(WriteCmdStringInfo(output.handle(), "GETDATE", "03-02-2026"), CMDFILE_OK);
  EXPECT_EQ(WriteCmdNumberInfo(output.handle(), "GETKEYPOS", -2), CMDFILE_OK);
  // INT32_MIN gives the longest number, 11 characters with its sign.
  EXPECT_EQ(WriteCmdNumberInfo(output.handle(), "GETCOUNTER", INT32_MIN), CMDFILE_OK);
  EXPECT_EQ(WriteCmdStringInfo(output.handle(), "READBADGE", "Caff\xe8"), CMDFILE_OK);
  // Null pointers are taken as empty texts, so the line keeps its brackets and its trailing blank.
  EXPECT_EQ(WriteCmdStringInfo(output.handle(), nullptr, nullptr), CMDFILE_OK);
  EXPECT_EQ(output.contents(),
            "ECR [GETDATE] : Result, 03-02-2026\r\n"
            "ECR [GETKEYPOS] : Result, -2\r\n"
            "ECR [GETCOUNTER] : Result, -2147483648\r\n"
            "ECR [READBADGE] : Result, Caff\xe8\r\n"
            "ECR [] : Result, \r\n");
}

TEST_F(OutputFileTest, InformationLinesAreCutTo511Characters) {
  const std::string prefix = "ECR [EJREAD] : Result, ";
  // The prefix has 23 characters, so 488 more make a line of exactly 511, the longest that stays
  // whole. The other text would give 623 and loses its last 112.
  const std::string fits(CMDFILE_INFO_MAX - prefix.size(), 'f');
  const std::string over(600, 'o');
  OutputFile output(path());
  ASSERT_TRUE(output.opened());
  EXPECT_EQ(WriteCmdStringInfo(output.handle(), "EJREAD", fits.c_str()), CMDFILE_OK);
  EXPECT_EQ(WriteCmdStringInfo(output.handle(), "EJREAD", over.c_str()), CMDFILE_OK);
  EXPECT_EQ(output.contents(),
            prefix + fits + "\r\n" + (prefix + over).substr(0, CMDFILE_INFO_MAX) + "\r\n");
}

// Rebuilds the header from the C library's local time instead of calling headerText, so a change
// of layout there shows up. tm_mon counts from 0 and tm_year from 1900, hence the additions.
std::string expectedHeader(const std::string& source, std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char created[64];
  std::snprintf(created, sizeof created, "//Created    : %02d-%02d-%4d , h. %02d.%02d",
                local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min);
  const std::string rule(73, '/');
  return rule + "\r\n//VOK Manager - Output file\r\n//File Source: " + source + "\r\n" + created +
         "\r\n" + rule + "\r\n\r\n";
}

TEST_F(OutputFileTest, HeaderAndAWholeJob) {
  const std::string source = "PC01-vendita.xml";
  OutputFile output(path());
  ASSERT_TRUE(output.opened());
  // The two times enclose the call, so the header's minute is that of one or the other as long as
  // the call takes less than a minute.
  const std::time_t before = std::time(nullptr);
  EXPECT_EQ(WriteCmdHeader(output.handle(), source.c_str()), CMDFILE_OK);
  const std::time_t after = std::time(nullptr);
  EXPECT_EQ(WriteCmdStringInfo(output.handle(), "GETDATE", "03-02-2026"), CMDFILE_OK);
  EXPECT_EQ(WriteCmdLine(output.handle(), 0, 1000, "File di scambio elaborato correttamente.", 1),
            CMDFILE_OK);
  const std::string body =
      "ECR [GETDATE] : Result, 03-02-2026\r\n"
      "ECR      : 1000, File di scambio elaborato correttamente.\r\n";
  const std::string written = output.contents();
  // The minute may turn while the header is written.
  EXPECT_TRUE(written == expectedHeader(source, before) + body ||
              written == expectedHeader(source, after) + body)
      << written;
}

TEST_F(OutputFileTest, FailedWritesAnswerFour) {
  // A handle opened for reading cannot be written.
  const std::string input = path("job.cmd");
  writeBytes(input, "CONFIG;1\r\n");
  CommandFileReader reader(input);
  ASSERT_TRUE(reader.opened());
  // The writers take the address of a handle, so the reader's own handle field is passed to them.
  void** readOnly = &reader.cfg().file;
  EXPECT_EQ(WriteCmdHeader(readOnly, "x.xml"), CMDFILE_WRITE_ERROR);
  EXPECT_EQ(WriteCmdLine(readOnly, 1, 3, "Sequenza errata.", 1), CMDFILE_WRITE_ERROR);
  EXPECT_EQ(WriteCmdNumberInfo(readOnly, "GETKEYPOS", 1), CMDFILE_WRITE_ERROR);
  EXPECT_EQ(WriteCmdStringInfo(readOnly, "GETDATE", "x"), CMDFILE_WRITE_ERROR);
  // The refused writes must not have changed the input either.
  EXPECT_EQ(readBytes(input), "CONFIG;1\r\n");

  void* closed = nullptr;
  ASSERT_EQ(OpenCmdFile(&closed, path().c_str(), CMDFILE_WRITE), 1);
  // CloseCmdFile sets the variable to null, so the old value is kept and put back to present a
  // handle that was once valid. Its slot no longer holds a file and has moved on to another
  // generation, so the lookup finds nothing.
  void* const stale = closed;
  ASSERT_EQ(CloseCmdFile(&closed), 1);
  closed = stale;
  EXPECT_EQ(WriteCmdLine(&closed, 1, 3, "x", 1), CMDFILE_WRITE_ERROR);
  // Here the address itself is null, which must be answered without reading a handle through it.
  EXPECT_EQ(WriteCmdHeader(nullptr, "x.xml"), CMDFILE_WRITE_ERROR);
  EXPECT_EQ(WriteCmdLine(nullptr, 1, 3, "x", 1), CMDFILE_WRITE_ERROR);
  EXPECT_EQ(WriteCmdNumberInfo(nullptr, "x", 1), CMDFILE_WRITE_ERROR);
  EXPECT_EQ(WriteCmdStringInfo(nullptr, "x", "y"), CMDFILE_WRITE_ERROR);
}

TEST_F(OutputFileTest, AFullDeviceAnswersFour) {
  // On Linux every write to this device fails with "no space left", which gives a real write
  // failure without filling a disk.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  void* handle = nullptr;
  ASSERT_EQ(OpenCmdFile(&handle, "/dev/full", CMDFILE_WRITE), 1);
  EXPECT_EQ(WriteCmdHeader(&handle, "x.xml"), CMDFILE_WRITE_ERROR);
  EXPECT_EQ(WriteCmdLine(&handle, 1, 3, "Sequenza errata.", 1), CMDFILE_WRITE_ERROR);
  EXPECT_EQ(WriteCmdStringInfo(&handle, "GETDATE", "x"), CMDFILE_WRITE_ERROR);
  // Closing still answers 1, because CloseCmdFile reports only whether the handle was open, not
  // whether earlier writes succeeded.
  EXPECT_EQ(CloseCmdFile(&handle), 1);
}

TEST_F(OutputFileTest, AWriteThatMeetsAFullDiskLeavesNoPartOfItsLine) {
  OutputFile output(path());
  ASSERT_TRUE(output.opened());
  const auto contents = [this] { return readBytes(path()); };  // the file left open
  // One whole line goes in first, so that the checks below also notice a failed write that removes
  // more than its own part.
  ASSERT_EQ(WriteCmdLine(output.handle(), 1, 3, "Sequenza errata.", 1), CMDFILE_OK);
  const std::string before = contents();
  // Each lambda has a type of its own; std::function gives the four writers a common one for the
  // array.
  const std::function<int32_t()> writers[] = {
      [&] { return WriteCmdHeader(output.handle(), "x.xml"); },
      [&] { return WriteCmdLine(output.handle(), 2, 3, "Sequenza errata.", 1); },
      [&] { return WriteCmdStringInfo(output.handle(), "GETDATE", "01012026"); },
      [&] { return WriteCmdNumberInfo(output.handle(), "GETKEYPOS", 2); },
  };
  for (const auto& write : writers) {
    // Armed again before each writer, so that every one of them meets the short write itself.
    fault::failNth(fault::Site::FileWriteShort, 1);
    EXPECT_EQ(write(), CMDFILE_WRITE_ERROR);
    EXPECT_EQ(contents(), before);
  }
  // Once there is room again the next line follows the last whole one.
  EXPECT_EQ(WriteCmdLine(output.handle(), 0, 1000, "Fatto.", 1), CMDFILE_OK);
  // The equality covers the write position too: left-over bytes of a failed line, or a gap where
  // they were cut off, would stand between the two lines.
  EXPECT_EQ(output.contents(), before + "ECR      : 1000, Fatto.\r\n");
  // After the first fault is armed only EXPECT is used, which does not leave the test, so this
  // reset is reached even when a check has failed.
  fault::reset();
}

}  // namespace
}  // namespace vok::cmdfile::testing
