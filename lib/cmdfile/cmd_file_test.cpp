// Opening, closing and reading command files through the exported functions.
#include "lib/cmdfile/vokcmd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "lib/cmdfile/cmdfile_fixture.h"
#include "platform/testing.h"

namespace vok::cmdfile::testing {
namespace {

// GoogleTest builds a new fixture object for each test, so no test sees the files of another.
// Within a test fixture() truncates and rewrites the same default name, so a loop that calls it
// again must have closed the previous reader first.
class CommandFileTest : public ::testing::Test {
 protected:
  std::string fixture(const std::string& bytes, const std::string& name = "job.cmd") {
    const std::string path = dir_.file(name);
    writeBytes(path, bytes);
    return path;
  }
  vok::testing::TempDir dir_;
};

// ---- Opening and closing ----

TEST_F(CommandFileTest, OpenRefusesWithoutTouchingTheHandle) {
  // A readable file, so the two cases with a bad mode can fail on the mode alone.
  const std::string existing = fixture("CONFIG;1\r\n");
  // A recognisable value that is compared but never dereferenced. A refused open that stored
  // anything, even null, would show up as a difference.
  void* const untouched = reinterpret_cast<void*>(0x1234);
  struct Case {
    const char* what;
    const char* path;
    int32_t mode;
  };
  const std::string missing = dir_.file("missing.cmd");
  const std::string inMissingFolder = dir_.file("nofolder/out.out");
  const Case cases[] = {
      {"null path", nullptr, CMDFILE_READ},
      {"unknown mode", existing.c_str(), 101},
      {"mode 0", existing.c_str(), 0},
      {"missing file for reading", missing.c_str(), CMDFILE_READ},
      {"folder for reading", dir_.path().c_str(), CMDFILE_READ},
      {"folder for writing", dir_.path().c_str(), CMDFILE_WRITE},
      {"missing folder for writing", inMissingFolder.c_str(), CMDFILE_WRITE},
  };
  for (const Case& c : cases) {
    void* handle = untouched;
    EXPECT_EQ(OpenCmdFile(&handle, c.path, c.mode), 0) << c.what;
    EXPECT_EQ(handle, untouched) << c.what;
  }
  EXPECT_EQ(OpenCmdFile(nullptr, existing.c_str(), CMDFILE_READ), 0);
  EXPECT_FALSE(std::filesystem::exists(missing)) << "reading never creates";
}

TEST_F(CommandFileTest, WriteModeCreatesOrTruncates) {
  const std::string path = fixture("old contents that must go\r\n", "result.out");
  void* handle = nullptr;
  ASSERT_EQ(OpenCmdFile(&handle, path.c_str(), CMDFILE_WRITE), 1);
  EXPECT_NE(handle, nullptr);
  // Read while the handle is still open: the old contents are gone as soon as the open succeeds,
  // not at the first write or at the close.
  EXPECT_EQ(readBytes(path), "");
  EXPECT_EQ(CloseCmdFile(&handle), 1);

  const std::string fresh = dir_.file("fresh.out");
  ASSERT_EQ(OpenCmdFile(&handle, fresh.c_str(), CMDFILE_WRITE), 1);
  EXPECT_TRUE(std::filesystem::exists(fresh));
  EXPECT_EQ(CloseCmdFile(&handle), 1);
}

TEST_F(CommandFileTest, CloseClearsTheHandleAndRefusesAStaleOne) {
  const std::string path = fixture("CONFIG;1\r\n");
  void* handle = nullptr;
  ASSERT_EQ(OpenCmdFile(&handle, path.c_str(), CMDFILE_READ), 1);
  // CloseCmdFile sets the caller's variable to null, so the old value has to be saved to try it
  // again later.
  void* const copy = handle;
  EXPECT_NE(CloseCmdFile(&handle), 0);
  EXPECT_EQ(handle, nullptr);

  // The stale value goes in through a variable of its own; handle is null by now and covers the
  // separate case of closing a null handle.
  void* stale = copy;
  EXPECT_EQ(CloseCmdFile(&stale), 0);
  EXPECT_EQ(CloseCmdFile(&handle), 0);
  EXPECT_EQ(CloseCmdFile(nullptr), 0);

  // A closed handle reads nothing, even once another file is open.
  void* other = nullptr;
  ASSERT_EQ(OpenCmdFile(&other, path.c_str(), CMDFILE_READ), 1);
  // The new file must not get the old handle value. If it did, the read through copy below would
  // reach the second file instead of being refused.
  EXPECT_NE(other, copy);
  CmdFileCfg cfg{};
  cfg.file = copy;
  char line[16];
  // The length passed in counts characters without the closing NUL, hence 15 for an array of 16.
  uint16_t length = 15;
  EXPECT_EQ(ReadCmdLine(&cfg, line, &length), CMDFILE_READ_ERROR);
  EXPECT_EQ(CloseCmdFile(&other), 1);
}

// ---- Reading ----

struct ReadCase {
  const char* what;
  std::string bytes;
  uint16_t capacity;
  // Physical lines consumed up to and including the first one that is neither empty nor a comment.
  // Five header lines and CONFIG give 6; a header alone also gives 6, because the empty line at
  // the end of the file is counted too.
  int32_t lineCountAfterCfg;
  std::vector<ReadResult> reads;  // ReadCmdLine results up to the first -1 or 3
};

// Longer than the 498 characters of CMDFILE_LINE_MAX. It must stay defined above kReadCases, whose
// initialiser reads it when the program starts.
const std::string kLong600(600, 'A');

const ReadCase kReadCases[] = {
    {"header and CONFIG only",
     translatorHeader() + "CONFIG;1\r\n",
     CMDFILE_LINE_MAX,
     6,
     {{CMDFILE_LAST_LINE, "", 0, 7}}},
    {"last line without CR LF",
     translatorHeader() + "CONFIG;1\r\nSALE;Pane;150;1;;;;\r\nCANCEL",
     CMDFILE_LINE_MAX,
     6,
     {{CMDFILE_OK, "SALE;Pane;150;1;;;;", 19, 7}, {CMDFILE_LAST_LINE, "CANCEL", 6, 8}}},
    {"last line with CR LF",
     translatorHeader() + "CONFIG;1\r\nSALE;Pane;150;1;;;;\r\nCANCEL\r\n",
     CMDFILE_LINE_MAX,
     6,
     {{CMDFILE_OK, "SALE;Pane;150;1;;;;", 19, 7},
      {CMDFILE_OK, "CANCEL", 6, 8},
      {CMDFILE_LAST_LINE, "", 0, 9}}},
    {"comments and empty lines between and after commands",
     "CONFIG;1\r\n\r\n;nota\r\nSALE\r\n\r\n\r\n;fine",
     CMDFILE_LINE_MAX,
     1,
     {{CMDFILE_OK, "SALE", 4, 4}, {CMDFILE_LAST_LINE, "", 0, 7}}},
    {"no CONFIG line: the first command is consumed",
     "SALE;x\r\nCANCEL\r\n",
     CMDFILE_LINE_MAX,
     1,
     {{CMDFILE_OK, "CANCEL", 6, 2}, {CMDFILE_LAST_LINE, "", 0, 3}}},
    {"header only", translatorHeader(), CMDFILE_LINE_MAX, 6, {{CMDFILE_LAST_LINE, "", 0, 7}}},
    {"empty file", "", CMDFILE_LINE_MAX, 1, {{CMDFILE_LAST_LINE, "", 0, 2}}},
    {"a lone LF does not end a line",
     "CONFIG;1\r\nSALE;a\nCANCEL\r\n",
     CMDFILE_LINE_MAX,
     1,
     {{CMDFILE_OK, "SALE;a\nCANCEL", 13, 2}, {CMDFILE_LAST_LINE, "", 0, 3}}},
    {"a file of LF lines is one line",
     "CONFIG;1\nSALE\nCANCEL\n",
     CMDFILE_LINE_MAX,
     1,
     {{CMDFILE_LAST_LINE, "", 0, 2}}},
    {"a lone CR is text, also at the end",
     "CONFIG;1\r\nA\rB\r\nC\r",
     CMDFILE_LINE_MAX,
     1,
     {{CMDFILE_OK, "A\rB", 3, 2}, {CMDFILE_LAST_LINE, "C\r", 2, 3}}},
    {"CR CR LF keeps the first CR",
     "CONFIG;1\r\nA\r\r\n",
     CMDFILE_LINE_MAX,
     1,
     {{CMDFILE_OK, "A\r", 2, 2}, {CMDFILE_LAST_LINE, "", 0, 3}}},
    {"comment character only counts first",
     "CONFIG;1\r\n ;x\r\n",
     CMDFILE_LINE_MAX,
     1,
     {{CMDFILE_OK, " ;x", 3, 2}, {CMDFILE_LAST_LINE, "", 0, 3}}},
    {"CP1252 bytes pass unchanged",
     "CONFIG;1\r\nSALE;Caff\xe8 \x80;\xff\r\n",
     CMDFILE_LINE_MAX,
     1,
     {{CMDFILE_OK, "SALE;Caff\xe8 \x80;\xff", 14, 2}, {CMDFILE_LAST_LINE, "", 0, 3}}},
    {"line of exactly the capacity",
     "CONFIG;1\r\n0123456789\r\nCANCEL",
     10,
     1,
     {{CMDFILE_OK, "0123456789", 10, 2}, {CMDFILE_LAST_LINE, "CANCEL", 6, 3}}},
    {"line one over the capacity is refused and skipped",
     "CONFIG;1\r\n0123456789\r\nCANCEL",
     9,
     1,
     {{CMDFILE_TOO_LONG, "", CMDFILE_NO_FIT, 2}, {CMDFILE_LAST_LINE, "CANCEL", 6, 3}}},
    {"line of 498 fits the format's capacity",
     "CONFIG;1\r\n" + std::string(CMDFILE_LINE_MAX, 'B') + "\r\n",
     CMDFILE_LINE_MAX,
     1,
     {{CMDFILE_OK, std::string(CMDFILE_LINE_MAX, 'B'), CMDFILE_LINE_MAX, 2},
      {CMDFILE_LAST_LINE, "", 0, 3}}},
    {"long last line without CR LF",
     "CONFIG;1\r\n" + kLong600,
     CMDFILE_LINE_MAX,
     1,
     {{CMDFILE_TOO_LONG, "", CMDFILE_NO_FIT, 2}, {CMDFILE_LAST_LINE, "", 0, 3}}},
    {"long line between commands",
     "CONFIG;1\r\nSALE\r\n" + kLong600 + "\r\nCANCEL\r\n",
     CMDFILE_LINE_MAX,
     1,
     {{CMDFILE_OK, "SALE", 4, 2},
      {CMDFILE_TOO_LONG, "", CMDFILE_NO_FIT, 3},
      {CMDFILE_OK, "CANCEL", 6, 4},
      {CMDFILE_LAST_LINE, "", 0, 5}}},
    {"long first line consumed by the configuration",
     std::string(1000, 'X') + "\r\nCANCEL",
     CMDFILE_LINE_MAX,
     1,
     {{CMDFILE_LAST_LINE, "CANCEL", 6, 2}}},
    {"long comment skipped",
     "CONFIG;1\r\n;" + std::string(2000, '*') + "\r\nSALE",
     CMDFILE_LINE_MAX,
     1,
     {{CMDFILE_LAST_LINE, "SALE", 4, 3}}},
    {"capacity 0 takes only empty text",
     "CONFIG;1\r\nA\r\n\r\n",
     0,
     1,
     {{CMDFILE_TOO_LONG, "", CMDFILE_NO_FIT, 2}, {CMDFILE_LAST_LINE, "", 0, 4}}},
};

TEST_F(CommandFileTest, ReadsFixtureFilesAsSpecified) {
  for (const ReadCase& c : kReadCases) {
    SCOPED_TRACE(c.what);
    CommandFileReader reader(fixture(c.bytes));
    ASSERT_TRUE(reader.opened());
    // A wrong value on purpose, so that finding ';' afterwards proves that GetCmdFileCfg sets it.
    reader.cfg().commentChar = '#';
    EXPECT_EQ(GetCmdFileCfg(&reader.cfg()), CMDFILE_OK);
    EXPECT_EQ(reader.cfg().commentChar, ';');
    EXPECT_EQ(reader.cfg().configured, 1);
    EXPECT_EQ(reader.cfg().lineCount, c.lineCountAfterCfg);
    // Reading goes on after CMDFILE_TOO_LONG, so the comparison also shows that the next line
    // starts at the right place after a refused one.
    EXPECT_EQ(reader.readAll(c.capacity), c.reads);
  }
}

TEST_F(CommandFileTest, ReadingPastTheEndKeepsAnsweringTheEmptyLastLine) {
  CommandFileReader reader(fixture("CONFIG;1\r\nCANCEL"));
  ASSERT_EQ(GetCmdFileCfg(&reader.cfg()), CMDFILE_OK);
  EXPECT_EQ(reader.read(), (ReadResult{CMDFILE_LAST_LINE, "CANCEL", 6, 2}));
  // At the end of the file each further read still counts as one empty physical line, which is why
  // the line count goes on to 3 and 4.
  EXPECT_EQ(reader.read(), (ReadResult{CMDFILE_LAST_LINE, "", 0, 3}));
  EXPECT_EQ(reader.read(), (ReadResult{CMDFILE_LAST_LINE, "", 0, 4}));
}

TEST_F(CommandFileTest, ConfigurationRewindsEvenFromTheMiddle) {
  CommandFileReader reader(fixture(translatorHeader() + "CONFIG;1\r\nSALE\r\nCANCEL\r\n"));
  ASSERT_EQ(GetCmdFileCfg(&reader.cfg()), CMDFILE_OK);
  EXPECT_EQ(reader.read(), (ReadResult{CMDFILE_OK, "SALE", 4, 7}));
  ASSERT_EQ(GetCmdFileCfg(&reader.cfg()), CMDFILE_OK);
  EXPECT_EQ(reader.cfg().lineCount, 6);
  EXPECT_EQ(reader.read(), (ReadResult{CMDFILE_OK, "SALE", 4, 7}));
}

TEST_F(CommandFileTest, ConfigurationWorksWithAndWithoutALentList) {
  // Record 0 holds the configuration name. The file spells it in lower case, and the result has to
  // be the same with the list lent or not.
  const CommandEntry list[] = {{2, "CONFIG", 0}, {0, "CANCEL", 1}};
  for (const bool lent : {true, false}) {
    SCOPED_TRACE(lent ? "list lent" : "no list");
    if (lent) {
      ASSERT_EQ(InitCmdFile(list, 2), 1);
    }
    CommandFileReader reader(fixture("config;1\r\nCANCEL\r\n"));
    ASSERT_EQ(GetCmdFileCfg(&reader.cfg()), CMDFILE_OK);
    EXPECT_EQ(reader.cfg().configured, 1);
    EXPECT_EQ(reader.read(), (ReadResult{CMDFILE_OK, "CANCEL", 6, 2}));
    // The library keeps only the address of this local array, so the list must be forgotten before
    // the array goes out of scope. It also gives the second pass its state without a list.
    ReleaseCmdFile();
  }
}

TEST_F(CommandFileTest, DestinationIsClearedAndNeverOverrun) {
  CommandFileReader reader(fixture("CONFIG;1\r\nSALE;abcdefgh\r\n;c\r\n"));
  ASSERT_EQ(GetCmdFileCfg(&reader.cfg()), CMDFILE_OK);
  // Capacity 5 in a buffer of 6 bytes followed by guards.
  char buffer[12];
  std::memset(buffer, '#', sizeof buffer);
  uint16_t length = 5;
  EXPECT_EQ(ReadCmdLine(&reader.cfg(), buffer, &length), CMDFILE_TOO_LONG);
  EXPECT_EQ(length, CMDFILE_NO_FIT);
  EXPECT_EQ(buffer[0], '\0');
  // Capacity 5 allows writes to bytes 0 to 5, the last one for the NUL; bytes 6 to 11 must still
  // hold the fill.
  EXPECT_EQ(std::string(buffer + 6, 6), "######");
  // The length is both input and output. The refused read left CMDFILE_NO_FIT in it, so the
  // capacity has to be set again before each call.
  length = 5;
  EXPECT_EQ(ReadCmdLine(&reader.cfg(), buffer, &length), CMDFILE_LAST_LINE);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(buffer[0], '\0') << "a comment last line is delivered as the empty text";
}

TEST_F(CommandFileTest, UnreadableFilesAnswerThree) {
  // A handle opened for writing cannot be read.
  OutputFile output(dir_.file("result.out"));
  ASSERT_TRUE(output.opened());
  CmdFileCfg cfg{};
  // Only the handle value is copied; output still owns the file and closes it at the end of the
  // scope.
  cfg.file = *output.handle();
  EXPECT_EQ(GetCmdFileCfg(&cfg), CMDFILE_READ_ERROR);
  EXPECT_EQ(cfg.commentChar, ';') << "set before the scan";
  // The flag is set even though the scan failed, so it can't stand for success; the return value
  // has to be checked.
  EXPECT_EQ(cfg.configured, 1);
  // Filled beforehand so that an empty text afterwards shows the failed read cleared it.
  char line[32] = "stale";
  uint16_t length = 31;
  EXPECT_EQ(ReadCmdLine(&cfg, line, &length), CMDFILE_READ_ERROR);
  EXPECT_EQ(line[0], '\0');
  EXPECT_EQ(length, 0);

  // Value initialisation leaves the file handle null, which must be answered like a failed read.
  CmdFileCfg noFile{};
  EXPECT_EQ(GetCmdFileCfg(&noFile), CMDFILE_READ_ERROR);
  EXPECT_EQ(GetCmdFileCfg(nullptr), CMDFILE_READ_ERROR);
  length = 31;
  EXPECT_EQ(ReadCmdLine(nullptr, line, &length), CMDFILE_READ_ERROR);
}

TEST_F(CommandFileTest, MissingDestinationIsRefusedWithoutConsumingALine) {
  CommandFileReader reader(fixture("CONFIG;1\r\nSALE\r\n"));
  ASSERT_EQ(GetCmdFileCfg(&reader.cfg()), CMDFILE_OK);
  uint16_t length = 10;
  EXPECT_EQ(ReadCmdLine(&reader.cfg(), nullptr, &length), CMDFILE_TOO_LONG);
  EXPECT_EQ(length, CMDFILE_NO_FIT);
  char line[8];
  EXPECT_EQ(ReadCmdLine(&reader.cfg(), line, nullptr), CMDFILE_TOO_LONG);
  EXPECT_EQ(reader.read(), (ReadResult{CMDFILE_OK, "SALE", 4, 2}));
}

// The reader reads through a buffer; its results must be those of reading one character at a
// time. This model is that reading, written as plainly as possible.
std::vector<ReadResult> readOneCharacterAtATime(const std::string& bytes,
                                                const std::vector<uint16_t>& capacities) {
  std::vector<ReadResult> results;
  size_t position = 0;
  int32_t lineCount = 0;
  // One capacity is used up per delivered result, not per physical line: the inner loop passes
  // over comments and empty lines until it has something to report.
  for (const uint16_t capacity : capacities) {
    for (;;) {
      std::string line;
      bool last = false;
      for (;;) {
        if (position == bytes.size()) {
          last = true;
          break;
        }
        const char c = bytes[position++];
        // Only a CR directly followed by LF ends the line; any other CR, also one at the very end,
        // is text. In "A\r\r\n" the first CR is followed by another CR and is kept, the second one
        // ends the line, and the result is "A\r".
        if (c == '\r' && position < bytes.size() && bytes[position] == '\n') {
          ++position;
          break;
        }
        line += c;
      }
      // Counted before the line is judged, so skipped and refused lines count as well.
      ++lineCount;
      if (line.empty() || line[0] == ';') {
        // An empty or comment line is skipped unless it is the last, which must still produce a
        // result and is given as empty text.
        if (!last) continue;
        results.push_back({CMDFILE_LAST_LINE, "", 0, lineCount});
      } else if (line.size() > capacity) {
        // The length is tested before last, so an overlong final line is reported as too long. The
        // next capacity then finds the position at the end and adds the empty last line.
        results.push_back({CMDFILE_TOO_LONG, "", CMDFILE_NO_FIT, lineCount});
      } else {
        results.push_back({last ? CMDFILE_LAST_LINE : CMDFILE_OK, line,
                           static_cast<uint16_t>(line.size()), lineCount});
      }
      break;
    }
    if (results.back().result == CMDFILE_LAST_LINE) break;
  }
  return results;
}

TEST_F(CommandFileTest, BufferedReadingEqualsReadingOneCharacterAtATime) {
  // Random files larger than the reader's buffer, rich in CR, LF and comment characters.
  std::mt19937 random(20260203);
  const char alphabet[] = {'\r', '\n', ';', 'A', 'b', '0', '\xe8', ' '};
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    std::string bytes;
    const size_t size = 150000 + random() % 100000;
    while (bytes.size() < size) {
      const auto pick = static_cast<uint32_t>(random() % 100);
      if (pick < 8) {
        bytes += "\r\n";
      } else if (pick < 9) {
        bytes.append(random() % 3000, 'L');  // now and then a line over any capacity
      } else {
        bytes += alphabet[random() % sizeof alphabet];
      }
    }
    // Whatever power of two the reader's buffer has, a CR ends some block: followed in the
    // next block by LF, by another CR, or by text.
    const char afterCr[] = {'\n', '\r', 'A'};
    // The byte after the CR changes with the block number modulo 3: CR after 1024, text after
    // 2048, LF after 3072. No power of two is divisible by 3, so larger blocks go through all
    // three as well: with 4096 the remainders are 1, 2, 0.
    for (size_t boundary = 1024; boundary < bytes.size(); boundary += 1024) {
      bytes[boundary - 1] = '\r';
      bytes[boundary] = afterCr[(boundary / 1024) % 3];
    }
    // Odd rounds end with CR LF, so their last line is empty.
    if (round % 2 == 1) bytes += "\r\n";
    std::vector<uint16_t> capacities;
    // More capacities than reads can be needed. A delivered line before the end takes at least
    // three bytes, one of text and the CR LF, so about 253000 bytes give fewer than 85000 results
    // and both sides reach the end of the file.
    for (int i = 0; i < 200000; ++i) capacities.push_back(static_cast<uint16_t>(random() % 600));

    CommandFileReader reader(fixture(bytes));
    ASSERT_TRUE(reader.opened());
    // GetCmdFileCfg is not called here, because it would consume the first command. The comment
    // character is therefore set by hand, and the line count starts at the zero of the reader's
    // initialised cfg, as in the model.
    reader.cfg().commentChar = ';';
    std::vector<ReadResult> ours;
    for (const uint16_t capacity : capacities) {
      ours.push_back(reader.read(capacity));
      if (ours.back().result == CMDFILE_LAST_LINE) break;
    }
    const std::vector<ReadResult> expected = readOneCharacterAtATime(bytes, capacities);
    // Must stop the test on a difference, since the loop below indexes both vectors with the same
    // i.
    ASSERT_EQ(ours.size(), expected.size());
    for (size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(ours[i], expected[i]) << "read " << i;
  }
}

}  // namespace
}  // namespace vok::cmdfile::testing
