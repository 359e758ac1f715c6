/*
 * Checks the server log by running it on real files in a temporary folder and comparing what it
 * wrote with the expected bytes. The fixture writes the log settings first, because opening the
 * log reads them, and makes logs with a fixed clock so that stamps and archive names are known in
 * advance. Failures of writes and copies are injected through the fault module, and a pipe plays
 * the journal. The later tests cover line batches: what is held back, what forces it out, and in
 * which order it reaches the file.
 */
#include "server/base/log/log.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/settings/config.h"
#include "platform/fault.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "platform/text.h"

namespace vok::log {
namespace {

// Shows as 07-03-2026 09:05.04. Each line stamp is then "09:05.04 , ", eleven characters, a length
// the concurrency test relies on when it cuts the stamp off.
const clock::LocalTime kTime{2026, 3, 7, 9, 5, 4, 0, 6};
constexpr const char* kStartLine = "//START-BLOCK [%d]: 07-03-2026 09:05.04\r\n";

// The text is 39 characters plus CR LF without the number's extra digits, so the buffer has room
// for any int.
std::string startLine(int block) {
  char buf[64];
  std::snprintf(buf, sizeof buf, kStartLine, block);
  return buf;
}

// A failed read is reported but does not stop the test; the caller then compares whatever was
// read.
std::string contentOf(const std::string& path) {
  std::string data;
  EXPECT_TRUE(fs::readFile(path, data)) << path;
  return data;
}

// Gives each test its own settings and folder. The log under test is created by the test itself,
// after SetUp, so a test can still change a setting before OpenLog reads it.
class ServerLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, config::key::kLogServer));
    config::setUseLog(true);
    config::setFileLog(logPath_);
    // The limit is in KB: a log is archived above 200 * 1024 = 204800 bytes, which is why the
    // tests below use files of 200, 201, 250 and 300 KB.
    config::setLogSizeKb(200);
    // The folder is named but not created; the archive step has to make it, and a test can tell
    // from its absence that no archiving took place.
    config::setFolderArchive(archiveDir_);
    // With 10 here the archive counter runs from 1 to 11 before it wraps.
    config::setNumberArchive(10);
    config::setCurrentArchive(0);
    config::setBlockId(0);
  }
  // Clears the injected faults, so one that was not used up cannot hit the next test.
  void TearDown() override { fault::reset(); }

  // ServerLog cannot be copied or moved; returning the temporary directly builds it in the
  // caller's variable. Its detail level is 1 until the test sets another.
  ServerLog makeLog() {
    return ServerLog([] { return kTime; });
  }

  testing::ScopedRegistry registry_;
  // Must stay above the two paths: members are initialised in order of declaration, and both paths
  // are built from dir_.
  testing::TempDir dir_;
  std::string logPath_ = dir_.file("vokserver.log");
  std::string archiveDir_ = dir_.file("archive/old");
};

// An existing file is appended to, not truncated. The block start shows BlockID as stored (7), and
// the close stores 7 + 1 = 8 for the next run.
TEST_F(ServerLogTest, BlockFormatByteForByte) {
  ASSERT_TRUE(fs::writeFileAtomic(logPath_, "earlier run\r\n"));
  config::setBlockId(7);
  ServerLog log = makeLog();
  ASSERT_TRUE(log.OpenLog());
  EXPECT_TRUE(log.FileActive());
  EXPECT_EQ(log.WriteLog("Start load component application", 1), 1);
  // CR and LF inside a text come out as the four visible characters \r\n, while the tab is kept,
  // so this remains one line of the file.
  EXPECT_EQ(log.WriteLog("riga uno\r\n\triga due", 1), 1);
  EXPECT_EQ(log.WriteLog("", 1), 1);
  log.CloseLog();
  EXPECT_FALSE(log.FileActive());
  EXPECT_EQ(contentOf(logPath_),
            "earlier run\r\n"
            "//START-BLOCK [7]: 07-03-2026 09:05.04\r\n"
            "09:05.04 , Start load component application\r\n"
            "09:05.04 , riga uno\\r\\n\triga due\r\n"
            "09:05.04 , \r\n"
            "//END-BLOCK\r\n");
  EXPECT_EQ(config::blockId(), 8u);
  // Closing again writes nothing more and leaves BlockID alone.
  log.CloseLog();
  // The second close returns early because the descriptor is already closed, before it would write
  // an end mark or count the block.
  EXPECT_EQ(config::blockId(), 8u);
}

