// Reading a server log by blocks: the range rules, the 64 KB limit, the block list's rows and
// the numbers of the range fields.
#include "tools/vokview/log_blocks.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/testing.h"

namespace vok::view {
namespace {

// One block as the server writes it: the start line, the lines, the end line (when closed).
std::string block(uint32_t n, const std::string& started, const std::vector<std::string>& lines,
                  bool closed = true) {
  std::string b = blockMarker(n) + " " + started + "\r\n";
  for (const std::string& l : lines) b += l + "\r\n";
  if (closed) b += "//END-BLOCK\r\n";
  return b;
}

class LogFile : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.file(name);
    EXPECT_TRUE(fs::writeFileAtomic(path, bytes));
    return path;
  }
  vok::testing::TempDir dir_;
};

TEST_F(LogFile, RangesRunFromTheFirstStartLineToTheStartOfTheBlockAfterTheLast) {
  const std::string b1 = block(1, "01-03-2024 08:00.01", {"08:00.01 , Start load component"});
  const std::string b2 = block(2, "02-03-2024 08:00.02", {"08:00.02 , uno", "08:00.03 , due"});
  const std::string b3 = block(3, "03-03-2024 08:00.03", {"08:00.04 , tre"}, false);
  const std::string b4 = block(4, "04-03-2024 08:00.04", {"08:00.05 , quattro"});
  const std::string b12 = block(12, "12-03-2024 08:00.12", {"08:00.06 , dodici"});
  // The last line has no line end: it is shown once, whole.
  const std::string tail = "08:00.07 , ultima riga";
  const std::string path = write("VOKServer.log", b1 + b2 + b3 + b4 + b12 + tail);
  struct Case {
    uint32_t first;
    uint32_t last;
    std::string text;
  };
  const std::vector<Case> cases = {
      {1, 999, b1 + b2 + b3 + b4 + b12 + tail + "\r\n"},  // 1 to "*": to the end of the file
      {2, 3, b2 + b3},                                    // stops before block 4's start line
      {1, 1, b1},                                         // [12] is not block 1
      {12, 12, b12 + tail + "\r\n"},
      {4, 4, b4 + b12 + tail + "\r\n"},  // no block 5: to the end
      {7, 9, ""},                        // no block 7: an empty pane
  };
  for (const Case& c : cases) {
    const Loaded got = loadBlocks(path, c.first, c.last);
    EXPECT_EQ(got.result, LoadResult::Ok) << c.first << "-" << c.last;
    EXPECT_EQ(got.text, c.text) << c.first << "-" << c.last;
  }
}

TEST_F(LogFile, AFileBeginningWithAnArchivesBlockStillShowsItsFirstBlocks) {
  // After an archive the new file begins with a block numbered by the archive counter (3),
  // then the numbers start again from 1.
  const std::string archived = block(3, "01-03-2024 08:00.00", {"08:00.00 , archivio"});
  const std::string b1 = block(1, "02-03-2024 08:00.00", {"08:00.01 , uno"});
  const std::string b2 = block(2, "03-03-2024 08:00.00", {"08:00.02 , due"});
  const std::string b3 = block(3, "04-03-2024 08:00.00", {"08:00.03 , tre"});
  const std::string path = write("archiviato.log", archived + b1 + b2 + b3);
  const Loaded got = loadBlocks(path, 1, 2);
  EXPECT_EQ(got.result, LoadResult::Ok);
  EXPECT_EQ(got.text, b1 + b2);
}

TEST_F(LogFile, SelectedLinesBeyond64KbKeepTheFirstPart) {
  const std::string start = blockMarker(1) + " 01-03-2024 08:00.00";
  const size_t room = kMaxFilteredText - (start.size() + 2) - 2;  // one line filling it exactly
  for (const bool over : {false, true}) {
    const std::string line(room + (over ? 1 : 0), 'x');  // longer than any line buffer
    const std::string path = write("grande.log", start + "\r\n" + line + "\r\n" + "fine\r\n");
    const Loaded got = loadBlocks(path, 1, 1);
    if (!over) {
      EXPECT_EQ(got.result, LoadResult::TooLarge);  // "fine" no longer fits
      EXPECT_EQ(got.text, start + "\r\n" + line + "\r\n");
      EXPECT_EQ(got.text.size(), kMaxFilteredText);
    } else {
      EXPECT_EQ(got.result, LoadResult::TooLarge);
      EXPECT_EQ(got.text, start + "\r\n");
    }
  }
  const std::string path = write("giusto.log", start + "\r\n" + std::string(room, 'y') + "\r\n");
  EXPECT_EQ(loadBlocks(path, 1, 1).result, LoadResult::Ok);
}

TEST_F(LogFile, FilesThatCannotBeReadGiveCannotOpen) {
  for (const std::string& path : {dir_.file("manca.log"), dir_.path()}) {
    EXPECT_EQ(loadWholeFile(path).result, LoadResult::CannotOpen) << path;
    EXPECT_EQ(loadBlocks(path, 1, 999).result, LoadResult::CannotOpen) << path;
    EXPECT_FALSE(listBlocks(path)) << path;
  }
}

TEST_F(LogFile, TheWholeFileKeepsItsBytesButNotItsNuls) {
  std::string withNul = "08:00.01 , Citt\xe0 \x80 5\r\nriga";
  withNul += '\0';
  withNul += "due\r\n";
  const std::string path = write("intero.txt", withNul);
  const Loaded got = loadWholeFile(path);
  EXPECT_EQ(got.result, LoadResult::Ok);
  EXPECT_EQ(got.text, "08:00.01 , Citt\xe0 \x80 5\r\nrigadue\r\n");
}

TEST_F(LogFile, TheBlockListHasARowPerStartLine) {
  const std::string path =
      write("lista.log", block(1, "01-03-2024 08:00.01", {"08:00.01 , a"}) +
                             block(12, "05-03-2024 10:20.30", {"10:20.30 , //START-BLOCK?"}) +
                             "//START-BLOCK senza numero\r\n");
  const std::optional<std::vector<BlockRow>> rows = listBlocks(path);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 4u);
  EXPECT_EQ((*rows)[0].number, "1");
  EXPECT_EQ((*rows)[1].number, "12");
  EXPECT_EQ((*rows)[1].started, " 05-03-2024 10:20.30");  // after the first ':', its blank kept
  // A log line that names the marker is listed too, as the viewer always did; a damaged start
  // line gives empty parts.
  EXPECT_EQ((*rows)[2].number, "");
  EXPECT_EQ((*rows)[2].started, "20.30 , //START-BLOCK?");
  EXPECT_EQ((*rows)[3].number, "");
  EXPECT_EQ((*rows)[3].started, "");
}

TEST(BlockNumbers, TheRangeFieldsAndTheRowsReadTheirNumbers) {
  EXPECT_EQ(unsignedNumber("12"), 12u);
  EXPECT_EQ(unsignedNumber("0"), 0u);
  EXPECT_EQ(unsignedNumber("99999999999"), kMaxBlockNumber);
  for (const char* bad : {"", "12a", "-1", " 1", "*"}) EXPECT_FALSE(unsignedNumber(bad)) << bad;
  EXPECT_EQ(leadingNumber("12a"), 12u);
  EXPECT_EQ(leadingNumber("a12"), 0u);
  EXPECT_EQ(blockNumberOfRow("Blocco 12, del  05-03-2024 10:20.30"), 12u);
  EXPECT_EQ(blockNumberOfRow("Blocco , del "), 0u);
  EXPECT_EQ(blockMarker(kMaxBlockNumber), "//START-BLOCK [4294967294]:");
}

}  // namespace
}  // namespace vok::view
