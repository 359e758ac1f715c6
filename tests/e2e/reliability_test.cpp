// The server when the system around it fails or is hostile: a full disk under the output
// folder, a process umask that would open its files to everybody, job names and job files
// made to abuse it.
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

// A local client of the test's server, which runs one job at a time to its end.
class JobClientTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    client.setCore(server->coreWindow());
    ASSERT_NE(client.core(), 0u);
  }
  // Starts the job; its id (0 refused).
  int32_t start(const std::string& job) {
    const std::optional<win::LRESULT> id = client.copyData(VOK_STARTEXECUTE, job + '\0');
    return id ? static_cast<int32_t>(*id) : -1;
  }
  // The end code of the job (-1 when no end came).
  int32_t run(const std::string& job) {
    const int32_t id = start(job);
    EXPECT_GT(id, 0) << job;
    const std::optional<Notice> end = client.waitFor(
        [id](const Notice& n) { return n.msg == VOK_END && static_cast<int32_t>(n.wp) == id; },
        60000);
    return end ? static_cast<int32_t>(end->lp) : -1;
  }
  // The server still answers, and says it works.
  bool serving() const {
    const std::optional<win::LRESULT> state =
        client.sendTo(server->checkWindow(), VOK_GETSTATE, 0, 0);
    return state && (*state == 34 || *state == 35);
  }

  LocalClient client;
};

class FullDiskTest : public JobClientTest {};

TEST_F(FullDiskTest, AJobWhoseResultCannotBeWrittenEndsWith503AndTheNextOneWorks) {
  // The output folder on a file system of its own, filled once the server has started (it
  // clears the exchange folders at its start).
  vok::testing::ScopedTmpfs out(inst.ioRoot() + "/OUT", 64 * 1024);
  if (!out.mounted()) GTEST_SKIP() << out.whyNot();
  ASSERT_TRUE(out.fill());

  const std::string job = inst.putJob("full.xml", kReceiptJob);
  EXPECT_EQ(run(job), 503);
  EXPECT_NE(readText(inst.logFile()).find("  >> Output file not written: " + inst.resultFile(job)),
            std::string::npos);
  EXPECT_TRUE(serving());
  EXPECT_FALSE(fs::exists(inst.ioRoot() + "/IN/" + job));

  out.release();
  const std::string next = inst.putJob("after.xml", kReceiptJob);
  EXPECT_EQ(run(next), 0);
  EXPECT_NE(readText(inst.resultFile(next)).find("ECR      : 1000"), std::string::npos);
}

// The process's umask is opened before the installation is made and the server started.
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

  for (const std::string& folder :
       {inst.root(), inst.root() + "/log", inst.ioRoot(), inst.ioRoot() + "/IN",
        inst.ioRoot() + "/OUT", inst.ioRoot() + "/TEMP", inst.simDir()}) {
    EXPECT_EQ(vok::testing::modeOf(folder), 0750) << folder;
  }
  std::vector<std::string> files{inst.resultFile(job), inst.logFile(),
                                 std::string(std::getenv("VOK_REGISTRY"))};
  for (const std::string& name : fs::listDir(inst.simDir()))
    files.push_back(inst.simDir() + "/" + name);
  ASSERT_GT(files.size(), 3u);  // the simulator keeps its state
  for (const std::string& file : files) EXPECT_EQ(vok::testing::modeOf(file), 0640) << file;
}

class HostileInputTest : public JobClientTest {};

TEST_F(HostileInputTest, AJobNameWithAControlCharacterIsRefusedAndForgesNoLogLine) {
  for (const std::string& name : {inst.jobName("x.xml\nSALE;forged"), inst.jobName("x.xml\r")}) {
    EXPECT_EQ(start(name), 0);
  }
  NetClient net(inst.port());
  const std::optional<std::string> started =
      net.ask("<FILE>" + inst.jobName("y.xml\nSALE;forged"), "<START>");
  ASSERT_TRUE(started);
  EXPECT_EQ(*started, "<START>0");
  ASSERT_EQ(server->terminate(), 0);
  const std::string log = readText(inst.logFile());
  EXPECT_NE(log.find("x.xml\\nSALE;forged"), std::string::npos) << log;
  EXPECT_EQ(log.find("\nSALE;"), std::string::npos) << log;
  EXPECT_EQ(log.find("\r\r"), std::string::npos) << log;
}

TEST_F(HostileInputTest, AJobFileOverTheSizeLimitIsRefusedUnparsedWithItsReport) {
  // Unknown commands well past the 4 MB of the missing MaxJobSize.
  std::string big = "<ECR>";
  while (big.size() < 5u * 1024 * 1024) big += "<CMD><NOSUCH/></CMD>";
  big += "</ECR>";
  const std::string job = inst.putJob("big.xml", big);
  EXPECT_EQ(run(job), 504);
  EXPECT_NE(readText(inst.resultFile(job))
                .find("XML[00 , 00]: The job file is larger than 4194304 bytes"),
            std::string::npos);
  EXPECT_TRUE(serving());
  EXPECT_EQ(run(inst.putJob("small.xml", kReceiptJob)), 0);
}

}  // namespace
}  // namespace vok::e2e
