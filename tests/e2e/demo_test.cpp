// ./vok demo's script as a user runs it: it must work whatever holds the default UDP port 2001,
// because its private server listens on a free port of its own.
#include <gtest/gtest.h>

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
  UdpPortHolder holder(kDefaultPort);
  testing::TempDir tmp;
  testing::ScopedEnv tmpdir("TMPDIR", tmp.path());
  testing::ScopedEnv bin("VOK_BIN", VOK_BIN_DIR);
  testing::ScopedEnv english("LC_ALL", "C");
  std::string output;
  const int status =
      runProgram(std::string(VOK_SOURCE_DIR) + "/scripts/demo", {}, kDemoTimeoutMs, &output);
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
