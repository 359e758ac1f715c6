// vokcli as a user runs it: without a server, failures give a clear message on standard error
// and the exit status of the convention (1 failed, 2 bad command line), never a hang; the
// messages are in the user's language. Against the fake network server of the client's tests:
// what it makes of the server's notices (a job's question, a job without a result file, the
// end of the work session, a refused shutdown, the events) and of shares that are not mounted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "client/testing/fake_server.h"
#include "lib/settings/config.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/testing.h"

extern char** environ;

namespace {

struct CliRun {
  int status = -1;
  std::string output;  // standard output and standard error together
};

CliRun runVokcli(const std::string& args) {
  CliRun run;
  const std::string command = "timeout 30 " VOK_BIN_DIR "/vokcli " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> chunk{};
  size_t n = 0;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
    run.output.append(chunk.data(), n);
  const int raw = ::pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;  // 124: still waiting after 30 s
  return run;
}

class VokcliTest : public ::testing::Test {
 protected:
  vok::testing::ScopedRegistry registry_;
  vok::testing::TempDir runtime_;
  vok::testing::ScopedEnv runtimeEnv_{"VOK_RUNTIME_DIR", runtime_.path()};
  vok::testing::ScopedEnv english_{"LC_ALL", "C"};
};

TEST_F(VokcliTest, NoServerRunningIsAClearFailure) {
  // A port on loopback where nothing listens: the network form fails the same way.
  for (const std::string args : {"status", "--network 127.0.0.1:1 status", "shutdown",
                                 "execute job.xml", "command '<CANCEL/>'", "outcome 12"}) {
    const CliRun run = runVokcli(args);
    EXPECT_EQ(run.status, 1) << args << "\n" << run.output;
    EXPECT_NE(run.output.find("non \xC3\xA8 attiva"), std::string::npos) << args << "\n"
                                                                         << run.output;
    EXPECT_NE(run.output.find("-5002"), std::string::npos) << args << "\n" << run.output;
  }
}

TEST_F(VokcliTest, BadCommandLinesAreRefusedAtOnce) {
  struct Case {
    std::string args;
    std::string message;
  };
  const Case cases[] = {
      {"", "no command given"},
      {"bogus", "unknown command: bogus"},
      {"--bogus status", "unknown option: --bogus"},
      {"execute", "execute needs the job file"},
      {"events --count x", "events takes only --count N and --raw"},
      {"--network", "--network needs HOST[:PORT]"},
      {"--network host:0 status", "not a port number: 0"},
      {"--wait 0 status", "--wait needs a number of seconds"},
      // Texts the control would refuse never reach a server (nor wait out --wait, which the
      // 30 s bound of the run would show).
      {"directio ''", "directio needs a text that is not empty"},
      {"directio " + std::string(556, 'x'), "directio takes at most 555 characters"},
      {"command ''", "command needs a text that is not empty"},
      {"execute job.xml --continue --abort", "--continue and --abort exclude each other"},
      // No port given and none in the settings.
      {"--network 127.0.0.1 status", "no port for 127.0.0.1"},
      {"outcome", "outcome needs the job number"},
      {"outcome 12x", "not a job number: 12x"},
      {"outcome 0", "not a job number: 0"},
      {"outcome 1 2", "outcome needs the job number"},
  };
  for (const Case& c : cases) {
    const CliRun run = runVokcli(c.args);
    EXPECT_EQ(run.status, 2) << '"' << c.args << "\"\n" << run.output;
    EXPECT_NE(run.output.find("vokcli: " + c.message), std::string::npos) << '"' << c.args << "\"\n"
                                                                          << run.output;
    EXPECT_NE(run.output.find("Try 'vokcli --help'"), std::string::npos) << run.output;
  }
}

TEST_F(VokcliTest, HelpHasExamplesInTheUsersLanguage) {
  const CliRun english = runVokcli("--help");
  EXPECT_EQ(english.status, 0);
  EXPECT_NE(english.output.find("Examples:\n  vokcli status\n"), std::string::npos)
      << english.output;
  EXPECT_NE(english.output.find("Exit status: 0 done, 1 the operation failed, 2 a bad command"),
            std::string::npos);
  {
    // A locale that may not be installed on the machine still gives its language.
    vok::testing::ScopedEnv italian("LC_ALL", "it_IT.UTF-8");
    const CliRun run = runVokcli("--help");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.output.find("Esempi:\n  vokcli status\n"), std::string::npos) << run.output;
    EXPECT_NE(runVokcli("bogus").output.find("vokcli: comando sconosciuto: bogus"),
              std::string::npos);
  }
  {
    // The gettext way: LANGUAGE under a locale that is not C.
    vok::testing::ScopedEnv utf8("LC_ALL", "C.UTF-8");
    vok::testing::ScopedEnv language("LANGUAGE", "it");
    EXPECT_NE(runVokcli("bogus").output.find("vokcli: comando sconosciuto: bogus"),
              std::string::npos);
  }
  {
    // C and POSIX mean English, whatever LANGUAGE says.
    vok::testing::ScopedEnv posix("LC_ALL", "POSIX");
    vok::testing::ScopedEnv language("LANGUAGE", "it");
    EXPECT_NE(runVokcli("bogus").output.find("vokcli: unknown command: bogus"), std::string::npos);
  }
}

