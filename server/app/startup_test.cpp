/*
 * Checks the start-up decisions that need no running server: command line, installation, start
 * report, host platform check, single instance and build number. Environment variables and a
 * scoped registry point the code at temporary places, so the tests do not depend on the machine's
 * own installation. The host platform tests replace the sleep function, which lets them count the
 * waiting time and change the registry in the middle of a wait.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/settings/config.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "server/app/command_line.h"
#include "server/app/host_platform.h"
#include "server/app/single_instance.h"
#include "server/app/version_info.h"

namespace vok::startup {
namespace {

TEST(CommandLine, BootIsExactlyTheOnlyArgumentAndHeadlessWithoutDisplay) {
  struct Case {
    std::vector<std::string> args;
    bool display;
    bool headless;
    bool boot;
  };
  // BOOT counts only in capitals and as the sole word besides options: a second word cancels it,
  // while --headless does not. A missing display makes the run headless without the option.
  const Case cases[] = {
      {{}, true, false, false},
      {{"BOOT"}, true, false, true},
      {{"boot"}, true, false, false},
      {{"BOOT", "x"}, true, false, false},
      {{"--headless", "BOOT"}, true, true, true},
      {{"--headless"}, true, true, false},
      {{}, false, true, false},
  };
  for (const Case& c : cases) {
    const CommandLine l = parseCommandLine(c.args, c.display);
    EXPECT_EQ(l.headless, c.headless);
    EXPECT_EQ(l.boot, c.boot);
  }
}

TEST(CommandLine, HelpVersionAndUnknownOptions) {
  struct Case {
    std::vector<std::string> args;
    bool help;
    bool version;
    std::string badOption;
    // An empty optional means the command line gives no reason to exit and the start goes on.
    std::optional<int> exit;  // what answerCommandLine gives
  };
  // The first unknown option is the one kept, and it outranks help: --help -x --y reports -x and
  // exits as a bad command line. A lone dash is not an option.
  const Case cases[] = {
      {{"--help"}, true, false, "", kExitDone},
      {{"-h", "--headless"}, true, false, "", kExitDone},
      {{"--version"}, false, true, "", kExitDone},
      {{"--bogus"}, false, false, "--bogus", kExitBadCommandLine},
      {{"--help", "-x", "--y"}, true, false, "-x", kExitBadCommandLine},
      {{"--headless", "BOOT"}, false, false, "", std::nullopt},
      {{"boot"}, false, false, "", std::nullopt},  // a word, not an option: no boot flag
      {{"-"}, false, false, "", std::nullopt},
  };
  for (const Case& c : cases) {
    const CommandLine l = parseCommandLine(c.args, true);
    // The first argument labels a failure, so each case in this table needs at least one.
    EXPECT_EQ(l.help, c.help) << c.args[0];
    EXPECT_EQ(l.version, c.version) << c.args[0];
    EXPECT_EQ(l.badOption, c.badOption) << c.args[0];
    EXPECT_EQ(answerCommandLine(l), c.exit) << c.args[0];
  }
}

TEST(Installation, AMissingOneIsRefusedAndNoRegistryIsCreated) {
  testing::TempDir dir;
  testing::ScopedEnv env("VOK_REGISTRY", dir.file("registry.db"));
  // Asked before any key is created, so that the next line can prove that the question itself
  // leaves no registry file behind.
  EXPECT_FALSE(installationPresent());
  EXPECT_FALSE(fs::exists(dir.file("registry.db")));
  ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, "Software\\Other"));
  EXPECT_FALSE(installationPresent());  // a registry without the main key
  ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, config::key::kMain));
  EXPECT_TRUE(installationPresent());
}

TEST(StartReport, NamesWhereEverythingIsAndABusyPort) {
  StartFacts f;
  f.registry = "/r/registry.db";
  f.root = "/root";
  f.logFile = "/root/log/VOKServer.log";
  f.runtimeDir = "/run/vok";
  f.network = true;
  f.port = 2001;
  // The held ports have three states: a set with the port means the server has it, a set without
  // it means it does not, and nullopt means that this could not be seen.
  f.heldPorts = std::set<uint16_t>{2001};
  EXPECT_EQ(startReport(f),
            "vokserver: started: registry /r/registry.db, Root /root, log "
            "/root/log/VOKServer.log, runtime folder /run/vok, UDP port 2001\n");
  f.heldPorts = std::set<uint16_t>{};
  // The line break in the searched text proves that the warning stands on a line of its own after
  // the report.
  EXPECT_NE(startReport(f).find("\nvokserver: the UDP port 2001 is in use by another program"),
            std::string::npos);
  f.heldPorts = std::nullopt;  // not seen: nothing claimed
  EXPECT_EQ(startReport(f).find("in use"), std::string::npos);
  f.network = false;
  f.logFile.clear();
  // The port is missing from the set again, but with the network off no warning may follow; the
  // exact comparison checks that.
  f.heldPorts = std::set<uint16_t>{};
  EXPECT_EQ(startReport(f),
            "vokserver: started: registry /r/registry.db, Root /root, log none, runtime folder "
            "/run/vok, network off\n");
}

// Prepares the two registry keys the platform check reads and a sleep that only adds up its time.
// On the third sleep the hook writes finalState as the check's result, playing the part of a
// platform that finishes while the server waits.
class HostPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, config::key::kZefira));
    ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, config::key::kProductOptions));
    timing.sleep = [this](uint32_t ms) {
      slept += ms;
      // The platform's check moves on while we wait.
      if (++polls == 3)
        reg::writeText(config::key::kZefira, config::name::kAccessCheckStat, finalState);
    };
  }
  void set(std::string_view name, std::string_view v) {
    ASSERT_TRUE(reg::writeText(config::key::kZefira, name, v));
  }

  testing::ScopedRegistry registry;
  AccessCheckTiming timing;
  uint64_t slept = 0;
  int polls = 0;
  std::string finalState = "SUCCESS";
};

TEST_F(HostPlatformTest, OnlyTheEmbeddedPlatformWaitsForItsCheck) {
  // No platform type is set here, so the answer must come without a single sleep.
  EXPECT_TRUE(hostPlatformAllows(false, timing));  // not an embedded edition
  EXPECT_EQ(slept, 0u);
  EXPECT_EQ(hostAccessCheck(false, timing), 1);  // ZefiraType missing: nothing waits
  EXPECT_EQ(slept, 0u);
}

TEST_F(HostPlatformTest, AccessCheckWaitsWhilePendingAndAnswersByUserGroup) {
  set(config::name::kZefiraType, "zefira");
  set(config::name::kAccessCheckStat, "PENDING");
  EXPECT_EQ(hostAccessCheck(false, timing), 1);
  // Three sleeps lead to the hook's write of SUCCESS: one of 20000 ms and two of 1500 ms, 23000 ms
  // in all.
  EXPECT_EQ(slept, 20000u + 2 * 1500u);

  set(config::name::kUserGroup, "ADMINISTRATOR");
  // The status is still SUCCESS from the hook, so only the user group and the boot flag change
  // these answers.
  EXPECT_EQ(hostAccessCheck(false, timing), 1);
  EXPECT_EQ(hostAccessCheck(true, timing), 0);  // an administrator at boot
  set(config::name::kUserGroup, "FREEUSERS");
  EXPECT_EQ(hostAccessCheck(false, timing), 0);

  set(config::name::kUserGroup, "");
  set(config::name::kAccessCheckStat, "FAILED");
  // The group is emptied again, so this refusal comes from the failed check and not from the
  // group.
  EXPECT_EQ(hostAccessCheck(false, timing), 0);
}

TEST_F(HostPlatformTest, AccessCheckThatNeverEndsIsBounded) {
  set(config::name::kZefiraType, "ZEFIRA");
  set(config::name::kAccessCheckStat, "STARTED");
  // The hook now writes a state that still counts as pending, so only the poll limit can end the
  // wait.
  finalState = "STARTED";
  timing.maxPolls = 5;
  EXPECT_EQ(hostAccessCheck(false, timing), 0);
  // The limit of 5 leaves out the first long sleep, hence six calls.
  EXPECT_EQ(polls, 6);
}

TEST(SingleInstance, SecondClaimIsRefusedUntilTheFirstGoes) {
  testing::TempDir runtime;
  // A private runtime folder keeps a server running on the same machine from holding this mutex.
  testing::ScopedEnv env("VOK_RUNTIME_DIR", runtime.path());
  {
    SingleInstance first;
    EXPECT_TRUE(first.owned());
    SingleInstance second;
    EXPECT_FALSE(second.owned());
  }
  // Both earlier objects are gone at the end of the block, so this claim shows that destruction
  // frees the mutex without the process ending.
  SingleInstance again;
  EXPECT_TRUE(again.owned());
}

TEST(Version, BuildNumberIsThePrivateBuildReadAsAtoi) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the whole length; as a plain C string the block would end at its first
  // zero byte and lose PrivateBuild.
  EXPECT_EQ(buildNumberOf(version::parseBlock("FileVersion=1.82.01\0PrivateBuild=18201\0\0"sv)),
            18201);
  // Reading stops at the first character that is not a digit, so 17b gives 17; a missing entry or
  // block gives 0.
  EXPECT_EQ(buildNumberOf(version::parseBlock("PrivateBuild=17b\0\0"sv)), 17);
  EXPECT_EQ(buildNumberOf(version::parseBlock("FileVersion=1\0\0"sv)), 0);
  EXPECT_EQ(buildNumberOf(std::nullopt), 0);
}

}  // namespace
}  // namespace vok::startup