TEST_F(ServerLogTest, ControlCharactersAreWrittenAsEscapesSoATextIsOneLine) {
  struct Case {
    std::string text;
    std::string written;
  };
  // The text with a NUL is given its length, 19, because a plain literal would end at the NUL. The
  // second case imitates a stamped line after a line break; it must stay inside the line that
  // carries it.
  const Case cases[] = {
      {">>Execute new file: x.xml\nSALE;", ">>Execute new file: x.xml\\nSALE;"},
      {"forged\r\n09:05.04 , Start load component application",
       "forged\\r\\n09:05.04 , Start load component application"},
      {std::string("nul\0bell\a esc\x1b del\x7f", 19), "nul\\x00bell\\x07 esc\\x1B del\\x7F"},
      {"\tcolonne\tcon tab", "\tcolonne\tcon tab"},
      {text::ansi("perché € \\\\PC\\VOKIN"), text::ansi("perché € \\\\PC\\VOKIN")},
  };
  ServerLog log = makeLog();
  ASSERT_TRUE(log.OpenLog());
  std::vector<std::string> mirrored;
  log.SetMonitorSink([&](std::string_view line) { mirrored.emplace_back(line); });
  log.SetMonitorOn(true);
  std::string expected = startLine(0);
  for (const Case& c : cases) {
    EXPECT_EQ(log.WriteLog(c.text, 1), 1);
    expected += "09:05.04 , " + c.written + "\r\n";
  }
  log.CloseLog();
  EXPECT_EQ(contentOf(logPath_), expected + "//END-BLOCK\r\n");
  // Stops the test on a wrong count, before mirrored[0] is read.
  ASSERT_EQ(mirrored.size(), std::size(cases));
  // The monitor gets the escaped text too, from the blank after the stamp's comma up to and
  // including CR LF.
  EXPECT_EQ(mirrored[0], " " + cases[0].written + "\r\n");
}

// The injected short write stops part of the way through the second line. That part is cut off
// again, so "terza" starts a line of its own.
TEST_F(ServerLogTest, ALineThatMeetsAFullDiskIsWrittenWholeOrNotAtAll) {
  ServerLog log = makeLog();
  ASSERT_TRUE(log.OpenLog());
  EXPECT_EQ(log.WriteLog("prima", 1), 1);
  fault::failNth(fault::Site::FileWriteShort, 1);
  // The result is still 1: it says that the level was accepted, not that the line reached the
  // disk.
  EXPECT_EQ(log.WriteLog("una riga che non trova posto sul disco", 1), 1);
  EXPECT_EQ(log.WriteLog("terza", 1), 1);
  log.CloseLog();
  EXPECT_EQ(contentOf(logPath_), startLine(0) +
                                     "09:05.04 , prima\r\n"
                                     "09:05.04 , terza\r\n"
                                     "//END-BLOCK\r\n");
}

TEST_F(ServerLogTest, BlockWithoutOrderlyCloseKeepsItsNumberForTheNextRun) {
  config::setBlockId(3);
  {
    // The destructor closes the descriptor but neither writes the end mark nor counts the block,
    // so BlockID stays 3 and the next block gets the same number.
    ServerLog log = makeLog();
    ASSERT_TRUE(log.OpenLog());
  }  // the process ends without CloseLog
  ServerLog next = makeLog();
  ASSERT_TRUE(next.OpenLog());
  next.CloseLog();
  EXPECT_EQ(contentOf(logPath_), startLine(3) + startLine(3) + "//END-BLOCK\r\n");
}

// One DebugLevel setting and which of the three levels gets through with it. A line passes when
// its level is not above the setting.
struct LevelCase {
  const char* debugLevel;  // nullptr: the value is missing
  bool level1Shown;
  bool level2Shown;
  bool level3Shown;
};