TEST_F(VokcliTest, AHostNameThatDoesNotResolveIsToldAsSuch) {
  const CliRun run = runVokcli("--network no-such-host.invalid:2001 status");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("vokcli: the host name no-such-host.invalid does not resolve"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("-5002"), std::string::npos) << run.output;
}

// A vokcli running beside the test, its standard output and error (or its terminal) read as
// they come; killed at the end of the scope when it still runs.
class Child {
 public:
  Child(const std::vector<std::string>& args, bool terminal) {
    const std::string program = VOK_BIN_DIR "/vokcli";
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (terminal) {
      pid_ = ::forkpty(&fd_, nullptr, nullptr, nullptr);
      if (pid_ == 0) {
        ::execve(program.c_str(), argv.data(), environ);
        ::_exit(127);
      }
      return;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    fd_ = pipeFds[0];
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Types on the child's terminal.
  void type(const std::string& text) {
    ASSERT_EQ(::write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }
  // Reads until part has been written (true), or timeoutMs passed.
  bool waitForOutput(const std::string& part, uint32_t timeoutMs = 20000) {
    const uint32_t start = vok::clock::tickCount();
    while (out_.find(part, seen_) == std::string::npos) {
      if (vok::clock::ticksSince(start) >= timeoutMs) return false;
      (void)readSome(100);
    }
    seen_ = out_.find(part, seen_) + part.size();
    return true;
  }
  // Waits for the end (at most timeoutMs): the exit status, -1 when it did not end.
  int wait(uint32_t timeoutMs = 30000) {
    const uint32_t start = vok::clock::tickCount();
    for (;;) {
      (void)readSome(50);
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        while (readSome(50)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      if (vok::clock::ticksSince(start) >= timeoutMs) return -1;
    }
  }
  const std::string& output() const { return out_; }

 private:
  // Reads what is there within timeoutMs; false when nothing came (or the end).
  bool readSome(int timeoutMs) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0 || (p.revents & (POLLIN | POLLHUP)) == 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) return false;
    out_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string out_;
  size_t seen_ = 0;
};

namespace fake = vok::client::testing;

// vokcli against the fake server, its shares VOKIN and VOKOUT mounted in a folder named by
// ShareMount.
class VokcliWithServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vok::fs::makeDirs(in()));
    ASSERT_TRUE(vok::fs::makeDirs(out()));
    ASSERT_TRUE(vok::fs::makeDirs(results_.path()));
    ASSERT_TRUE(vok::config::setShareMount(mount_.path()));
    ASSERT_TRUE(vok::fs::writeFileAtomic(job_, "<ECR><CMD><GETFISSTATUS/></CMD></ECR>"));
  }
  std::vector<std::string> network(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--network", "127.0.0.1:" + std::to_string(server_.port())});
    return args;
  }
  std::string in() const { return mount_.file("VOKIN"); }
  std::string out() const { return mount_.file("VOKOUT"); }

  fake::ClientEnvironment env_;
  vok::testing::ScopedEnv english_{"LC_ALL", "C"};
  fake::FakeNetworkServer server_;
  vok::testing::TempDir mount_;
  vok::testing::TempDir results_;
  std::string job_ = results_.file("job.xml");
};

TEST_F(VokcliWithServer, SharesThatAreNotMountedAreToldAndNothingIsSent) {
  ASSERT_TRUE(vok::config::setShareMount(""));  // /mnt/SRV, which this machine does not have
  Child cli(network({"execute", job_, "--out", results_.path()}), false);
  EXPECT_EQ(cli.wait(), 1) << cli.output();
  EXPECT_NE(cli.output().find("not reachable here: /mnt/SRV/VOKIN"), std::string::npos)
      << cli.output();
  EXPECT_NE(cli.output().find("mount them in /mnt/SRV, or name the folder where they are "
                              "mounted in the setting ShareMount"),
            std::string::npos)
      << cli.output();
  EXPECT_EQ(server_.count("<FILE>"), 0u);
}

