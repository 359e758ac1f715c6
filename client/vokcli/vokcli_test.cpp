// vokcli as a user runs it: failures give a clear message on standard error and a non-zero
// exit status, never a hang.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <string>

#include "platform/testing.h"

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
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

class VokcliTest : public ::testing::Test {
 protected:
  vok::testing::ScopedRegistry registry_;
  vok::testing::TempDir runtime_;
  vok::testing::ScopedEnv runtimeEnv_{"VOK_RUNTIME_DIR", runtime_.path()};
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

TEST_F(VokcliTest, BadCommandLinesShowTheUsage) {
  for (const std::string args : {"", "bogus", "execute", "events --count x", "--network", "outcome",
                                 "outcome 12x", "outcome 0", "outcome 1 2"}) {
    const CliRun run = runVokcli(args);
    EXPECT_EQ(run.status, 2) << '"' << args << "\"\n" << run.output;
    EXPECT_NE(run.output.find("uso: vokcli"), std::string::npos) << '"' << args << "\"\n"
                                                                 << run.output;
  }
}

}  // namespace