TEST_F(ServerLogTest, DetailLevelFiltersLines) {
  const LevelCase cases[] = {
      {"2", true, true, false},
      {"1", true, false, false},
      {nullptr, false, false, false},
      {"3", true, true, true},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.debugLevel ? c.debugLevel : "missing");
    // Each case starts with a new file, but BlockID is not reset and goes on counting from case to
    // case.
    fs::removeFile(logPath_);
    if (c.debugLevel) {
      config::setDebugLevel(text::atoi32(c.debugLevel));
    } else {
      reg::deleteValue(reg::Hive::LocalMachine, config::key::kLogServer, config::name::kDebugLevel);
    }
    ServerLog log = makeLog();
    log.SetLogLevel(config::debugLevel());
    ASSERT_TRUE(log.OpenLog());
    EXPECT_EQ(log.WriteLog("richiesta", kLevelRequest), c.level1Shown ? 1 : 0);
    EXPECT_EQ(log.WriteLog("lock id", kLevelLockId), c.level2Shown ? 1 : 0);
    EXPECT_EQ(log.WriteLog("timer", kLevelTimerTick), c.level3Shown ? 1 : 0);
    log.CloseLog();
    // The close has already added one to BlockID, so the block just written carries the stored
    // value less one: 0 for the first case, 1 for the second.
    std::string expected = startLine(static_cast<int>(config::blockId()) - 1);
    if (c.level1Shown) expected += "09:05.04 , richiesta\r\n";
    if (c.level2Shown) expected += "09:05.04 , lock id\r\n";
    if (c.level3Shown) expected += "09:05.04 , timer\r\n";
    expected += "//END-BLOCK\r\n";
    EXPECT_EQ(contentOf(logPath_), expected);
  }
}

TEST_F(ServerLogTest, UseLogAndFileLogDecideWhetherTheFileOpens) {
  const std::pair<const char*, bool> cases[] = {
      {"YES", true}, {"yes", true}, {"NO", false}, {"", false}, {"SI", false}};
  for (const auto& [useLog, opens] : cases) {
    SCOPED_TRACE(useLog);
    fs::removeFile(logPath_);
    // Written as raw text, because setUseLog takes a bool and could not store values such as "SI"
    // or an empty one.
    ASSERT_TRUE(reg::writeText(config::key::kLogServer, config::name::kUseLog, useLog));
    ServerLog log = makeLog();
    EXPECT_EQ(log.OpenLog(), opens);
    EXPECT_EQ(log.LogActive(), opens);
    // A log that is switched off must not even create its file: OpenLog returns before the step
    // that creates and measures it.
    EXPECT_EQ(fs::exists(logPath_), opens);
    log.CloseLog();
  }
  config::setUseLog(true);
  // With logging on, an empty file name is enough to refuse the open.
  config::setFileLog("");
  ServerLog log = makeLog();
  EXPECT_FALSE(log.OpenLog());
}

TEST_F(ServerLogTest, UnopenableFileLeavesTheLogInactiveAndTheMonitorWorking) {
  // The log does not create the folder of its own file, so both the measuring open and the real
  // one fail.
  config::setFileLog(dir_.file("missing-folder/vokserver.log"));
  ServerLog log = makeLog();
  EXPECT_FALSE(log.OpenLog());
  EXPECT_FALSE(log.LogActive());
  // Accepted by level, so the result is 1, although neither file nor monitor nor journal takes the
  // line.
  EXPECT_EQ(log.WriteLog("perso", 1), 1);
  std::vector<std::string> seen;
  log.SetMonitorSink([&](std::string_view line) { seen.emplace_back(line); });
  log.SetMonitorOn(true);
  EXPECT_TRUE(log.LogActive());
  log.WriteLog("visto", 1);
  EXPECT_EQ(seen, std::vector<std::string>{" visto\r\n"});
  EXPECT_FALSE(fs::exists(dir_.file("missing-folder")));
}

TEST_F(ServerLogTest, MonitorGetsTheTextAfterTheFirstComma) {
  config::setUseLog(false);
  ServerLog log = makeLog();
  ASSERT_FALSE(log.OpenLog());
  std::vector<std::string> seen;
  log.SetMonitorSink([&](std::string_view line) { seen.emplace_back(line); });
  EXPECT_FALSE(log.LogActive());  // sink set, monitor still off
  log.WriteLog("non mostrato", 1);
  log.SetMonitorOn(true);
  EXPECT_TRUE(log.LogActive());
  log.SetLogLevel(1);
  // The text has a comma of its own. The monitor's part is cut at the first comma of the line,
  // which is the stamp's, so the text arrives complete.
  log.WriteLog("Ricevuto VOK_LOCK: wParam 1, lparam: 2", 1);
  log.WriteLog("livello 2", 2);
  log.SetMonitorOn(false);
  log.WriteLog("spento", 1);
  EXPECT_EQ(seen, std::vector<std::string>{" Ricevuto VOK_LOCK: wParam 1, lparam: 2\r\n"});
}

