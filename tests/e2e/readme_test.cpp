// README's "Running it", as a user types it on a fresh machine: every line of its first code
// block is run in order, in a fresh home folder (no VOK_* variable, the registry and the
// runtime folder in their default places), the programs taken from this build. A line that
// ends with '&' runs on in the background and, as a person would, the next line waits until it
// has said something, and then the moment a person takes to read it (the server empties its
// exchange folders just after its start line); all of them must end with 0. The one change to a
// typed command's world:
// right after the installation the server's UDP port (and the client's RemotePortNumber) is
// moved off 2001, which another server on this machine may hold.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "lib/settings/config.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/testing.h"
#include "tests/e2e/e2e_support.h"

namespace vok::e2e {
namespace {

constexpr std::string_view kSection = "## Running it";
constexpr std::string_view kFence = "```";
constexpr std::string_view kBuildBin = "build/default/bin/";
constexpr uint32_t kLineTimeoutMs = 120000;
constexpr uint32_t kFirstWordsMs = 60000;
constexpr uint32_t kReadingMs = 1000;

// The lines of the first code block after the section's heading.
std::vector<std::string> runningItLines() {
  std::string readme;
  if (!fs::readFile(std::string(VOK_SOURCE_DIR) + "/README.md", readme)) return {};
  const size_t section = readme.find(kSection);
  if (section == std::string::npos) return {};
  const size_t open = readme.find(kFence, section);
  if (open == std::string::npos) return {};
  const size_t first = readme.find('\n', open) + 1;
  const size_t close = readme.find(kFence, first);
  std::vector<std::string> lines;
  size_t start = first;
  while (start < close) {
    const size_t end = readme.find('\n', start);
    std::string line = readme.substr(start, end - start);
    if (!line.empty()) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The command without its comment and its final '&'; background tells whether it had one.
std::string command(const std::string& line, bool& background) {
  std::string c = line;
  // A '#' after a blank starts the comment (none of the commands quotes one).
  if (const size_t hash = c.find(" #"); hash != std::string::npos) c.resize(hash);
  while (!c.empty() && c.back() == ' ') c.pop_back();
  background = !c.empty() && c.back() == '&';
  if (background) {
    c.pop_back();
    while (!c.empty() && c.back() == ' ') c.pop_back();
  }
  // The programs of this build stand where the README's build folder has them.
  const std::string bin = std::string(VOK_BIN_DIR) + "/";
  for (size_t at = c.find(kBuildBin); at != std::string::npos;
       at = c.find(kBuildBin, at + bin.size())) {
    c.replace(at, kBuildBin.size(), bin);
  }
  return c;
}

// One command run by bash in the home folder, its output into a file.
struct Background {
  std::string line;
  pid_t pid = -1;
  std::string output;
};

// Bash runs the line in the home folder, as a user's shell would.
pid_t startBash(const std::string& cmd, const std::string& out) {
  return spawnProgram("/bin/bash", {"-c", "cd \"$HOME\" && exec " + cmd}, out);
}

class ReadmeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"VOK_REGISTRY", "VOK_RUNTIME_DIR", "VOK_SIM_DIR", "XDG_CONFIG_HOME",
                             "XDG_DATA_HOME", "LANGUAGE"}) {
      cleared_.emplace_back(name);
    }
    ASSERT_EQ(::mkdir(runtime_.c_str(), 0700), 0);
  }
  void TearDown() override {
    for (Background& r : background_) {
      if (r.pid > 0) {
        ::kill(r.pid, SIGKILL);
        (void)proc::waitProgram(r.pid, 10000);
      }
    }
  }
  std::string registryFile() const { return home_.file(".config/vok/registry.db"); }

  // An environment variable unset for the test's scope.
  struct Unset {
    explicit Unset(const char* n) : name(n) {
      if (const char* v = std::getenv(n)) old = v;
      ::unsetenv(n);
    }
    ~Unset() {
      if (old) ::setenv(name.c_str(), old->c_str(), 1);
    }
    Unset(const Unset&) = delete;
    Unset& operator=(const Unset&) = delete;
    std::string name;
    std::optional<std::string> old;
  };

  vok::testing::TempDir home_;
  vok::testing::ScopedEnv homeEnv_{"HOME", home_.path()};
  std::string runtime_ = home_.file("xdg-runtime");
  vok::testing::ScopedEnv runtimeEnv_{"XDG_RUNTIME_DIR", runtime_};
  vok::testing::ScopedEnv english_{"LC_ALL", "C"};
  std::deque<Unset> cleared_;  // a deque never moves what it holds
  std::vector<Background> background_;
};

TEST_F(ReadmeTest, RunningItWorksAsWritten) {
  const std::vector<std::string> lines = runningItLines();
  ASSERT_GE(lines.size(), 5u) << "README.md has no \"Running it\" block";
  ASSERT_NE(lines.front().find("vokinstall"), std::string::npos) << lines.front();
  int n = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    bool background = false;
    const std::string cmd = command(line, background);
    const std::string out = home_.file("line-" + std::to_string(++n) + ".out");
    const pid_t pid = startBash(cmd, out);
    ASSERT_GT(pid, 0);
    if (background) {
      background_.push_back({line, pid, out});
      // The next line is typed once this one has said something (the server: its start line).
      const uint32_t start = clock::tickCount();
      std::string said;
      while (clock::ticksSince(start) < kFirstWordsMs && (!fs::readFile(out, said) || said.empty()))
        clock::sleepMs(20);
      ASSERT_FALSE(said.empty()) << "no word from: " << line;
      clock::sleepMs(kReadingMs);
      continue;
    }
    const int status = proc::waitProgram(pid, static_cast<int>(kLineTimeoutMs));
    std::string said;
    fs::readFile(out, said);
    ASSERT_EQ(status, 0) << said;
    if (n == 1) {
      // Off the default port, which another server on this machine may hold.
      vok::testing::ScopedEnv registry("VOK_REGISTRY", registryFile());
      const uint16_t port = freeUdpPort();
      ASSERT_TRUE(config::setPortNumber(port));
      ASSERT_TRUE(config::setRemotePortNumberText(std::to_string(port)));
    }
  }
  for (Background& r : background_) {
    SCOPED_TRACE(r.line);
    const int status = proc::waitProgram(r.pid, static_cast<int>(kLineTimeoutMs));
    r.pid = status >= 0 ? -1 : r.pid;
    std::string said;
    fs::readFile(r.output, said);
    EXPECT_EQ(status, 0) << said;
  }
  // What the lines were for.
  EXPECT_TRUE(fs::exists(home_.file("vok-results/Test-gen.out")));
  EXPECT_TRUE(fs::exists(home_.file("vok-results/Test-gen-2.out")));
  EXPECT_TRUE(fs::exists(home_.file("vok-results/Test-gen-3.out")));
  EXPECT_TRUE(fs::exists(registryFile()));
}

}  // namespace
}  // namespace vok::e2e
