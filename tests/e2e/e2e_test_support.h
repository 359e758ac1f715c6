// The fixture of the end-to-end tests: a private installation and a running server.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/wire/messages.h"
#include "tests/e2e/e2e_support.h"

namespace vok::e2e {

// The receipt job of the tests: one sale paid in cash.
inline constexpr const char* kReceiptJob =
    "<ECR>\n"
    "  <CMD><FISCALOPEN/></CMD>\n"
    "  <CMD><SALE><DESCRIPTION>ARTICOLO DI "
    "PROVA</DESCRIPTION><AMOUNT>150</AMOUNT><DEPARTMENT>1</DEPARTMENT></SALE></CMD>\n"
    "  <CMD><SUBTOTAL/></CMD>\n"
    "  <CMD><PAYMENT><AMOUNT></AMOUNT><DESCRIPTION>Contati</DESCRIPTION></PAYMENT></CMD>\n"
    "  <CMD><FISCALCLOSE/></CMD>\n"
    "</ECR>\n";

class ServerTest : public ::testing::Test {
 protected:
  // Settings a test wants before the server starts.
  virtual void configure() {}

  void SetUp() override {
    ASSERT_TRUE(inst.ok());
    configure();
    server = std::make_unique<ServerProcess>(inst);
    ASSERT_TRUE(server->start()) << server->errors();
  }
  void TearDown() override {
    if (server && server->running()) server->kill();
  }
  // A request of a network client and its reply ("" and a failure when none came).
  static std::string ask(NetClient& client, const std::string& request,
                         const std::string& replyPrefix) {
    const std::optional<std::string> r = client.ask(request, replyPrefix);
    EXPECT_TRUE(r) << request;
    return r.value_or("");
  }

  Installation inst;
  std::unique_ptr<ServerProcess> server;
};

// A running server with a local and a network client, both registered (so both hear the
// events and the server's end).
class TwoClientsTest : public ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    if (HasFatalFailure()) return;
    local.setCore(server->coreWindow());
    net = std::make_unique<NetClient>(inst.port());
    ASSERT_EQ(local.send(core::VOK_REGCLIENT, local.window(), 2).value_or(0), 1);
    ASSERT_EQ(net->ask("<REGCLIENT>", "<REGSTS>").value_or(""), "<REGSTS>1");
  }
  LocalClient local;
  std::unique_ptr<NetClient> net;
};

}  // namespace vok::e2e
