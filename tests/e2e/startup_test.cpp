// The server's start and stop as an installation sees them: the exchange folders moved when a
// new root waits, ServerName rewritten, the log block of a run, the close of an idle server.
#include <gtest/gtest.h>

#include <string>

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "tests/e2e/e2e_test_support.h"

namespace vok::e2e {
namespace {

class MovedRootTest : public ServerTest {
 protected:
  void configure() override {
    newRoot = inst.root() + "/moved-io";
    ASSERT_TRUE(fs::makeDirs(newRoot));
    config::setIoRootNew(newRoot);
    config::setIoRootChange(true);
    config::setServerName("someone-else");
  }
  std::string newRoot;
};

TEST_F(MovedRootTest, ExchangeFoldersMoveAndServerNameIsRewritten) {
  EXPECT_EQ(config::ioRoot(), newRoot);
  EXPECT_FALSE(config::ioRootChange());
  EXPECT_EQ(config::ioRootNew(), "");
  EXPECT_TRUE(waitForFile(newRoot + "/IN", true, 10000));
  EXPECT_EQ(config::serverName(), proc::hostName());
  const std::string log = readText(inst.logFile());
  for (const char* line : {"Start load component application", "Load socket server success",
                           "Open socket listener success", " >> Change share folder",
                           "Load library VOKCmd success", "Load libray VOKXml sussess"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  // The server works on the new root.
  LocalClient client;
  client.setCore(server->coreWindow());
  client.send(core::VOK_GETFOLDERIN, client.window(), 0);
  const std::optional<Notice> in = client.waitForCopyData(core::VOK_GETFOLDERIN);
  ASSERT_TRUE(in);
  EXPECT_EQ(in->text, newRoot + "/IN");
  EXPECT_EQ(server->terminate(), 0);
  EXPECT_NE(readText(inst.logFile()).find("//END-BLOCK"), std::string::npos);
}

class LowerCaseChangeTest : public ServerTest {
 protected:
  void configure() override {
    config::setIoRootNew(inst.root() + "/elsewhere");
    // The flag is compared case-sensitively.
    reg::writeText(config::key::kIoFolder, config::name::kIoRootChange, "yes");
  }
};

TEST_F(LowerCaseChangeTest, IoRootChangeInSmallLettersMovesNothing) {
  EXPECT_EQ(config::ioRoot(), inst.ioRoot());
  EXPECT_EQ(readText(inst.logFile()).find(" >> Change share folder"), std::string::npos);
}

}  // namespace
}  // namespace vok::e2e
