// The folder scripts (IOClearFile and IOBatchFile) run as the server runs them: a program with
// an argument vector.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "tools/vokinstall/data_files.h"

namespace vok::install {
namespace {

namespace stdfs = std::filesystem;

// Gives each test a private pair of folders: root_ holds the installed scripts, io_ the exchange
// folders they work on. A test fills io_ with put, starts a script with run, then looks at the
// disk with read and attics.
class FolderScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scripts as installed: into a Root of their own, executable.
    for (const char* name : {"VOKClear.sh", "VOKMove.sh"}) {
      const std::string path = root_ + "/" + name;
      ASSERT_TRUE(fs::makeDirs(root_));
      ASSERT_TRUE(
          fs::writeFileAtomic(path, std::string(*embeddedData(std::string("scripts/") + name))));
      // The scripts are started directly as programs, so without the execute bit no test could run
      // them.
      ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }
    for (const char* folder : {"IN", "OUT", "TEMP"}) ASSERT_TRUE(fs::makeDirs(io_ + "/" + folder));
  }

  // Returns what waitProgram reports, which the tests compare with 0, 1 and 2. The check on pid is
  // an EXPECT because an ASSERT cannot be used in a function that returns a value.
  int run(const char* script, const std::vector<std::string>& args) {
    const pid_t pid = proc::startProgram(root_ + "/" + script, args);
    EXPECT_GT(pid, 0);
    return proc::waitProgram(pid, 30000);
  }
  void put(const std::string& path, const std::string& data) {
    ASSERT_TRUE(fs::makeDirs(std::string(fs::dirName(path))));
    ASSERT_TRUE(fs::writeFileAtomic(path, data));
  }
  static std::string read(const std::string& path) {
    std::string data;
    EXPECT_TRUE(fs::readFile(path, data)) << path;
    return data;
  }
  // The attic folders made so far.
  std::vector<std::string> attics() const {
    // Before the first clear there is no ATTIC folder; that case gives an empty list, so a test
    // can ask for empty() without looking for the folder first.
    return fs::isDirectory(io_ + "/ATTIC") ? fs::listDir(io_ + "/ATTIC")
                                           : std::vector<std::string>{};
  }

  // Declared before root_ and io_ because members are initialised in declaration order and both
  // are built from it.
  testing::TempDir dir_;
  std::string root_ = dir_.file("root");
  std::string io_ = dir_.file("io");
};

TEST_F(FolderScriptsTest, ClearMovesEverythingIntoOneAtticFolder) {
  put(io_ + "/IN/PC1-job.xml", "<ECR/>");
  // A shell's plain * does not match names that begin with a dot, so this file shows that hidden
  // files are moved too.
  put(io_ + "/IN/.hidden", "h");
  put(io_ + "/OUT/PC1-job.out", "risultato non ancora prelevato");
  put(io_ + "/TEMP/VOK1A2B.tmp", "CONFIG;1");
  put(io_ + "/TEMP/sub/deep.txt", "d");
  ASSERT_EQ(run("VOKClear.sh", {io_}), 0);
  for (const char* folder : {"IN", "OUT", "TEMP"}) {
    EXPECT_TRUE(fs::isDirectory(io_ + "/" + folder));
    EXPECT_TRUE(fs::listDir(io_ + "/" + folder).empty()) << folder;
  }
  const std::vector<std::string> made = attics();
  ASSERT_EQ(made.size(), 1u);
  // Eight digits, a dash and six digits: 8 + 1 + 6 = 15.
  EXPECT_EQ(made[0].size(), 15u);  // YYYYMMDD-HHMMSS
  const std::string attic = io_ + "/ATTIC/" + made[0];
  EXPECT_EQ(read(attic + "/IN/PC1-job.xml"), "<ECR/>");
  EXPECT_EQ(read(attic + "/IN/.hidden"), "h");
  EXPECT_EQ(read(attic + "/OUT/PC1-job.out"), "risultato non ancora prelevato");
  EXPECT_EQ(read(attic + "/TEMP/VOK1A2B.tmp"), "CONFIG;1");
  EXPECT_EQ(read(attic + "/TEMP/sub/deep.txt"), "d");
}

