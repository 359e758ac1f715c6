// The server when the system around it fails or is hostile: a process umask
// that would open its files to everybody.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/wire/messages.h"
#include "platform/files.h"
#include "platform/testing.h"
#include "tests/e2e/e2e_test_support.h"

namespace vok::e2e {
namespace {

using namespace vok::core;

// The process's umask is opened before the installation is made and the server
// started.
class OpenUmaskTest : public ::testing::Test {
protected:
  vok::testing::ScopedUmask mask_{0};
  Installation inst;
};

TEST_F(OpenUmaskTest, TheServersFoldersAndFilesAreClosedToOtherUsers) {
  ASSERT_TRUE(inst.ok());
  ServerProcess server(inst);
  ASSERT_TRUE(server.start()) << server.errors();
  LocalClient client;
  client.setCore(server.coreWindow());
  const std::string job = inst.putJob("modes.xml", kReceiptJob);
  ASSERT_GT(client.copyData(VOK_STARTEXECUTE, job + '\0').value_or(0), 0);
  ASSERT_TRUE(client.waitForMessage(VOK_END, 60000));
  ASSERT_EQ(server.terminate(), 0);

  for (const std::string &folder :
       {inst.root(), inst.root() + "/log", inst.ioRoot(), inst.ioRoot() + "/IN",
        inst.ioRoot() + "/OUT", inst.ioRoot() + "/TEMP", inst.simDir()}) {
    EXPECT_EQ(vok::testing::modeOf(folder), 0750) << folder;
  }
  std::vector<std::string> files{inst.resultFile(job), inst.logFile(),
                                 std::string(std::getenv("VOK_REGISTRY"))};
  for (const std::string &name : fs::listDir(inst.simDir()))
    files.push_back(inst.simDir() + "/" + name);
  ASSERT_GT(files.size(), 3u); // the simulator keeps its state
  for (const std::string &file : files)
    EXPECT_EQ(vok::testing::modeOf(file), 0640) << file;
}

} // namespace
} // namespace vok::e2e