TEST_F(ServerLogTest, ArchivesAtTheSizeLimitWithNameCounterAndBlockNumber) {
  // 250 KB of filler takes the file past the 200 KB limit, so the open archives it.
  const std::string old =
      "//START-BLOCK [2]: 01-03-2026 08:00.00\r\n" + std::string(250 * 1024, 'x');
  ASSERT_TRUE(fs::writeFileAtomic(logPath_, old));
  config::setCurrentArchive(3);
  config::setBlockId(5);
  ServerLog log = makeLog();
  ASSERT_TRUE(log.OpenLog());
  log.WriteLog("Start load component application", 1);
  // Counter 3 becomes 4, hence "04", followed by day, month and year and then hour and minute of
  // the fixed clock.
  const std::string archived = archiveDir_ + "/VOKLog-04-07032026_0905.txt";
  EXPECT_EQ(fs::listDir(archiveDir_), std::vector<std::string>{"VOKLog-04-07032026_0905.txt"});
  EXPECT_EQ(contentOf(archived), old);
  EXPECT_EQ(config::currentArchive(), 4u);
  // Archiving stores 0 as BlockID, yet the new block is numbered with the archive counter, 4. The
  // close then counts on from the stored 0, which gives 1.
  EXPECT_EQ(config::blockId(), 0u);
  EXPECT_EQ(contentOf(logPath_), startLine(4) + "09:05.04 , Start load component application\r\n");
  log.CloseLog();
  EXPECT_EQ(config::blockId(), 1u);
}

TEST_F(ServerLogTest, FileAtTheLimitIsNotArchived) {
  // Exactly 204800 bytes: the size has to be greater than the limit, not equal to it, before the
  // file is archived.
  const std::string old(200 * 1024, 'x');
  ASSERT_TRUE(fs::writeFileAtomic(logPath_, old));
  ServerLog log = makeLog();
  ASSERT_TRUE(log.OpenLog());
  EXPECT_FALSE(fs::exists(archiveDir_));
  EXPECT_EQ(contentOf(logPath_), old + startLine(0));
  EXPECT_EQ(config::currentArchive(), 0u);
}

TEST_F(ServerLogTest, ArchiveCounterRunsToTheLimitPlusOneThenWraps) {
  config::setCurrentArchive(10);
  // From 10, still within the limit, the counter goes to 11; 11 is above the limit, so it restarts
  // at 1; then comes 2.
  const uint32_t expected[] = {11, 1, 2};
  for (uint32_t counter : expected) {
    SCOPED_TRACE(counter);
    ASSERT_TRUE(fs::writeFileAtomic(logPath_, std::string(201 * 1024, 'y')));
    ServerLog log = makeLog();
    ASSERT_TRUE(log.OpenLog());
    EXPECT_EQ(config::currentArchive(), counter);
    // The old log was removed after the copy, so the new file holds nothing but its block start,
    // numbered with the counter.
    EXPECT_EQ(contentOf(logPath_), startLine(static_cast<int>(counter)));
    char name[64];
    std::snprintf(name, sizeof name, "/VOKLog-%02u-07032026_0905.txt", counter);
    EXPECT_TRUE(fs::exists(archiveDir_ + name));
  }
}

TEST_F(ServerLogTest, FailedArchiveCopyKeepsTheLog) {
  const std::string old = std::string(250 * 1024, 'z') + "\r\n";
  ASSERT_TRUE(fs::writeFileAtomic(logPath_, old));
  config::setCurrentArchive(3);
  config::setBlockId(6);
  // The copy fails, so the log is not removed and neither counter is changed. The new block is
  // appended with number 6, as stored, and the close makes it 7.
  fault::failNth(fault::Site::FileCopy, 1);
  ServerLog log = makeLog();
  ASSERT_TRUE(log.OpenLog());
  log.WriteLog("dopo", 1);
  log.CloseLog();
  EXPECT_EQ(contentOf(logPath_), old + startLine(6) + "09:05.04 , dopo\r\n//END-BLOCK\r\n");
  EXPECT_EQ(config::currentArchive(), 3u);
  EXPECT_EQ(config::blockId(), 7u);
  // The folder is made before the copy is tried; the failed copy must leave no file in it.
  EXPECT_TRUE(fs::listDir(archiveDir_).empty());
}

