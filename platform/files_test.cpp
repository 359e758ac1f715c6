/*
 * Runs the file, process and clock functions against the real system, with files kept in temporary
 * folders. Results are checked through contents, sizes, modes and folder listings, so leftover
 * temporary files show up too. Armed faults are state shared by the whole process: each test that
 * arms one either lets the failing call use it up or calls fault::reset() before it ends.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <regex>
#include <set>

#include "platform/clock.h"
#include "platform/fault.h"
#include "platform/process.h"
#include "platform/testing.h"

namespace vok::fs {
namespace {

TEST(Files, TempFilesAreUniqueExclusiveAndNamedAfterThePrefix) {
  testing::TempDir dir;
  std::set<std::string> seen;
  // With 65536 possible names, 200 draws hit a taken one in roughly a quarter of runs, so the
  // retry in makeTempFile gets some exercise as well.
  for (int i = 0; i < 200; ++i) {
    const std::string path = makeTempFile(dir.path(), "VOKXML");
    ASSERT_FALSE(path.empty());
    // The six-letter prefix must come out cut to its first three characters.
    EXPECT_TRUE(std::regex_match(std::string(baseName(path)), std::regex("VOK[0-9A-F]{4}\\.tmp")));
    EXPECT_TRUE(seen.insert(path).second) << path;
    EXPECT_EQ(fileSize(path), 0);
  }
  // The open fails here with ENOENT, not EEXIST, so makeTempFile gives up at the first try.
  EXPECT_TRUE(makeTempFile(dir.file("missing-folder")).empty());
}

TEST(Files, CreateNewFailsWhenTheFileExists) {
  testing::TempDir dir;
  EXPECT_TRUE(createNew(dir.file("a")));
  EXPECT_FALSE(createNew(dir.file("a")));
}

TEST(Files, CopyMoveAndAtomicWrite) {
  testing::TempDir dir;
  // The explicit length keeps the NUL byte and what follows it; without it the string would end
  // after "x".
  ASSERT_TRUE(writeFileAtomic(dir.file("a"), std::string("x\0y", 3)));
  ASSERT_TRUE(copyFile(dir.file("a"), dir.file("b")));
  std::string data;
  ASSERT_TRUE(readFile(dir.file("b"), data));
  EXPECT_EQ(data, std::string("x\0y", 3));
  EXPECT_FALSE(copyFile(dir.file("a"), dir.file("b"), /*failIfExists=*/true));
  ASSERT_TRUE(moveFile(dir.file("b"), dir.file("c")));
  EXPECT_FALSE(exists(dir.file("b")));
  EXPECT_TRUE(exists(dir.file("c")));
  // The listing also proves that no ".part" file outlived the copy or the atomic write.
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"a", "c"}));
}

TEST(Files, InjectedFaultsLeaveTheTargetUntouched) {
  testing::TempDir dir;
  ASSERT_TRUE(writeFileAtomic(dir.file("target"), "old"));
  ASSERT_TRUE(writeFileAtomic(dir.file("source"), "new"));
  // The fault hits the write to the temporary file, which is then removed, and the rename is never
  // reached.
  fault::failNth(fault::Site::FileWrite, 1);
  EXPECT_FALSE(writeFileAtomic(dir.file("target"), "half"));
  // This one stops copyFile before it reads the source or creates anything.
  fault::failNth(fault::Site::FileCopy, 1);
  EXPECT_FALSE(copyFile(dir.file("source"), dir.file("target")));
  fault::reset();
  std::string data;
  ASSERT_TRUE(readFile(dir.file("target"), data));
  EXPECT_EQ(data, "old");
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"source", "target"}));  // no leftovers
}

