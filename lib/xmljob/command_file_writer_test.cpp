// The command file and the error report when the disk refuses a write: what was written before
// stays, the failure is reported, and no half report is left.
#include "lib/xmljob/command_file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "lib/xmljob/error_report.h"
#include "platform/fault.h"
#include "platform/testing.h"

namespace vok::xmljob {
namespace {

// Binary mode keeps CR LF as it is in the file, so the tests can compare line ends.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WriteFaultTest : public ::testing::Test {
 protected:
  // Clears a failure still armed, so that it cannot reach the next test.
  void TearDown() override { fault::reset(); }
  vok::testing::TempDir dir_;
};

TEST_F(WriteFaultTest, CommandFileKeepsWhatWasWrittenBeforeAFailedWrite) {
  auto writer = CommandFileWriter::create(dir_.file("VOK1.tmp"));
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(writer->writeLine("CONFIG;1"));
  ASSERT_TRUE(writer->flush());
  // Armed after the first flush, so "CONFIG;1" is already in the file and the failure hits the
  // write that close makes.
  fault::failNth(fault::Site::FileWrite, 1);
  EXPECT_TRUE(writer->writeLine("CANCEL"));  // still buffered
  EXPECT_FALSE(writer->close());
  // The writer is closed and marked failed by now, so the line is refused without being buffered.
  EXPECT_FALSE(writer->writeLine("SUBTOTAL"));
  EXPECT_EQ(readBytes(dir_.file("VOK1.tmp")), "CONFIG;1\r\n");
}

TEST_F(WriteFaultTest, TheWriterTellsWhetherAnythingReachedTheFile) {
  // The translator fails a command file whose header never got there, whatever the job gave.
  for (const int failingWrite : {1, 2}) {
    auto writer = CommandFileWriter::create(dir_.file("VOK3.tmp"));
    ASSERT_NE(writer, nullptr);
    fault::failNth(fault::Site::FileWrite, failingWrite);
    ASSERT_TRUE(writer->writeLine("CONFIG;1"));
    const bool flushed = writer->flush();
    EXPECT_EQ(writer->writeLine("CANCEL"), flushed);  // nothing more after a failed write
    EXPECT_FALSE(writer->close());
    EXPECT_EQ(writer->wroteSome(), flushed) << failingWrite;
    EXPECT_EQ(readBytes(dir_.file("VOK3.tmp")), flushed ? "CONFIG;1\r\n" : "") << failingWrite;
    fault::reset();
  }
}

TEST_F(WriteFaultTest, CommandFileIsTruncatedOnlyWhenItHoldsSomething) {
  const std::string path = dir_.file("VOK2.tmp");
  { std::ofstream(path) << "old content, longer than the new"; }
  // The old text is longer than "CANCEL\r\n"; without the truncation its tail would remain behind
  // the new line.
  auto writer = CommandFileWriter::create(path);
  ASSERT_NE(writer, nullptr);
  ASSERT_TRUE(writer->writeLine("CANCEL"));
  ASSERT_TRUE(writer->close());
  EXPECT_EQ(readBytes(path), "CANCEL\r\n");
  EXPECT_EQ(CommandFileWriter::create(dir_.path()), nullptr);  // a folder is no command file
}

TEST_F(WriteFaultTest, ReportIsWrittenWholeOrNotAtAll) {
  const ParseFailure failure{3, 7, "Opening and ending tag mismatch"};
  fault::failNth(fault::Site::FileWrite, 1);
  EXPECT_FALSE(writeErrorReport(dir_.path(), "/io/IN/PC01-job.xml", failure));
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  // The armed failure was used up by the first report, so the same call now succeeds.
  EXPECT_TRUE(writeErrorReport(dir_.path(), "/io/IN/PC01-job.xml", failure));
  const std::string report = readBytes(dir_.file("PC01-job.out"));
  // Compares from "XML[" on and leaves out the text before it; the 3 and 7 of failure appear
  // padded to two digits.
  EXPECT_EQ(report.substr(report.find("XML[")),
            "XML[03 , 07]: Opening and ending tag mismatch\r\n");
}

}  // namespace
}  // namespace vok::xmljob