TEST_F(ServerLogTest, NoArchiveFolderKeepsTheLog) {
  // Without an archive folder the size limit has no effect: the 300 KB file stays and the new
  // block follows it.
  config::setFolderArchive("");
  const std::string old(300 * 1024, 'w');
  ASSERT_TRUE(fs::writeFileAtomic(logPath_, old));
  ServerLog log = makeLog();
  ASSERT_TRUE(log.OpenLog());
  EXPECT_EQ(contentOf(logPath_), old + startLine(0));
  EXPECT_EQ(config::currentArchive(), 0u);
}

// The accessors go to the stored setting directly, so they work on a log that was never opened.
// SetBlockID returns the value it has just stored.
TEST_F(ServerLogTest, BlockIdAccessors) {
  ServerLog log = makeLog();
  config::setBlockId(41);
  EXPECT_EQ(log.GetBlockID(), 41u);
  EXPECT_EQ(log.SetBlockID(false), 42u);
  EXPECT_EQ(config::blockId(), 42u);
  EXPECT_EQ(log.SetBlockID(true), 0u);
  EXPECT_EQ(log.GetBlockID(), 0u);
  EXPECT_EQ(log.GetLogFileName(), logPath_);
}

TEST_F(ServerLogTest, ConcurrentWritersNeverInterleaveWithinALine) {
  ServerLog log = makeLog();
  ASSERT_TRUE(log.OpenLog());
  std::mutex seenLock;
  size_t mirrored = 0;
  // The sink runs on the thread that writes the line, outside the log's own locks, so the counter
  // needs a mutex.
  log.SetMonitorSink([&](std::string_view) {
    std::lock_guard lock(seenLock);
    ++mirrored;
  });
  log.SetMonitorOn(true);
  constexpr int kThreads = 8;
  constexpr int kLines = 400;
  // The text depends on t and i alone, so the check at the end can build it again. Lengths jump
  // about between 0 and 8999: 0 for (0, 0), 5729 for (0, 1), 7919 for (1, 0).
  auto lineText = [](int t, int i) {
    // Lengths from a few bytes to beyond a pipe buffer, so no size is atomic by luck.
    const size_t length = static_cast<size_t>((t * 7919 + i * 104729) % 9000);
    return "T" + std::to_string(t) + "-" + std::to_string(i) + ":" +
           std::string(length, static_cast<char>('a' + t));
  };
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value, because the loop changes it while the threads already run.
    writers.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) log.WriteLog(lineText(t, i), 1);
    });
  }
  // After the joins no writer is left, so the file is complete and mirrored can be read without
  // its lock.
  for (std::thread& w : writers) w.join();
  log.CloseLog();

  const std::string data = contentOf(logPath_);
  std::map<std::string, int> counts;
  size_t pos = 0;
  int lines = 0;
  while (pos < data.size()) {
    const size_t end = data.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    const std::string line = data.substr(pos, end - pos);
    pos = end + 2;
    // Block marks start with "//", stamped lines with a digit.
    if (line.rfind("//", 0) == 0) continue;
    ASSERT_EQ(line.rfind("09:05.04 , T", 0), 0u) << line.substr(0, 40);
    // Drops the eleven characters of the stamp; what remains must equal one of the generated
    // texts.
    ++counts[line.substr(11)];
    ++lines;
  }
  EXPECT_EQ(lines, kThreads * kLines);
  for (int t = 0; t < kThreads; ++t) {
    // Looking up a missing text yields 0, so a lost line fails here as well as one that was
    // written twice or mixed with another.
    for (int i = 0; i < kLines; ++i) EXPECT_EQ(counts[lineText(t, i)], 1) << t << "-" << i;
  }
  EXPECT_EQ(mirrored, static_cast<size_t>(kThreads * kLines));
}

