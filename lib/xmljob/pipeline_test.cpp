// A job's road through the three command language libraries: the translator writes the command
// file, the command file library reads it back line by line, the catalogue accepts every line,
// and an output file is written as the job thread writes it. Both files are compared byte for
// byte with the expected ones; only the paths and the local date and time are filled in.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "lib/catalogue/vokgen.h"
#include "lib/cmdfile/vokcmd.h"
#include "lib/xmljob/vokxml.h"
#include "lib/xmljob/xmljob_fixture.h"

namespace vok::xmljob::testing {
namespace {

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new TranslatorEnvironment);

std::string testData(const std::string& name) {
  return std::string(VOK_SOURCE_DIR) + "/lib/xmljob/testdata/" + name;
}

// The expected file with its markers replaced.
std::string expected(const std::string& name,
                     const std::vector<std::pair<std::string, std::string>>& values) {
  std::string text = readBytes(testData(name));
  for (const auto& [marker, value] : values) {
    const size_t at = text.find(marker);
    EXPECT_NE(at, std::string::npos) << marker;
    if (at != std::string::npos) text.replace(at, marker.size(), value);
  }
  return text;
}

// The text after prefix on the line of bytes that begins with it, when it matches format.
std::string valueOfLine(const std::string& bytes, const std::string& prefix,
                        const std::regex& format) {
  for (const std::string& line : splitCrLf(bytes)) {
    if (line.rfind(prefix, 0) != 0) continue;
    const std::string value = line.substr(prefix.size());
    EXPECT_TRUE(std::regex_match(value, format)) << line;
    return value;
  }
  ADD_FAILURE() << "no line " << prefix;
  return {};
}

std::string errorText(int32_t code) {
  char text[256];
  int32_t length = sizeof text;
  GetDescriptionError(code, text, &length);
  return text;
}

std::string field(const std::string& line, uint16_t n) {
  char value[CMDFILE_LINE_MAX + 1];
  uint16_t length = CMDFILE_LINE_MAX;
  EXPECT_EQ(GetCmdField(line.c_str(), ';', n, value, &length), CMDFILE_OK) << line;
  return length <= CMDFILE_LINE_MAX ? std::string(value) : std::string();
}

class PipelineTest : public TranslatorTest {
 protected:
  void SetUp() override {
    TranslatorTest::SetUp();
    ASSERT_EQ(InitCmdFile(commands_.data(), static_cast<int32_t>(commands_.size())), 1);
  }
  void TearDown() override {
    ReleaseCmdFile();
    TranslatorTest::TearDown();
  }
};

TEST_F(PipelineTest, JobBecomesCommandLinesTheCatalogueAcceptsAndAnOutputFile) {
  const std::string jobFile = job("PC01-receipt.xml", readBytes(testData("pipeline_job.xml")));
  char commandFile[VOKXML_PATH_CAPACITY];
  ASSERT_EQ(GetFileOut(nullptr, commandFile), 1);
  ASSERT_EQ(ParseXML(jobFile.c_str(), commandFile), VOKXML_OK);
  EXPECT_EQ(GetParseNodeError(), 11);

  const std::string commandBytes = readBytes(commandFile);
  const std::string date =
      valueOfLine(commandBytes, ";Creato il      : ", std::regex(R"(\d\d-\d\d-\d{4})"));
  EXPECT_EQ(commandBytes,
            expected("pipeline_job.cmd", {{"@COMMANDFILE@", commandFile}, {"@DATE@", date}}));

  // Read back as the job thread reads it, and answer every command in the output file.
  CmdFileCfg cfg{};
  ASSERT_EQ(OpenCmdFile(&cfg.file, commandFile, CMDFILE_READ), 1);
  void* output = nullptr;
  const std::string outputFile = out("PC01-receipt.out");
  ASSERT_EQ(OpenCmdFile(&output, outputFile.c_str(), CMDFILE_WRITE), 1);
  ASSERT_EQ(GetCmdFileCfg(&cfg), CMDFILE_OK);
  ASSERT_EQ(WriteCmdHeader(&output, jobFile.c_str()), CMDFILE_OK);

  std::vector<std::string> names;
  for (int guard = 0; guard < 100; ++guard) {
    char line[CMDFILE_LINE_MAX + 1];
    uint16_t length = CMDFILE_LINE_MAX;
    const int32_t read = ReadCmdLine(&cfg, line, &length);
    ASSERT_TRUE(read == CMDFILE_OK || read == CMDFILE_LAST_LINE) << read;
    if (length == 0) break;
    const std::string text(line, length);
    EXPECT_EQ(CheckCmdLine(line, ';'), CMDFILE_OK) << text;
    char name[40];
    uint16_t nameLength = 35;
    ASSERT_EQ(GetCommand(line, name, &nameLength), CMDFILE_OK);
    EXPECT_GE(GetIndexOfCommand(commands_.data(), name), 0) << name;
    names.emplace_back(name);
    if (names.back() == "DATEREPORT") {
      // 27 days from the dates the translator rewrote, times the default daily factor.
      EXPECT_EQ(GetTimeOutForCommand(commands_.data(), line), 27u * 30u * 2000u);
    }
    const bool hasFields = text.find(';') != std::string::npos;
    EXPECT_EQ(hasFields ? WriteCmdStringInfo(&output, name, field(text, 2).c_str())
                        : WriteCmdNumberInfo(&output, name, cfg.lineCount),
              CMDFILE_OK);
    if (read == CMDFILE_LAST_LINE) break;
  }
  const std::string endText = errorText(1000);
  EXPECT_EQ(WriteCmdLine(&output, 0, 1000, endText.c_str(), CMDFILE_KIND_END), CMDFILE_OK);
  EXPECT_NE(CloseCmdFile(&output), 0);
  EXPECT_NE(CloseCmdFile(&cfg.file), 0);

  EXPECT_THAT(names, ::testing::ElementsAre("FISCALOPEN", "SALE", "SALE", "DISCOUNT", "SUBTOTAL",
                                            "PAYMENT", "FISCALCLOSE", "OPENDRAWER", "SHOWCLIENT",
                                            "DATEREPORT", "PRESETTING"));
  const std::string outputBytes = readBytes(outputFile);
  const std::string created = valueOfLine(
      outputBytes, "//Created    : ", std::regex(R"(\d\d-\d\d-\d{4} , h\. \d\d\.\d\d)"));
  EXPECT_EQ(outputBytes,
            expected("pipeline_job.out", {{"@JOBFILE@", jobFile}, {"@CREATED@", created}}));
}

}  // namespace
}  // namespace vok::xmljob::testing
