// Job outcomes and allowed clients against the real server: the outcome of a job over both
// forms, kept across a server that was killed in the middle of a job and started again; and
// datagrams from a sender outside AllowedClients, which get nothing and change nothing, and
// whose count every form answers (datagram, local message, the client control, vokcli).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "client/vokmi.h"
#include "lib/settings/config.h"
#include "lib/wire/job_outcome.h"
#include "lib/wire/messages.h"
#include "platform/automation.h"
#include "platform/files.h"
#include "tests/e2e/e2e_test_support.h"

namespace vok::e2e {
namespace {

constexpr in_addr_t kOtherPc = 0x0200007F;  // 127.0.0.2 in network order
constexpr uint32_t kSilenceMs = 1500;       // how long a sender waits for nothing

std::string outcomeReply(int32_t id, int32_t state, int32_t code) {
  return "<JOBOUTCOME>" + std::to_string(id) + "-" + std::to_string(state) + "-" +
         std::to_string(code);
}

class OutcomeTest : public ServerTest {
 protected:
  std::string ask(NetClient& net, const std::string& request, const std::string& replyPrefix) {
    const std::optional<std::string> r = net.ask(request, replyPrefix);
    EXPECT_TRUE(r) << request;
    return r.value_or("");
  }
  std::string outcome(NetClient& net, int32_t id) {
    return ask(net, "<JOBOUTCOME>" + std::to_string(id), "<JOBOUTCOME>");
  }
};

TEST_F(OutcomeTest, AJobKilledWithTheServerIsInterruptedAfterTheRestart) {
  NetClient net(inst.port());
  const int32_t done =
      numberOf(ask(net, "<FILE>" + inst.putJob("kept.xml", kReceiptJob), "<START>"));
  ASSERT_GT(done, 0);
  EXPECT_EQ(pairOf(net.waitFor("<END>").value_or("")), std::make_pair(done, 0));
  EXPECT_EQ(outcome(net, done), outcomeReply(done, protocol::kOutcomeEnded, 0));
  LocalClient local;
  local.setCore(server->coreWindow());
  EXPECT_EQ(protocol::unpackJobOutcome(local.send(core::VOK_JOBOUTCOME, done, 0).value_or(-1)),
            (protocol::JobOutcome{protocol::kOutcomeEnded, 0}));

  // A job that waits for its client's answer is in the middle when the server dies.
  ASSERT_EQ(inst.simctl({"fault", "paper"}), 0);
  const int32_t cut = numberOf(ask(net, "<FILE>" + inst.putJob("cut.xml", kReceiptJob), "<START>"));
  ASSERT_GT(cut, 0);
  EXPECT_EQ(pairOf(net.waitFor("<QRYCLIENT>").value_or("")), std::make_pair(cut, 1011));
  EXPECT_EQ(outcome(net, cut), outcomeReply(cut, protocol::kOutcomeWaitingClient, 0));
  server->kill();
  ASSERT_EQ(inst.simctl({"clear"}), 0);
  ASSERT_TRUE(server->start()) << server->errors();

  NetClient after(inst.port());
  EXPECT_EQ(outcome(after, cut),
            outcomeReply(cut, protocol::kOutcomeInterrupted, protocol::kInterruptedCode));
  EXPECT_EQ(outcome(after, done), outcomeReply(done, protocol::kOutcomeEnded, 0));
  EXPECT_EQ(outcome(after, 2147483000), outcomeReply(2147483000, protocol::kOutcomeUnknown, 0));
  EXPECT_EQ(outcome(after, 0), outcomeReply(0, protocol::kOutcomeUnknown, 0));
  // The store stands beside the log, readable by the server's user and group only.
  struct stat st {};
  const std::string store = inst.root() + "/log/VOKOutcomes.db";
  ASSERT_EQ(::stat(store.c_str(), &st), 0) << store;
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_NE(readText(inst.logFile()).find(">>Lavori interrotti alla chiusura precedente: 1"),
            std::string::npos);
}

// A method of an automation object; args in automation order (the last argument first).
com::Variant invoke(com::Dispatch* d, com::DispId id, std::vector<com::Variant> args) {
  com::DispParams p;
  p.args = args.data();
  p.argCount = static_cast<uint32_t>(args.size());
  com::Variant r;
  (void)d->invoke(id, com::IID_NULL, com::LOCALE_USER_DEFAULT, com::DISPATCH_METHOD, p, &r, nullptr,
                  nullptr);
  return r;
}

class AllowedClientsTest : public OutcomeTest {
 protected:
  void configure() override { ASSERT_TRUE(config::setAllowedClients({"127.0.0.1"})); }
};

TEST_F(AllowedClientsTest, AnotherPcGetsNothingAndChangesNothingWhileAnAllowedOneIsServed) {
  NetClient outsider(inst.port(), kOtherPc);
  const std::string job = inst.putJob("outsider.xml", kReceiptJob);
  const std::vector<std::string> requests = {"<REGCLIENT>",   "<LOCK>",        "<FILE>" + job,
                                             "<CHECKSTATUS>", "<JOBOUTCOME>1", "<SHUTDOWN>"};
  for (const std::string& r : requests) outsider.send(r);
  EXPECT_EQ(outsider.receive(kSilenceMs), "");

  NetClient allowed(inst.port());
  EXPECT_EQ(ask(allowed, "<GETREFUSED>", "<GETREFUSED>"),
            "<GETREFUSED>" + std::to_string(requests.size()));
  EXPECT_EQ(ask(allowed, "<CHECKSTATUS>", "<CHECKSTATUS>"), "<CHECKSTATUS>34");
  // The outsider's lock, job and shutdown never happened.
  const int32_t lockId = numberOf(ask(allowed, "<LOCK>", "<LOCKSTS>"));
  EXPECT_GT(lockId, 0);
  EXPECT_EQ(ask(allowed, "<UNLOCK>" + std::to_string(lockId), "<UNLOCKSTS>"), "<UNLOCKSTS>0");
  EXPECT_TRUE(fs::exists(inst.ioRoot() + "/IN/" + job));
  EXPECT_FALSE(fs::exists(inst.resultFile(job)));
  EXPECT_TRUE(server->running());
  // The local forms and vokcli show the count; the log names the sender once.
  LocalClient local;
  EXPECT_EQ(local.sendTo(server->checkWindow(), core::VOK_GETREFUSED, 0, 0).value_or(-1),
            static_cast<win::LRESULT>(requests.size()));
  // The client control's C API and its automation form (GetRefusedCount, DISPID 27).
  vokmi* capi = vokmi_create();
  ASSERT_NE(capi, nullptr);
  EXPECT_EQ(vokmi_initialize(capi, VOKMI_LOCAL_ACTIVATION), VOKMI_SUCCESS);
  int32_t count = -1;
  EXPECT_EQ(vokmi_get_refused_count(capi, &count), VOKMI_SUCCESS);
  EXPECT_EQ(count, static_cast<int32_t>(requests.size()));
  EXPECT_EQ(vokmi_release(capi, 1), VOKMI_SUCCESS);
  vokmi_destroy(capi);
  (void)com::initializeThread();
  com::Ref<com::Dispatch> automation;
  ASSERT_EQ(com::createObject("VOKMI.VOKMIControl", &automation), com::S_OK)
      << com::lastLoadError();
  EXPECT_EQ(com::asInt32(invoke(automation.get(), 7, {com::Variant::i4(VOKMI_LOCAL_ACTIVATION)})),
            VOKMI_SUCCESS);
  count = -1;
  EXPECT_EQ(com::asInt32(invoke(automation.get(), 27, {com::Variant::refI4(&count)})),
            VOKMI_SUCCESS);
  EXPECT_EQ(count, static_cast<int32_t>(requests.size()));
  EXPECT_EQ(com::asInt32(invoke(automation.get(), 8, {com::Variant::i4(1)})), VOKMI_SUCCESS);
  std::string status;
  {
    // vokcli speaks the user's language: Italian here.
    testing::ScopedEnv italian("LC_ALL", "it_IT.UTF-8");
    EXPECT_EQ(runProgram(binPath("vokcli"), {"status"}, 30000, &status), 0) << status;
  }
  EXPECT_NE(
      status.find("datagrammi rifiutati (AllowedClients): " + std::to_string(requests.size())),
      std::string::npos)
      << status;
  const std::string log = readText(inst.logFile());
  const std::string line = "Datagramma rifiutato da 127.0.0.2: indirizzo non ammesso";
  const size_t first = log.find(line);
  EXPECT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find(line, first + 1), std::string::npos);
}

}  // namespace
}  // namespace vok::e2e