TEST_F(ServerLogTest, FormattedLinesThroughTheServerLogger) {
  ServerLog& log = serverLog();
  // This logger is shared by the whole process, so the level is set here rather than assumed. It
  // also uses the real clock, which is why the checks below search for the text after the stamp
  // instead of comparing the file.
  log.SetLogLevel(1);
  EXPECT_EQ(WriteLogF(1, "inattivo %d", 1), 1);  // nothing open: nothing formatted or written
  ASSERT_TRUE(OpenLog());
  EXPECT_TRUE(LogActive());
  EXPECT_EQ(WriteLogF(1, "Load socket server %s", "success"), 1);
  EXPECT_EQ(WriteLogF(2, "Lock id %d", 5), 0);
  // Lines shorter and longer than the formatting buffer come out whole.
  const std::string longText(700, 'x');
  // 6 + 700 + 1 = 707 characters do not fit the 512-byte buffer, so the line is formatted a second
  // time at its full length.
  EXPECT_EQ(WriteLogF(1, "lunga %s.", longText.c_str()), 1);
  // 6 + 498 + 1 = 505 characters just fit with the closing NUL, so the first formatting is used.
  EXPECT_EQ(WriteLogF(1, "corta %s.", longText.substr(0, 498).c_str()), 1);
  CloseLog();
  const std::string data = contentOf(logPath_);
  EXPECT_NE(data.find(" , lunga " + longText + ".\r\n"), std::string::npos);
  EXPECT_NE(data.find(" , corta " + longText.substr(0, 498) + ".\r\n"), std::string::npos);
  EXPECT_NE(data.find(" , Load socket server success\r\n"), std::string::npos);
  EXPECT_EQ(data.find("Lock id"), std::string::npos);
  EXPECT_EQ(data.find("inattivo"), std::string::npos);
}

TEST(JournalPriority, AFailureIsAnErrorEverythingElseInformation) {
  // The marks are found anywhere in the text and in any letter case, so "failed", "FAILED" and the
  // Italian "Errore" all count as failures.
  const std::pair<const char*, int> cases[] = {
      {"Start load component application", kPriorityInfo},
      {"Load socket server success", kPriorityInfo},
      {"Load socket server failed", kPriorityError},
      {" >> Control \"VokSim.Box\" open connection FAILED (-1)", kPriorityError},
      {"Invoke() error: 0x80020009", kPriorityError},
      {" >> Error sending datagram to client : 111", kPriorityError},
      {"Errore: 3", kPriorityError},
      {"Ricevuto VOK_LOCK: Client: 1f", kPriorityInfo},
  };
  for (const auto& [text, priority] : cases) EXPECT_EQ(syslogPriority(text), priority) << text;
}