TEST_F(FolderScriptsTest, ClearOfEmptyFoldersMakesNoAttic) {
  // The trailing slash is deliberate: the root must be accepted in this form as well.
  ASSERT_EQ(run("VOKClear.sh", {io_ + "/"}), 0);
  EXPECT_TRUE(attics().empty());
}

TEST_F(FolderScriptsTest, TwoClearsNeverShareAnAtticFolder) {
  put(io_ + "/OUT/a.out", "first");
  ASSERT_EQ(run("VOKClear.sh", {io_}), 0);
  // The same name in the same folder as before. The two runs can fall within one second, where a
  // time stamp alone would give one attic name for both and the second file would meet the first.
  put(io_ + "/OUT/a.out", "second");
  ASSERT_EQ(run("VOKClear.sh", {io_}), 0);
  const std::vector<std::string> made = attics();
  ASSERT_EQ(made.size(), 2u);
  std::vector<std::string> contents;
  for (const std::string& a : made) contents.push_back(read(io_ + "/ATTIC/" + a + "/OUT/a.out"));
  // Sorted so that the check does not depend on the order in which the attic folders are listed.
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

TEST_F(FolderScriptsTest, ClearOfOneNamedFile) {
  put(io_ + "/IN/PC1-job.xml", "job");
  // The same name in two folders with different contents: both copies must go, and each must land
  // under its own folder in the attic.
  put(io_ + "/TEMP/PC1-job.xml", "copy");
  put(io_ + "/IN/PC2-other.xml", "other");
  ASSERT_EQ(run("VOKClear.sh", {io_, "PC1-job.xml"}), 0);
  EXPECT_FALSE(fs::exists(io_ + "/IN/PC1-job.xml"));
  EXPECT_FALSE(fs::exists(io_ + "/TEMP/PC1-job.xml"));
  EXPECT_EQ(read(io_ + "/IN/PC2-other.xml"), "other");
  ASSERT_EQ(attics().size(), 1u);
  EXPECT_EQ(read(io_ + "/ATTIC/" + attics()[0] + "/IN/PC1-job.xml"), "job");
  EXPECT_EQ(read(io_ + "/ATTIC/" + attics()[0] + "/TEMP/PC1-job.xml"), "copy");
  // A name that is in none of the folders changes nothing.
  ASSERT_EQ(run("VOKClear.sh", {io_, "absent.xml"}), 0);
  EXPECT_EQ(attics().size(), 1u);
}

TEST_F(FolderScriptsTest, ClearRefusesPathsAndBadRoots) {
  put(io_ + "/IN/a.xml", "a");
  put(dir_.file("outside/secret"), "s");
  // The second argument must be a bare file name, so separators of either kind, dot names and an
  // empty string are refused. The first must be an absolute, existing folder other than "/". No
  // argument at all and a third argument are refused too.
  const std::vector<std::vector<std::string>> refused = {
      {io_, "../outside/secret"},
      {io_, "IN/a.xml"},
      {io_, "a\\b"},
      {io_, "."},
      {io_, ".."},
      {io_, ""},
      {"relative/io"},
      {"/"},
      {dir_.file("missing")},
      {},
      {io_, "a", "b"},
  };
  for (const auto& args : refused) {
    // back() on an empty vector is undefined, hence the separate label for the case without
    // arguments.
    SCOPED_TRACE(args.empty() ? "(none)" : args.back());
    EXPECT_EQ(run("VOKClear.sh", args), 2);
  }
  EXPECT_EQ(read(io_ + "/IN/a.xml"), "a");
  EXPECT_EQ(read(dir_.file("outside/secret")), "s");
  EXPECT_TRUE(attics().empty());
}

TEST_F(FolderScriptsTest, AtticFoldersOlderThanThirtyDaysAreDeleted) {
  const auto now = stdfs::file_time_type::clock::now();
  auto aged = [&](const std::string& name, int days) {
    const std::string path = io_ + "/ATTIC/" + name;
    // The file goes in first: creating OUT inside the folder sets the folder's modification time
    // to the present, which would undo the ageing below.
    put(path + "/OUT/x.out", "x");
    // The limit of 30 days is 720 hours; the cases lie on both sides of it, with 31 days giving
    // 744 hours and 29 days 696.
    stdfs::last_write_time(path, now - std::chrono::hours(24 * days));
  };
  aged("20000101-000000", 31);
  // The name says the year 2000 but the folder must stay, so the age is taken from the
  // modification time and not from the name.
  aged("20000102-000000", 29);
  aged("notes", 90);  // not one of the attic's own folders
  // IN, OUT and TEMP are empty here, so old attic folders must go even when the clear has nothing
  // to move.
  ASSERT_EQ(run("VOKClear.sh", {io_}), 0);
  EXPECT_FALSE(fs::exists(io_ + "/ATTIC/20000101-000000"));
  EXPECT_TRUE(fs::exists(io_ + "/ATTIC/20000102-000000/OUT/x.out"));
  EXPECT_TRUE(fs::exists(io_ + "/ATTIC/notes/OUT/x.out"));
}

TEST_F(FolderScriptsTest, MoveTakesTheFoldersAndRepointsTheShareLinks) {
  put(io_ + "/IN/a.xml", "a");
  put(io_ + "/OUT/a.out", "r");
  put(io_ + "/ATTIC/20260101-000000/OUT/old.out", "o");
  // The links lie in root_, beside the script; the arguments name just the old and the new
  // exchange root.
  ASSERT_EQ(::symlink((io_ + "/IN").c_str(), (root_ + "/VOKIN").c_str()), 0);
  ASSERT_EQ(::symlink((io_ + "/OUT").c_str(), (root_ + "/VOKOUT").c_str()), 0);
  // Neither "new" nor "new/io" exists yet, so the script has to create the parent as well.
  const std::string target = dir_.file("new/io");
  ASSERT_EQ(run("VOKMove.sh", {io_, target}), 0);
  EXPECT_EQ(read(target + "/IN/a.xml"), "a");
  EXPECT_EQ(read(target + "/OUT/a.out"), "r");
  EXPECT_TRUE(fs::isDirectory(target + "/TEMP"));
  EXPECT_EQ(read(target + "/ATTIC/20260101-000000/OUT/old.out"), "o");
  EXPECT_FALSE(fs::exists(io_ + "/IN"));
  EXPECT_EQ(stdfs::read_symlink(root_ + "/VOKIN").string(), target + "/IN");
  EXPECT_EQ(stdfs::read_symlink(root_ + "/VOKOUT").string(), target + "/OUT");
}

TEST_F(FolderScriptsTest, MoveIntoExistingFoldersOverwritesNothing) {
  const std::string target = dir_.file("new");
  put(io_ + "/IN/same.xml", "old");
  put(io_ + "/IN/only-old.xml", "moved");
  put(target + "/IN/same.xml", "new");
  // A name clash gives 1 but does not stop the move: same.xml stays on both sides with its own
  // content, while only-old.xml still goes across.
  EXPECT_EQ(run("VOKMove.sh", {io_, target}), 1);
  EXPECT_EQ(read(target + "/IN/same.xml"), "new");
  EXPECT_EQ(read(io_ + "/IN/same.xml"), "old");
  EXPECT_EQ(read(target + "/IN/only-old.xml"), "moved");
  EXPECT_FALSE(fs::exists(root_ + "/VOKIN"));  // no link was there: none is made
}

TEST_F(FolderScriptsTest, MoveRefusesBadRoots) {
  put(io_ + "/IN/a.xml", "a");
  // In order: a target inside a folder that is to be moved, a relative target, "/" as the source,
  // and then one, none and three arguments where two are needed.
  const std::vector<std::vector<std::string>> refused = {
      {io_, io_ + "/IN/inner"}, {io_, "relative"}, {"/", io_}, {io_}, {}, {io_, io_, io_}};
  for (const auto& args : refused) EXPECT_EQ(run("VOKMove.sh", args), 2);
  // The slash makes the two strings differ, so the script must see past the spelling to find that
  // the roots are the same.
  EXPECT_EQ(run("VOKMove.sh", {io_, io_ + "/"}), 0);  // the same root: nothing to do
  EXPECT_EQ(read(io_ + "/IN/a.xml"), "a");
}

}  // namespace
}  // namespace vok::install
