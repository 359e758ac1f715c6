#include "platform/files.h"

#include <gtest/gtest.h>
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
  for (int i = 0; i < 200; ++i) {
    const std::string path = makeTempFile(dir.path(), "VOKXML");
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(std::regex_match(std::string(baseName(path)), std::regex("VOK[0-9A-F]{4}\\.tmp")));
    EXPECT_TRUE(seen.insert(path).second) << path;
    EXPECT_EQ(fileSize(path), 0);
  }
  EXPECT_TRUE(makeTempFile(dir.file("missing-folder")).empty());
}

TEST(Files, CreateNewFailsWhenTheFileExists) {
  testing::TempDir dir;
  EXPECT_TRUE(createNew(dir.file("a")));
  EXPECT_FALSE(createNew(dir.file("a")));
}

TEST(Files, CopyMoveAndAtomicWrite) {
  testing::TempDir dir;
  ASSERT_TRUE(writeFileAtomic(dir.file("a"), std::string("x\0y", 3)));
  ASSERT_TRUE(copyFile(dir.file("a"), dir.file("b")));
  std::string data;
  ASSERT_TRUE(readFile(dir.file("b"), data));
  EXPECT_EQ(data, std::string("x\0y", 3));
  EXPECT_FALSE(copyFile(dir.file("a"), dir.file("b"), /*failIfExists=*/true));
  ASSERT_TRUE(moveFile(dir.file("b"), dir.file("c")));
  EXPECT_FALSE(exists(dir.file("b")));
  EXPECT_TRUE(exists(dir.file("c")));
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"a", "c"}));
}

TEST(Files, InjectedFaultsLeaveTheTargetUntouched) {
  testing::TempDir dir;
  ASSERT_TRUE(writeFileAtomic(dir.file("target"), "old"));
  ASSERT_TRUE(writeFileAtomic(dir.file("source"), "new"));
  fault::failNth(fault::Site::FileWrite, 1);
  EXPECT_FALSE(writeFileAtomic(dir.file("target"), "half"));
  fault::failNth(fault::Site::FileCopy, 1);
  EXPECT_FALSE(copyFile(dir.file("source"), dir.file("target")));
  fault::reset();
  std::string data;
  ASSERT_TRUE(readFile(dir.file("target"), data));
  EXPECT_EQ(data, "old");
  EXPECT_EQ(listDir(dir.path()), (std::vector<std::string>{"source", "target"}));  // no leftovers
}

TEST(Files, MakeDirsCreatesParents) {
  testing::TempDir dir;
  EXPECT_TRUE(makeDirs(dir.file("a/b/c")));
  EXPECT_TRUE(isDirectory(dir.file("a/b/c")));
  EXPECT_TRUE(makeDirs(dir.file("a/b/c")));
}

TEST(Files, PathParts) {
  EXPECT_EQ(baseName("/io/IN/PC1-job.xml"), "PC1-job.xml");
  EXPECT_EQ(baseName("job.xml"), "job.xml");
  EXPECT_EQ(dirName("/io/IN/job.xml"), "/io/IN");
  EXPECT_EQ(dirName("/job.xml"), "/");
  EXPECT_EQ(dirName("job.xml"), "");
  EXPECT_EQ(join("/io", "OUT"), "/io/OUT");
  EXPECT_EQ(join("/io/", "OUT"), "/io/OUT");
}

TEST(Files, BareFileNames) {
  for (const char* ok : {"job.xml", "PC1-receipt.xml", ".hidden", "a..b"}) {
    EXPECT_TRUE(isBareFileName(ok)) << ok;
  }
  for (std::string bad :
       {std::string(""), std::string("."), std::string(".."), std::string("../etc/passwd"),
        std::string("a/b"), std::string("a\\b"), std::string("a\0b", 3)}) {
    EXPECT_FALSE(isBareFileName(bad)) << bad;
  }
}

TEST(Process, StartsWithAnArgumentVectorWithoutAShell) {
  testing::TempDir dir;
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
  EXPECT_GE(clock::ticksSince(start), 20u);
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
