/*
 * Checks which source answers for a job, the queue or the store, and what a stored row holds. The
 * store opens a real database in a temporary folder for each test. The queue is filled by hand, so
 * that the two can differ on purpose.
 */
#include "server/base/outcomes/job_outcomes.h"

#include <gtest/gtest.h>

#include "platform/testing.h"

namespace vok::outcomes {
namespace {

using protocol::JobOutcome;

// Jobs are looked up by id here, so they can all share one file name.
jobs::JobRecord queued(uint32_t id, int32_t state) {
  jobs::JobRecord job;
  job.id = id;
  job.state = state;
  job.fileName = "PC1-job.xml";
  return job;
}

class JobOutcomesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(store_.open(dir_.file("VOKOutcomes.db"), 30)); }

  vok::testing::TempDir dir_;
  OutcomeStore store_;
  jobs::JobQueue queue_;
};

TEST_F(JobOutcomesTest, TheQueueAnswersForTheJobsItHoldsTheStoreForTheRest) {
  recordJobQueued(store_, 11, jobs::localClient(0x42), "PC1-a.xml");
  recordJobQueued(store_, 12, jobs::localClient(0x42), "PC1-b.xml");
  recordJobQueued(store_, 13, jobs::localClient(0x42), "PC1-c.xml");
  // Job 13 is not put in the queue, so its code 1004 can come only from the store.
  recordJobEnded(store_, 13, 1004);
  queue_.Add(queued(11, jobs::kStateWaiting));
  // The store still has 12 as queued, so the waiting-client state expected below shows that the
  // queue wins.
  queue_.Add(queued(12, jobs::kStateWaitingClient));
  queue_.Add(queued(14, jobs::kStateRunning));  // a command job: never in the store
  queue_.Add(queued(15, jobs::kStateExclusive));
  struct Case {
    uint32_t id;
    JobOutcome expected;
  };
  const Case cases[] = {
      {11, {protocol::kOutcomeQueued, 0}},   {12, {protocol::kOutcomeWaitingClient, 0}},
      {13, {protocol::kOutcomeEnded, 1004}}, {14, {protocol::kOutcomeRunning, 0}},
      {15, {protocol::kOutcomeUnknown, 0}},  {16, {protocol::kOutcomeUnknown, 0}},
      {0, {protocol::kOutcomeUnknown, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(currentOutcome(&store_, queue_, c.id), c.expected) << c.id;
  // Without a store the ended job 13 is unknown, while 11 is still answered from the queue.
  EXPECT_EQ(currentOutcome(nullptr, queue_, 13), JobOutcome{});
  EXPECT_EQ(currentOutcome(nullptr, queue_, 11), (JobOutcome{protocol::kOutcomeQueued, 0}));
}

TEST_F(JobOutcomesTest, TheRecordNamesTheClientAndTheResultFile) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(5000);
  a.sin_addr.s_addr = htonl(0x0A000105);  // 10.0.1.5
  recordJobQueued(store_, 21, jobs::networkClient(a), "PC2-scontrino.xml");
  const std::optional<OutcomeRecord> r = store_.find(21);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->client, jobs::clientText(jobs::networkClient(a)));
  EXPECT_EQ(r->jobFile, "PC2-scontrino.xml");
  EXPECT_EQ(r->resultFile, "PC2-scontrino.out");
  // A job removed from the queue (VOK_REMOVEJOB) whose worker goes on: the store still has it.
  EXPECT_EQ(currentOutcome(&store_, queue_, 21), (JobOutcome{protocol::kOutcomeQueued, 0}));
}

}  // namespace
}  // namespace vok::outcomes
