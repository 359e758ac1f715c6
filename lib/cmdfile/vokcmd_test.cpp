// The library's two process-wide locks, seen from two threads.
#include "lib/cmdfile/vokcmd.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/cmdfile/cmdfile_fixture.h"
#include "platform/testing.h"

namespace vok::cmdfile::testing {
namespace {

// Two threads drain one reader through the same cfg. The article number makes every SALE line
// distinct, so a line delivered twice, lost or torn shows up in the totals after the joins.
TEST(VokcmdLocks, TwoThreadsReadingOneFileShareItsLinesExactly) {
  vok::testing::TempDir dir;
  constexpr int kLines = 20000;
  std::string bytes = translatorHeader() + "CONFIG;1\r\n";
  for (int i = 0; i < kLines; ++i) bytes += "SALE;Articolo " + std::to_string(i) + ";150;1;;;;\r\n";
  const std::string path = dir.file("job.cmd");
  writeBytes(path, bytes);

  CommandFileReader reader(path);
  ASSERT_TRUE(reader.opened());
  ASSERT_EQ(GetCmdFileCfg(&reader.cfg()), CMDFILE_OK);
  // The count already stands at 6 before the threads start; the final total builds on it.
  ASSERT_EQ(reader.cfg().lineCount, 6);

  // Each thread keeps what it was delivered (lineCount is read only once both are done).
  std::vector<ReadResult> seen[2];
  auto readUntilTheEnd = [&](std::vector<ReadResult>& out) {
    // One thread may get all 20000 lines and then the end result, 20001 calls; the bound only
    // keeps the loop finite should the end never be reported.
    for (int bound = 0; bound < kLines + 2; ++bound) {
      char line[CMDFILE_LINE_MAX + 1];
      // Capacity going in, text length coming out, so it must be set again before each call.
      uint16_t length = CMDFILE_LINE_MAX;
      const int32_t result = ReadCmdLine(&reader.cfg(), line, &length);
      // Stored before the check, so the result that ends the loop is kept as the last entry.
      out.push_back({result, line, length, 0});
      if (result != CMDFILE_OK) return;
    }
  };
  std::thread first(readUntilTheEnd, std::ref(seen[0]));
  std::thread second(readUntilTheEnd, std::ref(seen[1]));
  first.join();
  second.join();

  std::set<std::string> lines;
  size_t delivered = 0;
  for (const auto& results : seen) {
    ASSERT_FALSE(results.empty());
    EXPECT_EQ(results.back(), (ReadResult{CMDFILE_LAST_LINE, "", 0, 0}));
    for (size_t i = 0; i + 1 < results.size(); ++i) {
      ASSERT_EQ(results[i].result, CMDFILE_OK);
      EXPECT_EQ(results[i].length, results[i].text.size());
      lines.insert(results[i].text);
      ++delivered;
    }
  }
  EXPECT_EQ(delivered, size_t{kLines});
  // The set drops duplicates: a line delivered twice in place of a lost one would leave delivered
  // at 20000 but make the set smaller.
  EXPECT_EQ(lines.size(), size_t{kLines}) << "every line delivered once, none torn";
  // 6 + 20000 + 2 = 20008: each thread's end-of-file call counts too.
  EXPECT_EQ(reader.cfg().lineCount, 6 + kLines + 2) << "one end-of-file line per thread";
}

TEST(VokcmdLocks, TwoThreadsWritingOneOutputFileNeverMixALine) {
  vok::testing::TempDir dir;
  OutputFile output(dir.file("PC01-job.out"));
  ASSERT_TRUE(output.opened());
  constexpr int kLinesEach = 3000;
  // One repeated letter per thread, so a piece of the other thread's line breaks the exact
  // comparison below.
  const std::string texts[2] = {std::string(300, 'a'), std::string(300, 'b')};
  auto writeLines = [&](int which) {
    for (int i = 1; i <= kLinesEach; ++i) {
      ASSERT_EQ(WriteCmdLine(output.handle(), static_cast<uint16_t>(i), 3, texts[which].c_str(),
                             static_cast<uint16_t>(which + 1)),
                CMDFILE_OK);
    }
  };
  std::thread first(writeLines, 0);
  std::thread second(writeLines, 1);
  // Runs while both writers may be active, so the header can land between any two of their lines.
  ASSERT_EQ(WriteCmdHeader(output.handle(), "PC01-job.xml"), CMDFILE_OK);
  first.join();
  second.join();

  const std::string written = output.contents();
  int headerLines = 0;
  int next[2] = {1, 1};
  size_t start = 0;
  while (start < written.size()) {
    const size_t end = written.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = written.substr(start, end - start);
    start = end + 2;
    if (line.empty() || line.rfind("//", 0) == 0) {
      ++headerLines;
      continue;
    }
    char number[8];
    // Zero-padded to four digits: 1 gives 0001. Each thread has its own expected number, so the
    // threads may interleave freely but each one's lines must come in order.
    std::snprintf(number, sizeof number, "%04d", next[0]);
    const bool isFirst = line == std::string("ECR[") + number + "]:  3, " + texts[0];
    std::snprintf(number, sizeof number, "%04d", next[1]);
    const bool isSecond = line == std::string("ECR[") + number + "]:  3, " + texts[1];
    ASSERT_TRUE(isFirst || isSecond) << "torn or out of order: " << line.substr(0, 40);
    ++next[isFirst ? 0 : 1];
  }
  EXPECT_EQ(headerLines, 6);
  // Counting starts at 1 and steps once per matched line, so 3000 lines leave 3001.
  EXPECT_EQ(next[0], kLinesEach + 1);
  EXPECT_EQ(next[1], kLinesEach + 1);
}

}  // namespace
}  // namespace vok::cmdfile::testing
