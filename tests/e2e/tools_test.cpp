// The command-line tools against a real server, as a user meets them: a job run twice in one
// folder, a busy UDP port told by the server and by vokcli status, and a server that refuses
// to start without an installation or with a bad command line.

#include "platform/files.h"
#include "platform/registry.h"
#include "tests/e2e/e2e_test_support.h"

namespace vok::e2e {
namespace {

// The English messages are the ones checked.
class ToolsTest : public ServerTest {
 protected:
  int vokcli(const std::vector<std::string>& args, std::string* output, int timeoutMs = 60000) {
    return runProgram(binPath("vokcli"), args, timeoutMs, output);
  }
  testing::ScopedEnv english_{"LC_ALL", "C"};
};

TEST_F(ToolsTest, AJobRunTwiceInOneFolderKeepsBothResults) {
  testing::TempDir out;
  const std::string job = out.file("receipt.xml");
  ASSERT_TRUE(fs::writeFileAtomic(job, kReceiptJob));
  std::string first, second, third;
  ASSERT_EQ(vokcli({"execute", job, "--out", out.path()}, &first), 0) << first;
  EXPECT_NE(first.find("result file: " + out.file("receipt.out")), std::string::npos) << first;
  // The second receipt is real: it runs, it is printed, and its result takes a free name.
  ASSERT_EQ(vokcli({"execute", job, "--out", out.path()}, &second), 0) << second;
  EXPECT_NE(second.find("ended: done (code 0)"), std::string::npos) << second;
  EXPECT_NE(second.find("result file: " + out.file("receipt-2.out")), std::string::npos) << second;
  EXPECT_NE(second.find("ECR "), std::string::npos) << second;  // the result file, printed
  EXPECT_TRUE(fs::listDir(inst.ioRoot() + "/OUT").empty());     // nothing left behind
  // --force takes the plain name again.
  ASSERT_EQ(vokcli({"execute", job, "--out", out.path(), "--force"}, &third), 0) << third;
  EXPECT_NE(third.find("result file: " + out.file("receipt.out")), std::string::npos) << third;
  EXPECT_EQ(fs::listDir(out.path()),
            (std::vector<std::string>{"receipt-2.out", "receipt.out", "receipt.xml"}));
}

TEST_F(ToolsTest, StatusNamesTheLogAndThePort) {
  std::string status;
  ASSERT_EQ(vokcli({"status"}, &status), 0) << status;
  EXPECT_NE(status.find("log file: " + inst.logFile()), std::string::npos) << status;
  EXPECT_NE(
      status.find("UDP port: " + std::to_string(inst.port()) + ", the network listener is up"),
      std::string::npos)
      << status;
  // The server said where everything is when it started.
  const std::string errors = server->errors();
  EXPECT_NE(errors.find("vokserver: started: registry " + reg::storePath() + ", Root " +
                        inst.root() + ", log " + inst.logFile()),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("UDP port " + std::to_string(inst.port())), std::string::npos) << errors;
}

// Another program holds the server's UDP port before it starts.
class BusyPortTest : public ToolsTest {
 protected:
  void configure() override {
    holder_ = std::make_unique<UdpPortHolder>(inst.port());
    ASSERT_TRUE(holder_->held());
  }
  void TearDown() override {
    ToolsTest::TearDown();
    holder_.reset();
  }
  std::unique_ptr<UdpPortHolder> holder_;
};

TEST_F(BusyPortTest, TheServerAndStatusTellItAndLocalClientsAreServed) {
  const std::string port = std::to_string(inst.port());
  EXPECT_NE(
      server->errors().find("vokserver: the UDP port " + port + " is in use by another program"),
      std::string::npos)
      << server->errors();
  std::string status;
  ASSERT_EQ(vokcli({"status"}, &status), 0) << status;
  EXPECT_NE(status.find("UDP port: " + port + ", the network listener is NOT up"),
            std::string::npos)
      << status;
  std::string command;
  EXPECT_EQ(vokcli({"command", "<GETFISSTATUS/>"}, &command), 0) << command;
}

TEST(VokserverCommandLine, HelpAndBadOptionsStartNothingAndNoInstallationIsRefused) {
  testing::TempDir dir;
  testing::ScopedEnv registry("VOK_REGISTRY", dir.file("registry.db"));
  testing::ScopedEnv runtime("VOK_RUNTIME_DIR", dir.file("run"));
  testing::ScopedEnv english("LC_ALL", "C");
  std::string output;
  EXPECT_EQ(runProgram(binPath("vokserver"), {"--help"}, 10000, &output), 0);
  EXPECT_NE(output.find("Usage: vokserver [--headless] [BOOT]"), std::string::npos) << output;
  EXPECT_NE(output.find("Examples:"), std::string::npos) << output;
  EXPECT_EQ(runProgram(binPath("vokserver"), {"--headless", "--bogus"}, 10000, &output), 2);
  EXPECT_NE(output.find("vokserver: unknown option: --bogus"), std::string::npos) << output;
  EXPECT_EQ(runProgram(binPath("vokserver"), {"--version"}, 10000, &output), 0);
  EXPECT_NE(output.find("vokserver (VOK Manager) " VOK_PROJECT_VERSION ", build " +
                        std::to_string(VOK_PRIVATE_BUILD) + "\n"),
            std::string::npos)
      << output;
  // No installation: refused at once, naming vokinstall, and no registry file is made.
  EXPECT_EQ(runProgram(binPath("vokserver"), {"--headless"}, 10000, &output), 1);
  EXPECT_NE(output.find("lay one out with vokinstall first"), std::string::npos) << output;
  EXPECT_FALSE(fs::exists(dir.file("registry.db")));
  EXPECT_FALSE(fs::exists(dir.file("run")));  // nor anything of a running server
}

}  // namespace
}  // namespace vok::e2e
