// The server's start and stop as an installation sees them: the exchange folders moved when a
// new root waits, ServerName rewritten, the log block of a run, the close of an idle server, the
// register properties file as a start finds and leaves it.
#include <gtest/gtest.h>

#include <string>

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/profile.h"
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

// What the server answers to GETINFO;n (the register properties' item n), asked by a local
// client that holds the lock.
std::string registerItem(const ServerProcess& server, int n) {
  LocalClient client;
  client.setCore(server.coreWindow());
  if (client.send(core::VOK_REGCLIENT, client.window(), 2).value_or(0) != 1) return "(no client)";
  const win::LRESULT lockId = client.copyData(core::VOK_LOCK, "").value_or(0);
  if (lockId <= 0) return "(no lock)";
  std::string answer = "(no answer)";
  if (client.copyData(core::VOK_SENDCOMMAND, "WAIT;GETINFO;" + std::to_string(n)) == 0) {
    if (const std::optional<Notice> info = client.waitForCopyData(core::VOK_EXTRAINFO, 10000))
      answer = info->text;
  }
  std::string unlock = std::to_string(lockId);
  unlock.resize(32, '\0');
  (void)client.copyData(core::VOK_UNLOCK, unlock);
  return answer;
}

int32_t serverState(const ServerProcess& server) {
  LocalClient client;
  return static_cast<int32_t>(
      client.sendTo(server.checkWindow(), core::VOK_GETSTATE, 0, 0).value_or(0));
}

// A properties file written before the start, whose Number the register does not have.
class StalePropertiesTest : public ServerTest {
 protected:
  void configure() override {
    ini = config::ini();
    ASSERT_FALSE(ini.empty());
    ASSERT_TRUE(fs::writeFileAtomic(ini, std::string("[ECR]\r\nSetting=") + setting() +
                                             "\r\nNumber=STALE000\r\nType=DAL FILE\r\n"));
  }
  virtual const char* setting() const { return "SI"; }
  std::string fileValue(std::string_view key) const {
    return profile::getString(ini, "ECR", key, "(missing)");
  }
  std::string ini;
};

TEST_F(StalePropertiesTest, AStartWithEveryComponentWorkingAsksTheRegisterAgain) {
  ASSERT_EQ(serverState(*server), 34);
  const std::string serial = fileValue("Number");
  EXPECT_NE(serial, "STALE000");
  EXPECT_FALSE(serial.empty());
  EXPECT_EQ(fileValue("Setting"), "SI");
  EXPECT_EQ(registerItem(*server, 1), serial);
}

// A component fails at the start (the drawer's opening): the file is only read.
class FailedComponentPropertiesTest : public StalePropertiesTest {
 protected:
  void configure() override {
    StalePropertiesTest::configure();
    ASSERT_EQ(inst.simctl({"fault", "devopen", "1"}), 0);
  }
  const char* setting() const override { return "NO"; }
};

TEST_F(FailedComponentPropertiesTest, AStartWithAFailedComponentWritesNothing) {
  ASSERT_EQ(serverState(*server), 35);
  EXPECT_EQ(fileValue("Setting"), "NO");
  EXPECT_EQ(fileValue("Number"), "STALE000");
  EXPECT_EQ(registerItem(*server, 1), "STALE000");
  EXPECT_EQ(registerItem(*server, 2), "DAL FILE");
}

}  // namespace
}  // namespace vok::e2e