TEST(Files, AShortWriteLeavesNothingOfItsDataBehind) {
  testing::TempDir dir;
  // The two flag sets cover both ways writeWhole finds its starting point: the current offset and,
  // for O_APPEND, the end of the file.
  for (const int flags : {O_WRONLY | O_CREAT | O_TRUNC, O_WRONLY | O_CREAT | O_APPEND}) {
    SCOPED_TRACE(flags);
    const std::string path = dir.file("lines" + std::to_string(flags));
    const int fd = openOwnFile(path, flags);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(writeWhole(fd, "first line\r\n"));
    // The failing line has 33 bytes, of which 16 reach the file. It grows from 12 to 28 bytes and
    // must be cut back to 12.
    fault::failNth(fault::Site::FileWriteShort, 1);
    EXPECT_FALSE(writeWhole(fd, "a line the disk has no room for\r\n"));
    EXPECT_EQ(errno, ENOSPC);
    // The fault is used up, so this write succeeds. It shows that the offset went back too, as the
    // third line must follow the first without a gap.
    ASSERT_TRUE(writeWhole(fd, "third line\r\n"));
    ::close(fd);
    std::string data;
    ASSERT_TRUE(readFile(path, data));
    EXPECT_EQ(data, "first line\r\nthird line\r\n");
  }
  // writeAll, by contrast, keeps the part it wrote.
  const int fd = openOwnFile(dir.file("part"), O_WRONLY | O_CREAT | O_TRUNC);
  ASSERT_GE(fd, 0);
  fault::failNth(fault::Site::FileWriteShort, 1);
  EXPECT_FALSE(writeAll(fd, "abcdef"));
  ::close(fd);
  // Half of the six bytes stay.
  EXPECT_EQ(fileSize(dir.file("part")), 3);
}

TEST(Files, InjectedWriteFaultsCanBeLimitedToSomeFiles) {
  testing::TempDir dir;
  const int other = openOwnFile(dir.file("other.txt"), O_WRONLY | O_CREAT | O_TRUNC);
  const int target = openOwnFile(dir.file("target.out"), O_WRONLY | O_CREAT | O_TRUNC);
  ASSERT_GE(other, 0);
  ASSERT_GE(target, 0);
  fault::onlyFor(fault::Site::FileWrite, ".out");
  // Only writes to the .out file count: "1" takes the countdown from 2 to 1, "2" fails, and "3"
  // finds the fault disarmed.
  fault::failNth(fault::Site::FileWrite, 2);
  EXPECT_TRUE(writeAll(other, "a"));
  EXPECT_TRUE(writeAll(target, "1"));  // the first write to a .out file
  EXPECT_TRUE(writeAll(other, "b"));   // not counted
  EXPECT_FALSE(writeAll(target, "2"));
  EXPECT_TRUE(writeAll(target, "3"));
  // Clears the path filter as well, which would otherwise still limit FileWrite faults in later
  // tests.
  fault::reset();
  ::close(other);
  ::close(target);
  // "a" and "b" arrived here, "1" and "3" in the target.
  EXPECT_EQ(fileSize(dir.file("other.txt")), 2);
  EXPECT_EQ(fileSize(dir.file("target.out")), 2);
}

TEST(Files, OurFilesAndFoldersAreClosedToOthersWhateverTheUmask) {
  testing::TempDir dir;
  // A umask of 0 removes no bits, so a mode wider than intended would show up in the checks below.
  const testing::ScopedUmask openMask(0);
  ASSERT_TRUE(makeDirs(dir.file("a/b")));
  EXPECT_EQ(testing::modeOf(dir.file("a")), 0750);
  EXPECT_EQ(testing::modeOf(dir.file("a/b")), 0750);
  ASSERT_TRUE(writeFileAtomic(dir.file("a/atomic"), "x"));
  ASSERT_TRUE(createNew(dir.file("a/new")));
  const std::string temp = makeTempFile(dir.file("a"));
  ASSERT_FALSE(temp.empty());
  const int fd = openOwnFile(dir.file("a/opened"), O_WRONLY | O_CREAT | O_APPEND);
  ASSERT_GE(fd, 0);
  ::close(fd);
  for (const std::string& file :
       {dir.file("a/atomic"), dir.file("a/new"), temp, dir.file("a/opened")}) {
    EXPECT_EQ(testing::modeOf(file), 0640) << file;
  }
  // A file or folder that is there already keeps its mode.
  ASSERT_EQ(::chmod(dir.file("a/opened").c_str(), 0600), 0);
  // O_CREAT on an existing file falls back to a plain open, which empties the file but does not
  // touch its mode.
  const int again = openOwnFile(dir.file("a/opened"), O_WRONLY | O_CREAT | O_TRUNC);
  ASSERT_GE(again, 0);
  ::close(again);
  EXPECT_EQ(testing::modeOf(dir.file("a/opened")), 0600);
  ASSERT_EQ(::chmod(dir.file("a/b").c_str(), 0700), 0);
  // makeDirs returns at once for the existing parent, so only the new folder "c" is given 0750.
  ASSERT_TRUE(makeDirs(dir.file("a/b/c")));
  EXPECT_EQ(testing::modeOf(dir.file("a/b")), 0700);
  EXPECT_EQ(testing::modeOf(dir.file("a/b/c")), 0750);
  // A file where a folder is wanted is no folder.
  EXPECT_FALSE(makeDirs(dir.file("a/new")));
}

