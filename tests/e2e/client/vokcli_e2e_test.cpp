// vokcli against a real server, in local mode and in network mode over loopback: the result
// file of a job whatever the dots in its name, and a wait for a job's end that notices the
// server has gone.
#include <gtest/gtest.h>

#include "platform/testing.h"
#include "tests/e2e/client/client_e2e_support.h"

namespace vok::client::e2e {
namespace {

using vok::e2e::BackgroundProgram;
using vok::e2e::binPath;

class VokcliE2E : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(inst_.ok());
    useLoopbackServer(inst_);
    config::setEnableTimeOutSession(false);  // the lock of the test stays however long it waits
    server_ = std::make_unique<ServerProcess>(inst_);
    ASSERT_TRUE(server_->start()) << server_->errors();
  }
  // vokcli's arguments in this test's mode: the mode's options, then words.
  std::vector<std::string> args(const std::vector<std::string>& words) const {
    std::vector<std::string> all;
    if (GetParam() == NetworkActivation)
      all = {"--network", "127.0.0.1:" + std::to_string(inst_.port())};
    all.insert(all.end(), words.begin(), words.end());
    return all;
  }
  // A job file beside the installation; its path.
  std::string writeJob(const std::string& name) const {
    const std::string path = inst_.root() + "/" + name;
    EXPECT_TRUE(fs::writeFileAtomic(path, kReceiptJob));
    return path;
  }

  // vokcli speaks English (its message ids) whatever the language of the machine.
  vok::testing::ScopedEnv english_{"LC_ALL", "C"};
  Installation inst_;
  std::unique_ptr<ServerProcess> server_;
};

TEST_P(VokcliE2E, ExecutePrintsTheResultOfAJobWhoseNameHasSeveralDots) {
  const std::string job = writeJob("receipt.v2.xml");
  const std::string dest = inst_.root() + "/results";
  ASSERT_TRUE(fs::makeDirs(dest));
  std::string out;
  EXPECT_EQ(
      vok::e2e::runProgram(binPath("vokcli"), args({"execute", job, "--out", dest}), 60000, &out),
      0)
      << out;
  EXPECT_NE(out.find("ECR      : 1000"), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(dest + "/receipt.out"));
}

TEST_P(VokcliE2E, AWaitForTheEndOfAJobNoticesThatTheServerDied) {
  // This process holds the lock: the job waits for the unlock and does not end by itself.
  VOKMI holder;
  ASSERT_EQ(holder.Initialize(LocalActivation), 0);
  ASSERT_EQ(holder.LockPeriphericals(), 0);
  BackgroundProgram cli(binPath("vokcli"),
                        args({"--wait", "300", "execute", writeJob("waiting.xml"), "--abort"}));
  ASSERT_TRUE(cli.started());
  ASSERT_TRUE(cli.waitForOutput("started", 30000)) << cli.output();
  server_->kill();
  // Far less than the 300 s it was told to wait.
  EXPECT_EQ(cli.wait(30000), 1) << cli.output();
  EXPECT_NE(cli.output().find("(code -5002)"), std::string::npos) << cli.output();
  holder.Release(1);  // the module of this process lets the dead server go
}

INSTANTIATE_TEST_SUITE_P(Modes, VokcliE2E, ::testing::Values(LocalActivation, NetworkActivation),
                         [](const ::testing::TestParamInfo<int32_t>& p) {
                           return p.param == LocalActivation ? "Local" : "Network";
                         });

}  // namespace
}  // namespace vok::client::e2e