// The read end of a pipe that stands for the journal.
class JournalPipe {
 public:
  // Non-blocking, so that reading an empty pipe returns at once; with the write end still open, a
  // blocking read would wait for ever.
  JournalPipe() { EXPECT_EQ(::pipe2(fds_, O_CLOEXEC | O_NONBLOCK), 0); }
  ~JournalPipe() {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int writeEnd() const { return fds_[1]; }
  // Reads until the pipe is empty. What was read is gone, so a later call returns just what has
  // been written since.
  std::string drain() const {
    std::string out;
    char buf[4096];
    ssize_t n = 0;
    while ((n = ::read(fds_[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST_F(ServerLogTest, JournalGetsTheLevelOneLinesWithTheirPriorityAndTheFileStaysAsItIs) {
  // Declared before the log and so closed after it: the log does not own the descriptor and may
  // still write to it while it is destroyed.
  JournalPipe journal;
  ServerLog log = makeLog();
  // Lets levels 2 and 3 into the file, to show that the journal still leaves them out.
  log.SetLogLevel(3);
  log.SetJournalCopy(journal.writeEnd());
  ASSERT_TRUE(log.OpenLog());
  EXPECT_EQ(log.WriteLog("Start load component application", kLevelRequest), 1);
  EXPECT_EQ(log.WriteLog("Load socket server failed", kLevelRequest), 1);
  EXPECT_EQ(log.WriteLog("lock id", kLevelLockId), 1);
  EXPECT_EQ(log.WriteLog("timer", kLevelTimerTick), 1);
  // One text, two journal entries: it is split at CR and LF, the empty piece between them is
  // dropped, and the byte E0 becomes a two-byte UTF-8 character. The file keeps the byte and a
  // single line.
  EXPECT_EQ(log.WriteLog("Client: 1f ECR gi\xe0 in uso\r\n\tseconda riga", kLevelRequest), 1);
  log.CloseLog();
  EXPECT_EQ(journal.drain(),
            "<6>Start load component application\n"
            "<3>Load socket server failed\n"
            "<6>Client: 1f ECR gi\u00e0 in uso\n"
            "<6>\tseconda riga\n");
  EXPECT_EQ(contentOf(logPath_),
            startLine(0) +
                "09:05.04 , Start load component application\r\n"
                "09:05.04 , Load socket server failed\r\n"
                "09:05.04 , lock id\r\n"
                "09:05.04 , timer\r\n"
                // The file escapes the text's control characters.
                "09:05.04 , Client: 1f ECR gi\xe0 in uso\\r\\n\tseconda riga\r\n"
                "//END-BLOCK\r\n");
}

TEST_F(ServerLogTest, JournalCopyWorksWithoutTheFileAndFollowsTheDetailLevel) {
  JournalPipe journal;
  config::setUseLog(false);
  ServerLog log = makeLog();
  log.SetLogLevel(0);  // DebugLevel missing: no line is accepted
  log.SetJournalCopy(journal.writeEnd());
  EXPECT_FALSE(log.OpenLog());
  // The journal copy alone makes the log active, so callers go on formatting their lines.
  EXPECT_TRUE(log.LogActive());
  EXPECT_EQ(log.WriteLog("nascosta", kLevelRequest), 0);
  log.SetLogLevel(1);
  EXPECT_EQ(log.WriteLog("Ricevuto WM_CLOSE", kLevelRequest), 1);
  log.SetJournalCopy(-1);
  EXPECT_FALSE(log.LogActive());
  EXPECT_EQ(log.WriteLog("dopo", kLevelRequest), 1);
  EXPECT_EQ(journal.drain(), "<6>Ricevuto WM_CLOSE\n");
}

TEST_F(ServerLogTest, ABatchsJournalCopiesArriveTogetherAtItsEndAndAFailureAtOnce) {
  JournalPipe journal;
  ServerLog log = makeLog();
  log.SetJournalCopy(journal.writeEnd());
  ASSERT_TRUE(log.OpenLog());
  {
    const LineBatch batch(log);
    EXPECT_EQ(log.WriteLog("uno", kLevelRequest), 1);
    EXPECT_EQ(log.WriteLog("due", kLevelRequest), 1);
    EXPECT_EQ(journal.drain(), "");
    EXPECT_EQ(log.WriteLog("Open port failed", kLevelRequest), 1);
    // The failure line pushes out the whole batch, the two lines gathered before it first.
    EXPECT_EQ(journal.drain(), "<6>uno\n<6>due\n<3>Open port failed\n");
    const std::string longText(3000, 'x');
    EXPECT_EQ(log.WriteLog(longText, kLevelRequest), 1);
    EXPECT_EQ(log.WriteLog(longText, kLevelRequest), 1);  // past a pipe's atomic write
    // Each entry is 3 + 3000 + 1 = 3004 bytes. Two would make 6008, above the 4096 of one write,
    // so adding the second sends the first and keeps the second back.
    EXPECT_EQ(journal.drain(), "<6>" + longText + "\n");
    EXPECT_EQ(log.WriteLog("tre", kLevelRequest), 1);
  }
  // The held entry and "<6>tre" come to 3011 bytes and leave together when the batch ends.
  EXPECT_EQ(journal.drain(), "<6>" + std::string(3000, 'x') + "\n<6>tre\n");
  log.CloseLog();
}

// --- LineBatch -----------------------------------------------------------------------------

std::string stamped(std::initializer_list<const char*> texts) {
  std::string out;
  for (const char* t : texts) out += std::string("09:05.04 , ") + t + "\r\n";
  return out;
}

TEST_F(ServerLogTest, ABatchWritesItsLinesInOneWriteWhenItEndsAndMirrorsThemAtOnce) {
  ServerLog log = makeLog();
  ASSERT_TRUE(log.OpenLog());
  std::vector<std::string> seen;
  log.SetMonitorSink([&](std::string_view line) { seen.emplace_back(line); });
  log.SetMonitorOn(true);
  // The second write fails: one write for the batch's lines, the next one the failed one.
  fault::failNth(fault::Site::FileWrite, 2);
  {
    const LineBatch batch(log);
    log.WriteLog("===== Start command execution ======", 1);
    log.WriteLog(">> ExecuteCommand : SALE;X", 1);
    EXPECT_EQ(log.WriteLog("dettaglio", 2), 0);  // the level still filters
    log.WriteLog(">> Return Code: 0", 1);
    EXPECT_EQ(contentOf(logPath_), startLine(0));  // nothing in the file yet
    EXPECT_EQ(seen.size(), 3u);                    // the monitor is not kept waiting
  }
  // This is the second write since the fault was armed, and it is the one lost. Had the batch
  // needed more than one write, one of its own lines would be missing instead.
  log.WriteLog("persa", 1);
  log.WriteLog("dopo", 1);
  EXPECT_EQ(contentOf(logPath_),
            startLine(0) + stamped({"===== Start command execution ======",
                                    ">> ExecuteCommand : SALE;X", ">> Return Code: 0", "dopo"}));
}

TEST_F(ServerLogTest, WhatABatchHoldsReachesTheFileBeforeAnybodyHearsOfIt) {
  // A failure line at once, with what came before it; the rest at flushThread (a notice), the
  // first write of a nested batch (the outer lines first), or the close of the log (before its
  // end line).
  ServerLog log = makeLog();
  ASSERT_TRUE(log.OpenLog());
  // Lives to the end of the test and is destroyed before the log it refers to.
  const LineBatch outer(log);
  log.WriteLog("prima", 1);
  log.WriteLog("Invoke() error: 0x80020009", 1);
  EXPECT_EQ(contentOf(logPath_), startLine(0) + stamped({"prima", "Invoke() error: 0x80020009"}));
  log.WriteLog("esterna", 1);
  {
    // Takes over "esterna" from the outer batch without writing it, so the file is still unchanged
    // on the next line.
    const LineBatch inner(log);
    EXPECT_EQ(contentOf(logPath_), startLine(0) + stamped({"prima", "Invoke() error: 0x80020009"}));
    log.WriteLog("interna", 1);
    LineBatch::flushThread();
    EXPECT_EQ(contentOf(logPath_), startLine(0) + stamped({"prima", "Invoke() error: 0x80020009",
                                                           "esterna", "interna"}));
  }
  // With the inner batch gone, lines gather in the outer one again; CloseLog flushes it before
  // writing the end mark.
  log.WriteLog("ultima", 1);
  log.CloseLog();
  EXPECT_EQ(contentOf(logPath_),
            startLine(0) +
                stamped({"prima", "Invoke() error: 0x80020009", "esterna", "interna", "ultima"}) +
                "//END-BLOCK\r\n");
}

TEST_F(ServerLogTest, TheCloseWritesTheBatchOfAnotherThreadBeforeTheBlockEnd) {
  ServerLog log = makeLog();
  ASSERT_TRUE(log.OpenLog());
  // The two promises fix the order: the line is gathered, the log is closed, and then the batch
  // ends.
  std::promise<void> written;
  std::promise<void> closed;
  std::thread worker([&] {
    const LineBatch batch(log);
    log.WriteLog("dal lavoro", 1);
    written.set_value();
    // Keeps the batch alive during the close. If it ended earlier, its own destructor would write
    // the line and the test would prove nothing about CloseLog.
    closed.get_future().wait();
  });
  written.get_future().wait();
  log.CloseLog();
  closed.set_value();
  worker.join();
  EXPECT_EQ(contentOf(logPath_), startLine(0) + stamped({"dal lavoro"}) + "//END-BLOCK\r\n");
}

TEST_F(ServerLogTest, ABatchThatMeetsAFullDiskKeepsEveryLineWholeOrNotAtAll) {
  ServerLog log = makeLog();
  ASSERT_TRUE(log.OpenLog());
  // The batch's write stops half-way: cut back, then line by line, as many as fit (here all).
  fault::failNth(fault::Site::FileWriteShort, 1);
  {
    const LineBatch batch(log);
    log.WriteLog("uno", 1);
    log.WriteLog("due", 1);
    log.WriteLog("tre", 1);
  }
  // Every write fails: nothing of the lines, and the next line starts clean.
  fault::failAlways(fault::Site::FileWriteShort, true);
  {
    // The joint write fails and so does each line on its own. A flush empties the batch whatever
    // the outcome, so these lines are not tried again once writes work.
    const LineBatch batch(log);
    log.WriteLog("quattro", 1);
    log.WriteLog("cinque", 1);
  }
  fault::reset();
  log.WriteLog("sei", 1);
  EXPECT_EQ(contentOf(logPath_), startLine(0) + stamped({"uno", "due", "tre", "sei"}));
}

}  // namespace
}  // namespace vok::log