TEST_F(VokcliWithServer, TheOperatorIsAskedAgainUntilTheAnswerIsOneOfTheUsualOnes) {
  Child cli(network({"execute", job_, "--out", results_.path()}), true);
  ASSERT_TRUE(server_.waitFor("<FILE>PC1-job.xml", 20000)) << cli.output();
  EXPECT_TRUE(vok::fs::exists(in() + "/PC1-job.xml"));
  server_.notify("<QRYCLIENT>100-1007");
  ASSERT_TRUE(cli.waitForOutput("Continue? [y/n] ")) << cli.output();
  cli.type("maybe\n");
  ASSERT_TRUE(cli.waitForOutput("answer y (yes, s, si) to continue or n (no) to abort"))
      << cli.output();
  ASSERT_TRUE(cli.waitForOutput("Continue? [y/n] ")) << cli.output();
  cli.type("Si\n");
  ASSERT_TRUE(server_.waitFor("<SENDSRV>100-1", 20000)) << cli.output();
  ASSERT_TRUE(vok::fs::writeFileAtomic(out() + "/PC1-job.out", "ECR      : 1000\r\n"));
  server_.notify("<END>100-0");
  EXPECT_EQ(cli.wait(), 0) << cli.output();
  EXPECT_NE(cli.output().find("job 100 ended: done (code 0)"), std::string::npos) << cli.output();
  EXPECT_TRUE(vok::fs::exists(results_.file("job.out")));
}

TEST_F(VokcliWithServer, AJobWithoutAResultFileReportsItsOwnCode) {
  Child cli(network({"execute", job_, "--out", results_.path()}), false);
  ASSERT_TRUE(server_.waitFor("<FILE>", 20000)) << cli.output();
  server_.notify("<END>100-502");
  EXPECT_EQ(cli.wait(), 1) << cli.output();
  EXPECT_NE(cli.output().find("job 100 ended: "), std::string::npos) << cli.output();
  EXPECT_NE(cli.output().find("(code 502)"), std::string::npos) << cli.output();
  EXPECT_NE(cli.output().find("the job wrote no result file"), std::string::npos) << cli.output();
  EXPECT_EQ(cli.output().find("-5010"), std::string::npos) << cli.output();
}

TEST_F(VokcliWithServer, AWaitEndsWhenTheServerEndsTheWorkSession) {
  server_.script().endAsyncCommands = false;
  Child cli(network({"directio", "01"}), false);
  ASSERT_TRUE(server_.waitFor("<DIRECTIO>01", 20000)) << cli.output();
  server_.notify("<SERVEREVENT>KILL-SESSION");
  EXPECT_EQ(cli.wait(20000), 1) << cli.output();
  EXPECT_NE(cli.output().find("the server ended this client's lock and work session "
                              "(KILL-SESSION) before request 100 ended"),
            std::string::npos)
      << cli.output();
}

TEST_F(VokcliWithServer, ARefusedShutdownNamesItsReason) {
  server_.script().shutdownAnswer = 0;
  Child cli(network({"shutdown"}), false);
  EXPECT_EQ(cli.wait(), 1) << cli.output();
  EXPECT_NE(cli.output().find("the server refused to close: jobs are running or waiting to run "
                              "(code -5020)"),
            std::string::npos)
      << cli.output();
  EXPECT_EQ(cli.output().find("Impossibile trovare la descrizione"), std::string::npos);
}

TEST_F(VokcliWithServer, EventsAreShownByNameOrAsTheServerSentThem) {
  for (const bool raw : {false, true}) {
    std::vector<std::string> args{"events", "--count", "3"};
    if (raw) args.push_back("--raw");
    Child cli(network(args), false);
    ASSERT_TRUE(server_.waitFor("<GETTIMEOUT>", 20000)) << cli.output();
    ASSERT_TRUE(cli.waitForOutput("listening to the events")) << cli.output();
    server_.notify("<KEYEVENT>3");
    server_.notify("<DRAWEREVENT>1:0");
    server_.notify("<BARCODEEVENT>8001234567890");
    EXPECT_EQ(cli.wait(), 0) << cli.output();
    const std::string expected =
        raw ? "<KEYEVENT>3\n<DRAWEREVENT>1:0\n<BARCODEEVENT>8001234567890\n"
            : "key switch: position 3\ndrawer: drawer 1, state 0\nbarcode: 8001234567890\n";
    EXPECT_NE(cli.output().find(expected), std::string::npos) << cli.output();
  }
}

}  // namespace
