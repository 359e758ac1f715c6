// The command-line tools against a real server, as a user meets them: a job run twice in one
// folder, a busy UDP port told by the server and by vokcli status, and a server that refuses
// to start without an installation, on a registry or runtime folder it cannot use, or with a bad
// command line; a registry that cannot be written is read.

#include <sys/stat.h>
#include <unistd.h>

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
  EXPECT_NE(
      output.find("cannot be used: it does not exist; lay an installation out with vokinstall"),
      std::string::npos)
      << output;
  EXPECT_FALSE(fs::exists(dir.file("registry.db")));
  EXPECT_FALSE(fs::exists(dir.file("run")));  // nor anything of a running server
}

// A registry made and closed by other processes, so its whole content is in its file.
std::string registryOf(const testing::TempDir& dir, const std::string& name,
                       const std::string& regFile) {
  const std::string path = dir.file(name);
  testing::ScopedEnv registry("VOK_REGISTRY", path);
  std::string output;
  EXPECT_EQ(runProgram(binPath("vokreg"), {"import", regFile}, 20000, &output), 0) << output;
  EXPECT_FALSE(fs::exists(path + "-wal"));
  return path;
}

// Registries and runtime folders the server cannot use: each is refused at start-up with what is
// wrong with it and a non-zero exit, and is left as it was (nothing is created or laid into it).
TEST(VokserverBadStores, EachIsRefusedWithWhatIsWrong) {
  testing::TempDir dir;
  testing::ScopedEnv english("LC_ALL", "C");
  testing::ScopedEnv noRuntime("VOK_RUNTIME_DIR", dir.file("run"));
  std::string exported;
  {
    testing::ScopedEnv registry("VOK_REGISTRY", dir.file("made.db"));
    ASSERT_EQ(runProgram(binPath("vokinstall"), {"--root", dir.file("root")}, 60000), 0);
    ASSERT_EQ(runProgram(binPath("vokreg"), {"export"}, 20000, &exported), 0);
  }
  ASSERT_TRUE(fs::writeFileAtomic(dir.file("good.reg"), exported));
  const std::string good = registryOf(dir, "good.db", dir.file("good.reg"));
  ASSERT_TRUE(fs::writeFileAtomic(dir.file("other.reg"),
                                  "Windows Registry Editor Version 5.00\n\n"
                                  "[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"X\"=\"y\"\n"));
  const std::string otherKey = registryOf(dir, "other.db", dir.file("other.reg"));
  std::string bytes;
  ASSERT_TRUE(fs::readFile(good, bytes));
  ASSERT_GT(bytes.size(), 12288u);
  // The header page stands, the tables after it are overwritten.
  ASSERT_TRUE(fs::writeFileAtomic(
      dir.file("corrupt.db"), bytes.substr(0, 8192) + std::string(bytes.size() - 8192, '\xa5')));
  ASSERT_TRUE(fs::writeFileAtomic(dir.file("text.db"), std::string(20000, 'x')));
  ASSERT_TRUE(fs::writeFileAtomic(dir.file("empty.db"), ""));
  ASSERT_TRUE(fs::makeDirs(dir.file("folder.db")));
  ASSERT_EQ(::mkdir(dir.file("open-run").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(dir.file("open-run").c_str(), 0755), 0);
  ASSERT_TRUE(fs::writeFileAtomic(dir.file("file-run"), "x"));
  // Another user's folder (only root can give one away).
  ASSERT_EQ(::mkdir(dir.file("their-run").c_str(), 0700), 0);
  const bool givenAway =
      ::geteuid() == 0 && ::chown(dir.file("their-run").c_str(), 65534, 65534) == 0;

  struct Case {
    std::string registry, runtime;
    int exit;
    std::string message;
  };
  std::vector<Case> cases = {
      {dir.file("missing.db"), dir.file("run"), 1, "cannot be used: it does not exist"},
      {dir.file("empty.db"), dir.file("run"), 1, "cannot be used: it is an empty file"},
      {dir.file("folder.db"), dir.file("run"), 1, "cannot be used: it is a folder, not a file"},
      {dir.file("text.db"), dir.file("run"), 1, "cannot be used: it is damaged or not a registry"},
      {dir.file("corrupt.db"), dir.file("run"), 1,
       "cannot be used: it is damaged or not a registry"},
      {otherKey, dir.file("run"), 1,
       "no installation in the registry " + otherKey +
           " (its key HKLM\\Software\\Moravel "
           "Quadrix\\VOK Manager is missing)"},
      {good, dir.file("open-run"), 3,
       "the runtime folder " + dir.file("open-run") +
           " cannot be used: other users may enter it (its mode must be 0700)"},
      {good, dir.file("file-run"), 3,
       "the runtime folder " + dir.file("file-run") + " cannot be used: it is not a folder"},
  };
  if (givenAway) {
    cases.push_back({good, dir.file("their-run"), 3,
                     "the runtime folder " + dir.file("their-run") +
                         " cannot be used: it belongs to another user"});
  }
  for (const Case& c : cases) {
    testing::ScopedEnv registry("VOK_REGISTRY", c.registry);
    testing::ScopedEnv runtime("VOK_RUNTIME_DIR", c.runtime);
    std::string before, after, output;
    (void)fs::readFile(c.registry, before);
    EXPECT_EQ(runProgram(binPath("vokserver"), {"--headless"}, 20000, &output), c.exit)
        << c.registry << "\n"
        << output;
    // A registry's fault names the registry; a runtime folder's names the folder.
    const std::string said =
        c.exit == 1 && c.registry != otherKey ? "the registry " + c.registry + " " : "";
    EXPECT_NE(output.find("vokserver: " + said + c.message), std::string::npos) << output;
    EXPECT_EQ(output.find("started"), std::string::npos) << output;
    (void)fs::readFile(c.registry, after);
    EXPECT_EQ(after, before) << c.registry;
    EXPECT_FALSE(fs::exists(c.registry + "-wal")) << c.registry;
  }
  EXPECT_FALSE(fs::exists(dir.file("missing.db")));
  EXPECT_FALSE(fs::exists(dir.file("run")));  // nothing of a running server
}

// A registry that cannot be written: on a read-only file system as root, else a read-only file
// in a read-only folder. The server starts on it, reads its settings and serves.
TEST(VokserverReadOnlyRegistry, ReadsWorkAndTheServerServes) {
  testing::ScopedEnv english("LC_ALL", "C");
  Installation inst;
  ASSERT_TRUE(inst.ok());
  testing::TempDir dir;
  std::string exported;
  ASSERT_EQ(runProgram(binPath("vokreg"), {"export"}, 20000, &exported), 0);
  ASSERT_TRUE(fs::writeFileAtomic(dir.file("inst.reg"), exported));
  testing::ScopedTmpfs mount(dir.file("ro"), 4u << 20);
  const std::string folder = mount.mounted() ? mount.path() : dir.file("ro");
  ASSERT_TRUE(fs::makeDirs(folder));
  std::string copy;
  {
    testing::ScopedEnv registry("VOK_REGISTRY", folder + "/registry.db");
    ASSERT_EQ(runProgram(binPath("vokreg"), {"import", dir.file("inst.reg")}, 20000), 0);
    copy = folder + "/registry.db";
  }
  if (mount.mounted()) {
    ASSERT_TRUE(mount.makeReadOnly());
  } else {
    ASSERT_EQ(::chmod(copy.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  }
  if (::access(copy.c_str(), W_OK) == 0) GTEST_SKIP() << "the registry copy stays writable here";
  testing::ScopedEnv registry("VOK_REGISTRY", copy);
  ServerProcess server(inst);
  ASSERT_TRUE(server.start()) << server.errors();
  EXPECT_NE(server.errors().find("vokserver: the registry " + copy + " cannot be written"),
            std::string::npos)
      << server.errors();
  EXPECT_NE(server.errors().find("vokserver: started: registry " + copy + ", Root " + inst.root()),
            std::string::npos)
      << server.errors();
  std::string status, command;
  EXPECT_EQ(runProgram(binPath("vokcli"), {"status"}, 30000, &status), 0) << status;
  EXPECT_NE(status.find("UDP port: " + std::to_string(inst.port())), std::string::npos) << status;
  EXPECT_EQ(runProgram(binPath("vokcli"), {"command", "<GETFISSTATUS/>"}, 60000, &command), 0)
      << command;
  EXPECT_EQ(server.terminate(), 0);
  if (!mount.mounted()) (void)::chmod(folder.c_str(), 0755);
}

}  // namespace
}  // namespace vok::e2e