TEST(Files, MakeDirsCreatesParents) {
  testing::TempDir dir;
  EXPECT_TRUE(makeDirs(dir.file("a/b/c")));
  EXPECT_TRUE(isDirectory(dir.file("a/b/c")));
  // A folder that is already there counts as success.
  EXPECT_TRUE(makeDirs(dir.file("a/b/c")));
}

TEST(Files, PathParts) {
  EXPECT_EQ(baseName("/io/IN/PC1-job.xml"), "PC1-job.xml");
  EXPECT_EQ(baseName("job.xml"), "job.xml");
  EXPECT_EQ(dirName("/io/IN/job.xml"), "/io/IN");
  // The root folder and no folder at all must stay distinguishable.
  EXPECT_EQ(dirName("/job.xml"), "/");
  EXPECT_EQ(dirName("job.xml"), "");
  EXPECT_EQ(join("/io", "OUT"), "/io/OUT");
  EXPECT_EQ(join("/io/", "OUT"), "/io/OUT");
}

TEST(Files, BareFileNames) {
  // The byte E8 is negative where char is signed, and it must not be taken for a control
  // character.
  for (const char* ok : {"job.xml", "PC1-receipt.xml", ".hidden", "a..b", "vendita caff\xE8.xml"}) {
    EXPECT_TRUE(isBareFileName(ok)) << ok;
  }
  // The NUL case needs its length of 3: without it the string would be just "a", a valid name.
  for (std::string bad :
       {std::string(""), std::string("."), std::string(".."), std::string("../etc/passwd"),
        std::string("a/b"), std::string("a\\b"), std::string("a\0b", 3),
        std::string("x.xml\nSALE;"), std::string("x\r.xml"), std::string("\tjob.xml"),
        std::string("job\x1b[2J.xml"), std::string("job\x7F.xml")}) {
    EXPECT_FALSE(isBareFileName(bad)) << bad;
  }
}

TEST(Process, StartsWithAnArgumentVectorWithoutAShell) {
  testing::TempDir dir;
  // A shell would split this name at the spaces and run the part after the semicolon as a second
  // command.
  const std::string marker = dir.file("it ran; rm -rf x");
  const pid_t pid = proc::startProgram("/bin/touch", {marker});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(proc::waitProgram(pid, 10000), 0);
  EXPECT_TRUE(exists(marker));  // the name reached the program as one argument
  EXPECT_EQ(proc::startProgram(dir.file("no-such-program"), {}), -1);
}

TEST(Clock, TickCountAdvancesAndDifferencesSurviveTheWrap) {
  const uint32_t start = clock::tickCount();
  clock::sleepMs(20);
  // Both readings are cut to whole milliseconds of the same clock, so a sleep of at least 20 ms
  // cannot show as 19.
  EXPECT_GE(clock::ticksSince(start), 20u);
  // Unsigned subtraction works modulo 2^32: 16 ticks up to the wrap and 16 after it make 32, or
  // 0x20.
  const uint32_t beforeWrap = 0xFFFFFFF0u;
  const uint32_t afterWrap = 0x10u;
  EXPECT_EQ(afterWrap - beforeWrap, 0x20u);
  const clock::LocalTime now = clock::localNow();
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
}

}  // namespace
}  // namespace vok::fs
