// ./vok demo's script as a user runs it: it must work whatever holds the default UDP port 2001,
// because its private server listens on a free port of its own.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "platform/testing.h"
#include "tests/e2e/e2e_support.h"

namespace vok::e2e {
namespace {

constexpr uint16_t kDefaultPort = 2001;
constexpr int kDemoTimeoutMs = 240000;

TEST(Demo, RunsBesideWhateverHoldsTheDefaultPort) {
  // The default port taken (by this test, or by whatever already holds it).
  const int holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(holder, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  a.sin_port = htons(kDefaultPort);
  (void)::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a);

  testing::TempDir tmp;
  testing::ScopedEnv tmpdir("TMPDIR", tmp.path());
  testing::ScopedEnv bin("VOK_BIN", VOK_BIN_DIR);
  testing::ScopedEnv english("LC_ALL", "C");
  std::string output;
  const int status =
      runProgram(std::string(VOK_SOURCE_DIR) + "/scripts/demo", {}, kDemoTimeoutMs, &output);
  ::close(holder);
  EXPECT_EQ(status, 0) << output;
  const size_t at = output.find("== the private server's UDP port: ");
  ASSERT_NE(at, std::string::npos) << output;
  const std::string port = output.substr(at + 34, output.find('\n', at) - at - 34);
  EXPECT_NE(port, std::to_string(kDefaultPort)) << output;
  EXPECT_NE(output.find("UDP port: " + port + ", the network listener is up"), std::string::npos)
      << output;
  EXPECT_NE(output.find("key switch: position"), std::string::npos) << output;
  // The demo leaves nothing behind in its temporary folder.
  EXPECT_TRUE(fs::listDir(tmp.path()).empty());
}

}  // namespace
}  // namespace vok::e2e
