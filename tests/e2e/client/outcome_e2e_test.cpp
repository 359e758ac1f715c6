// Job outcomes through the client control against a real vokserver, in local mode and in
// network mode over loopback: a point-of-sale application killed after START learns how its
// receipt ended when it starts again (C API), a control that reconnects gets the NotifyJob of a
// job that ended while it was away exactly once, and vokcli prints an outcome.
#include <gtest/gtest.h>
#include <signal.h>

#include "lib/wire/job_outcome.h"
#include "lib/wire/messages.h"
#include "platform/testing.h"
#include "tests/e2e/client/client_e2e_support.h"

namespace vok::client::e2e {
namespace {

using vok::e2e::binPath;
using vok::e2e::LocalClient;
using vok::e2e::runProgram;

constexpr int kProgramWaitMs = 90000;

class OutcomeE2E : public ServerSuite<::testing::TestWithParam<int32_t>> {
 protected:
  void TearDown() override { simctlPumping(*inst_, {"clear"}); }
  int32_t mode() const { return GetParam(); }
  std::string modeText() const { return std::to_string(mode()); }
  std::string path(const std::string& name) const { return inst_->root() + "/" + name; }
  // The outcome the server answers right now (local form, from a window of the test's own).
  protocol::JobOutcome outcomeNow(int32_t jobId) {
    const std::optional<win::LRESULT> r =
        probe_.sendTo(server_->coreWindow(), core::VOK_JOBOUTCOME, static_cast<uint32_t>(jobId), 0);
    return r ? protocol::unpackJobOutcome(*r) : protocol::JobOutcome{};
  }
  bool waitForEnd(int32_t jobId, uint32_t timeoutMs = 60000) {
    const uint32_t start = clock::tickCount();
    while (!protocol::outcomeIsFinal(outcomeNow(jobId).state)) {
      if (clock::ticksSince(start) >= timeoutMs) return false;
      clock::sleepMs(50);
    }
    return true;
  }

  LocalClient probe_;
};

TEST_P(OutcomeE2E, AnApplicationKilledAfterStartLearnsTheOutcomeWhenItStartsAgain) {
  const std::string name = "crash-" + modeText() + ".xml";
  ASSERT_TRUE(fs::writeFileAtomic(path(name), kReceiptJob));
  const std::string idFile = path("crash-" + modeText() + ".id");
  const std::string recover = binPath("vokmi_e2e_recover");
  // The first run dies (SIGKILL) right after its job started; it never sees the job's end.
  EXPECT_EQ(runProgram(recover, {"start", modeText(), path(name), idFile}, kProgramWaitMs),
            128 + SIGKILL);
  std::string id;
  ASSERT_TRUE(fs::readFile(idFile, id));
  const int32_t jobId = std::atoi(id.c_str());
  ASSERT_GT(jobId, 0);
  // The second run asks how the job ended and fetches its result file.
  const std::string outDir = path("crash-out-" + modeText());
  ASSERT_TRUE(fs::makeDirs(outDir));
  std::string output;
  EXPECT_EQ(
      runProgram(recover, {"recover", modeText(), idFile, name, outDir}, kProgramWaitMs, &output),
      0)
      << output;
  EXPECT_NE(output.find("outcome " + std::to_string(jobId) + " 4 0"), std::string::npos) << output;
  std::string result;
  ASSERT_TRUE(fs::readFile(fs::join(outDir, "crash-" + modeText() + ".out"), result));
  EXPECT_NE(result.find("ECR      : 1000"), std::string::npos) << result;
}

TEST_P(OutcomeE2E, AControlThatReconnectsGetsOneNotifyJobForAJobThatEndedWhileItWasAway) {
  VOKMI control;
  Recorder events;
  control.SetEventListener(&events);
  ASSERT_EQ(control.Initialize(mode()), 0);
  // A slow register, so the job is still running when the client goes away (only the job's
  // client may answer a question of it, so the job asks none).
  ASSERT_EQ(simctlPumping(*inst_, {"latency", "500"}), 0);
  const std::string name = "away-" + modeText() + ".xml";
  ASSERT_TRUE(fs::writeFileAtomic(path(name), kReceiptJob));
  ASSERT_EQ(control.SendFileToINFolder(path(name)), 0);
  const int32_t jobId = control.Execute(name);
  ASSERT_GT(jobId, 0);
  // Away: the listener and the socket are gone, so the job's END reaches nobody.
  ASSERT_EQ(control.Release(1), 0);
  ASSERT_FALSE(protocol::outcomeIsFinal(outcomeNow(jobId).state));
  ASSERT_TRUE(waitForEnd(jobId));
  ASSERT_EQ(simctlPumping(*inst_, {"clear", "latency"}), 0);
  pumpFor(300);
  EXPECT_EQ(events.count("job", jobId), 0u);

  ASSERT_EQ(control.Initialize(mode()), 0);
  ASSERT_NE(events.waitFor("job", jobId), nullptr);
  pumpFor(1000);  // a second one would land here
  EXPECT_EQ(events.count("job", jobId), 1u);
  EXPECT_EQ(events.waitFor("job", jobId)->b, 0);
  // Once notified, it is not notified again at the next reconnection.
  ASSERT_EQ(control.Release(1), 0);
  ASSERT_EQ(control.Initialize(mode()), 0);
  pumpFor(500);
  EXPECT_EQ(events.count("job", jobId), 1u);
  int32_t state = 0;
  int32_t code = -1;
  EXPECT_EQ(control.GetJobOutcome(jobId, state, code), 0);
  EXPECT_EQ(state, protocol::kOutcomeEnded);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(control.Release(1), 0);
}

TEST_P(OutcomeE2E, VokcliPrintsAnOutcome) {
  VOKMI control;
  Recorder events;
  control.SetEventListener(&events);
  ASSERT_EQ(control.Initialize(mode()), 0);
  const std::string name = "cli-" + modeText() + ".xml";
  ASSERT_TRUE(fs::writeFileAtomic(path(name), kReceiptJob));
  ASSERT_EQ(control.SendFileToINFolder(path(name)), 0);
  const int32_t jobId = control.Execute(name);
  ASSERT_GT(jobId, 0);
  ASSERT_NE(events.waitFor("job", jobId, 60000), nullptr);
  ASSERT_EQ(control.Release(1), 0);
  std::vector<std::string> network;
  if (mode() == NetworkActivation)
    network = {"--network", "127.0.0.1:" + std::to_string(inst_->port())};
  auto vokcli = [&](std::vector<std::string> args, std::string* out) {
    args.insert(args.begin(), network.begin(), network.end());
    return runProgram(binPath("vokcli"), args, kProgramWaitMs, out);
  };
  // vokcli speaks the user's language: Italian here.
  vok::testing::ScopedEnv italian("LC_ALL", "it_IT.UTF-8");
  std::string out;
  EXPECT_EQ(vokcli({"outcome", std::to_string(jobId)}, &out), 0) << out;
  EXPECT_NE(out.find("stato: 4 terminato"), std::string::npos) << out;
  EXPECT_NE(out.find("codice: 0 eseguito"), std::string::npos) << out;
  EXPECT_EQ(vokcli({"outcome", "2147483000"}, &out), 1) << out;
  EXPECT_NE(out.find("stato: 0 sconosciuto"), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(Modes, OutcomeE2E, ::testing::Values(LocalActivation, NetworkActivation),
                         [](const ::testing::TestParamInfo<int32_t>& p) {
                           return p.param == LocalActivation ? "Local" : "Network";
                         });

}  // namespace
}  // namespace vok::client::e2e
