/*
 * Exercises the job queue, the client list and the lock register on plain in-memory objects, with
 * no windows, sockets or worker threads. Small helpers build job records and addresses, and each
 * test fills a fresh list and then checks positions, counts and ids. Tests that look into an entry
 * with GetAt hold a ListLock meanwhile, because the list keeps owning the entry. Ids come from
 * scripted sources where a collision must be forced, so the order of the draws is part of those
 * tests.
 */
#include "server/base/jobs/job_queue.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <algorithm>
#include <set>
#include <vector>

#include "server/base/jobs/client_list.h"

namespace vok::jobs {
namespace {

// Builds a record without a worker: thread stays empty and result stays 0. The client is a fixed
// local one, so tests that care about the client or the worker set those fields themselves.
JobRecord job(uint32_t id, int32_t state, std::string name = "PC1-job.xml") {
  JobRecord r;
  r.id = id;
  r.state = state;
  r.fileName = std::move(name);
  r.client = localClient(77);
  return r;
}

// The port is stored in network byte order, as in a real socket address. Two addresses built from
// the same text and port therefore compare equal field by field.
sockaddr_in address(const char* ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  inet_pton(AF_INET, ip, &a.sin_addr);
  return a;
}

// Checks for the default-constructed record that RemoveAt answers for a position outside the list.
// Its state is 1 and not 0, so the state alone does not tell it from a real waiting job; the id 0
// and the absent file name do.
void expectEmptyRecord(const JobRecord& r) {
  EXPECT_EQ(r.state, kStateWaiting);
  EXPECT_EQ(r.id, 0u);
  EXPECT_EQ(r.result, 0);
  EXPECT_FALSE(r.fileName.has_value());
  EXPECT_FALSE(r.thread);
  EXPECT_EQ(r.client.mode, kModeNone);
  EXPECT_EQ(r.client.window, 0u);
}

TEST(JobQueueList, PositionsAreOneBasedAndOutsideAreMissesOrEmptyRecords) {
  JobQueue q;
  ListLock hold(q);
  EXPECT_EQ(q.Count(), 0);
  EXPECT_FALSE(q.IsValidIndex(0));
  EXPECT_EQ(q.GetAt(1), nullptr);
  // RemoveAt answers a new empty entry and not a null pointer, so the result can be dereferenced
  // even on an empty list.
  expectEmptyRecord(*q.RemoveAt(1));

  q.Add(job(10, kStateWaiting));
  q.Add(job(20, kStateRunning));
  q.Add(job(30, kStateExclusive));
  EXPECT_EQ(q.Count(), 3);
  EXPECT_TRUE(q.IsValidIndex(1));
  EXPECT_TRUE(q.IsValidIndex(3));
  EXPECT_FALSE(q.IsValidIndex(4));
  EXPECT_EQ(q.GetAt(1)->id, 10u);
  ASSERT_NE(q.GetAt(3), nullptr);
  EXPECT_EQ(q.GetAt(3)->id, 30u);

  // The three edges around a list of three: the 0 that Find uses for a miss, a negative number,
  // and one past the tail. None of these removals may change the count, which is checked after the
  // loop.
  for (int32_t outside : {0, -1, 4}) {
    EXPECT_EQ(q.GetAt(outside), nullptr) << outside;
    expectEmptyRecord(*q.RemoveAt(outside));
  }
  EXPECT_EQ(q.Count(), 3);

  EXPECT_EQ(q.FindId(20), 2);
  EXPECT_EQ(q.FindId(99), 0);
  // The entry is now owned by the test and its neighbours close up: id 30 moves from position 3 to
  // position 2, so a position kept from before a removal may name another job.
  std::unique_ptr<JobRecord> middle = q.RemoveAt(2);
  EXPECT_EQ(middle->id, 20u);
  EXPECT_EQ(q.Count(), 2);
  EXPECT_EQ(q.FindId(30), 2);
}

TEST(JobQueueList, RemovingTheTailThenAppendingLinksCorrectly) {
  JobQueue q;
  ListLock hold(q);
  q.Add(job(1, kStateWaiting));
  q.Add(job(2, kStateWaiting));
  // With the tail gone, the next Add must follow id 1. Ids 1, 2 lose the 2 and then take 3 and 4,
  // which gives 1, 3, 4 in that order.
  EXPECT_EQ(q.RemoveAt(2)->id, 2u);
  q.Add(job(3, kStateWaiting));
  q.Add(job(4, kStateWaiting));
  ASSERT_EQ(q.Count(), 3);
  EXPECT_EQ(q.GetAt(1)->id, 1u);
  EXPECT_EQ(q.GetAt(2)->id, 3u);
  EXPECT_EQ(q.GetAt(3)->id, 4u);
  // And the only entry going leaves a list that takes new ones.
  JobQueue one;
  ListLock holdOne(one);
  one.Add(job(5, kStateWaiting));
  one.RemoveAt(1);
  one.Add(job(6, kStateWaiting));
  EXPECT_EQ(one.Count(), 1);
  EXPECT_EQ(one.GetAt(1)->id, 6u);
}

TEST(JobQueueList, AddKeepsACopyWithItsOwnFileName) {
  JobQueue q;
  JobRecord original = job(7, kStateRunning, "PC1-a.xml");
  ListLock hold(q);
  q.Add(original);
  // Changing the original after Add must not reach the list, which holds its own copy of the text
  // and the state. Only the worker handle of a record is shared between copies.
  original.fileName = "changed";
  original.state = kStateEnded;
  EXPECT_EQ(q.GetAt(1)->fileName, "PC1-a.xml");
  EXPECT_EQ(q.GetAt(1)->state, kStateRunning);
}

TEST(JobQueueList, JobsAreTheSameByIdOnly) {
  JobQueue q;
  q.Add(job(7, kStateRunning, "a"));
  // State, file name and client all differ here while the id is equal, so the match at position 1
  // can come from the id alone.
  JobRecord other = job(7, kStateWaiting, "b");
  other.client = localClient(1);
  EXPECT_EQ(q.Find(other), 1);
}

TEST(ClientRecords, SamenessFollowsTheMode) {
  const ClientRecord netA = networkClient(address("10.0.0.5", 2001));
  const ClientRecord netSame = networkClient(address("10.0.0.5", 2001));
  const ClientRecord netOtherPort = networkClient(address("10.0.0.5", 2002));
  const ClientRecord netOtherIp = networkClient(address("10.0.0.6", 2001));
  const ClientRecord localA = localClient(42);
  const ClientRecord localSame = localClient(42);
  const ClientRecord localOther = localClient(43);
  const ClientRecord none{};
  // The members are references, so the records they name must outlive the table; they are locals
  // of the same test declared before it.
  struct Case {
    const ClientRecord& a;
    const ClientRecord& b;
    bool same;
  };
  // Network records must agree in both address and port, local ones in their window. Records of
  // different modes never match, and two records without a mode do not match either.
  const Case cases[] = {
      {netA, netSame, true},     {netA, netOtherPort, false}, {netA, netOtherIp, false},
      {localA, localSame, true}, {localA, localOther, false}, {netA, localA, false},
      {none, none, false},
  };
  for (const Case& c : cases) EXPECT_EQ(sameClient(c.a, c.b), c.same);

  // A network record's family and padding do not count.
  ClientRecord netNoFamily = netSame;
  netNoFamily.address.sin_family = 0;
  EXPECT_TRUE(sameClient(netA, netNoFamily));

  ClientList list;
  list.Add(localA);
  list.Add(netA);
  // The record without a mode does take position 3, yet looking for it gives 0. A caller therefore
  // can't use Find to learn whether such a record was added.
  list.Add(none);
  EXPECT_EQ(list.Find(localSame), 1);
  EXPECT_EQ(list.Find(netSame), 2);
  EXPECT_EQ(list.Find(none), 0);  // never found, not even itself
}

// RemoveJob answers 0 when it keeps the job and 1 when the id is no longer in the queue, which
// includes an id that never was there. A 1 is thus no proof that a record was removed.
TEST(JobQueue, RemoveJobKeepsExclusiveAndWaitingForClient) {
  JobQueue q;
  q.Add(job(1, kStateWaiting));
  q.Add(job(2, kStateWaitingClient));
  q.Add(job(3, kStateRunning));
  q.Add(job(5, kStateExclusive));
  auto worker = std::make_shared<WorkerStop>();
  {
    // GetAt needs the lock, so the worker is put into the queue's own entry inside this scope. The
    // queue and the test then share one WorkerStop, and the test can later see whether anybody
    // asked it to stop.
    ListLock hold(q);
    q.GetAt(3)->thread = worker;
  }

  EXPECT_EQ(q.RemoveJob(5), 0);
  EXPECT_EQ(q.RemoveJob(2), 0);
  EXPECT_EQ(q.Count(), 4);
  EXPECT_EQ(q.RemoveJob(999), 1);  // not in the queue: "removed", nothing changes
  EXPECT_EQ(q.Count(), 4);

  EXPECT_EQ(q.RemoveJob(3), 1);
  EXPECT_EQ(q.RemoveJob(1), 1);
  EXPECT_EQ(q.Count(), 2);
  EXPECT_EQ(q.FindId(3), 0);
  EXPECT_FALSE(worker->stopRequested());  // only the record goes; the worker runs on
}

TEST(JobQueue, RemoveJobWorksUnderTheCallersLock) {
  JobQueue q;
  q.Add(job(1, kStateWaiting));
  // RemoveJob takes the lock again on the same thread, which works because the mutex is recursive.
  // The second IsLocked check shows that its inner unlock did not give away the caller's hold.
  ListLock guard(q);
  EXPECT_TRUE(q.IsLocked());
  EXPECT_EQ(q.RemoveJob(1), 1);
  EXPECT_TRUE(q.IsLocked());
}

// New ids are drawn again while a job of the queue has them, within a bound; the workers of
// the candidates not taken are stopped, the one taken is not.
TEST(JobQueue, NewJobsGetAnIdNoOtherJobHas) {
  struct Case {
    const char* what;
    std::vector<uint32_t> draws;  // what the source offers, in order
    uint32_t entered;             // the id the job gets; 0 refused
    size_t drawsMade;
  };
  // Four more draws than the bound, all of a taken id. A loop that ignored the bound would go on
  // to the end of the list, get 0 and fail on the number of draws instead of running forever.
  const std::vector<uint32_t> alwaysTaken(kMaxIdDraws + 4, 7);
  const Case cases[] = {
      {"free at once", {11}, 11, 1},
      {"taken twice, then free", {7, 9, 12}, 12, 3},
      {"no candidate", {0}, 0, 1},
      {"taken, then no candidate", {9, 0}, 0, 2},
      {"always taken: bounded", alwaysTaken, 0, kMaxIdDraws},
  };
  for (const Case& c : cases) {
    JobQueue q;
    // Ids 7 and 9 are taken before each case. The 7 belongs to the exclusive job, which shows that
    // lock ids block new job ids just as worker ids do.
    q.Add(job(7, kStateExclusive, std::string(kNoSourceFile)));
    q.Add(job(9, kStateRunning));
    std::vector<WorkerHandle> workers;
    // Each draw makes its own worker, and the vector keeps them in draw order. In the case 7, 9,
    // 12 the first two workers belong to refused ids and the third to the job that is entered.
    // Past the end of the script the source offers 0, meaning no candidate.
    const uint32_t id = q.AddUnderFreeId(job(0, kStateWaiting, "PC1-new.xml"), [&] {
      workers.push_back(std::make_shared<WorkerStop>());
      const uint32_t offered = workers.size() <= c.draws.size() ? c.draws[workers.size() - 1] : 0;
      return IdCandidate{offered, workers.back()};
    });
    EXPECT_EQ(id, c.entered) << c.what;
    ASSERT_EQ(workers.size(), c.drawsMade) << c.what;
    ListLock hold(q);
    EXPECT_EQ(q.Count(), c.entered != 0 ? 3 : 2) << c.what;
    for (size_t i = 0; i < workers.size(); ++i) {
      // Drawing ends with the first free id, so the worker taken can only be the last one made.
      // When the job is refused, no worker is taken and each of them must have been stopped.
      const bool taken = c.entered != 0 && i + 1 == workers.size();
      EXPECT_EQ(workers[i]->stopRequested(), !taken) << c.what << " draw " << i;
      if (taken) {
        // The new job is appended behind the two prepared ones, hence position 3. Its handle must
        // be the very worker whose id was accepted, or a later stop would reach the wrong one.
        EXPECT_EQ(q.GetAt(3)->thread, workers[i]) << c.what;
      }
    }
    if (c.entered != 0) {
      EXPECT_EQ(q.GetAt(3)->id, c.entered) << c.what;
      EXPECT_EQ(q.GetAt(3)->fileName, "PC1-new.xml") << c.what;
    }
  }
}

// A lock whose id a job already has takes another one, so UNLOCK and the look-up of the lock's
// client find the exclusive job and nothing else.
TEST(JobQueue, TheExclusiveJobGetsALockIdNoJobHas) {
  JobQueue q;
  q.Add(job(7, kStateRunning));
  EcrUserData user;
  std::vector<uint32_t> draws{7, 7, 8};
  size_t next = 0;
  // Past its end the script repeats the last value, 8. The job with id 7 makes the first two draws
  // unusable, so the third gives the lock id.
  user.SetIdSource([&] { return draws[std::min(next++, draws.size() - 1)]; });
  const uint32_t lockId = q.AddExclusiveJob(localClient(55), user);
  EXPECT_EQ(lockId, 8u);
  // The register must hold the id that was finally entered and not the first one drawn, since the
  // lock is known by that number later.
  EXPECT_EQ(user.lockHook.load(), 8u);
  EXPECT_EQ(q.FindId(7), 1);
  EXPECT_EQ(q.FindId(8), 2);
  {
    ListLock hold(q);
    const JobRecord* exclusive = q.GetAt(2);
    ASSERT_NE(exclusive, nullptr);
    EXPECT_EQ(exclusive->state, kStateExclusive);
    EXPECT_EQ(exclusive->fileName, std::string(kNoSourceFile));
    EXPECT_EQ(exclusive->client.window, 55u);
    EXPECT_FALSE(exclusive->thread);
  }
  // A lock id drawn earlier that is still free is kept.
  JobQueue other;
  user.SetIdSource([] { return 30u; });
  // The register still holds 8 from the first queue and 8 is free in this empty one, so the source
  // that would give 30 is not used.
  EXPECT_EQ(other.AddExclusiveJob(localClient(55), user), 8u);

  // No free lock id at all: refused, and the lock id is let go.
  JobQueue full;
  full.Add(job(30, kStateRunning));
  // Letting the old id go forces a new draw. The source knows only 30, which a job already has, so
  // no draw can succeed.
  user.ReleaseHook();
  EXPECT_EQ(full.AddExclusiveJob(localClient(55), user), 0u);
  EXPECT_EQ(user.lockHook.load(), 0u);
  EXPECT_EQ(full.Count(), 1);
}

TEST(JobQueue, FindRunningTakesStatesThreeAndTwo) {
  JobQueue q;
  EXPECT_EQ(q.FindRunning(), 0);
  q.Add(job(1, kStateWaiting));
  q.Add(job(5, kStateExclusive));
  EXPECT_EQ(q.FindRunning(), 0);
  q.Add(job(2, kStateWaitingClient));
  q.Add(job(3, kStateRunning));
  // The waiting job and the exclusive job at positions 1 and 2 are passed over. Position 3, asking
  // its client, wins over the running job at 4 because the first match in list order counts.
  EXPECT_EQ(q.FindRunning(), 3);
  q.RemoveAt(3);
  // The answer is 3 again but for another job: the running one moved up from position 4 when the
  // entry before it was removed.
  EXPECT_EQ(q.FindRunning(), 3);
}

TEST(JobQueue, FindWorkerPassesOverTheExclusiveJobOfTheSameId) {
  JobQueue q;
  q.Add(job(7, kStateExclusive));
  EXPECT_EQ(q.FindWorker(7), 0);
  q.Add(job(8, kStateWaiting));
  q.Add(job(7, kStateWaiting));
  // Two entries share id 7 here, the exclusive job at 1 and a worker's job at 3. FindId stops at
  // the first, whereas FindWorker goes on to the one that is not exclusive.
  EXPECT_EQ(q.FindId(7), 1);
  EXPECT_EQ(q.FindWorker(7), 3);
  EXPECT_EQ(q.FindWorker(8), 2);
}

TEST(JobQueue, DisplayRows) {
  JobQueue q;
  q.Add(job(42, kStateWaiting, "PC1-receipt.xml"));
  q.Add(job(7, kStateExclusive, std::string(kNoSourceFile)));
  q.Add(job(123456, kStateRunning, "dir/sub/PC2-z.xml"));
  const std::vector<JobRow> rows = q.DisplayRows();
  ASSERT_EQ(rows.size(), 3u);
  // Ids are filled with zeros to five digits, and longer ones are not cut: 42 becomes 00042 while
  // 123456 stays whole. The file column drops the directories in front of the name.
  EXPECT_EQ(rows[0].id, "00042");
  EXPECT_EQ(rows[0].state, "In attesa per esecuzione");
  EXPECT_EQ(rows[0].file, "PC1-receipt.xml");
  EXPECT_EQ(rows[1].state, "Lavoro Esclusivo");
  EXPECT_EQ(rows[1].file, "no source file");
  EXPECT_EQ(rows[2].id, "123456");
  EXPECT_EQ(rows[2].state, "Lavoro in esecuzione");
  EXPECT_EQ(rows[2].file, "PC2-z.xml");
  EXPECT_EQ(stateText(kStateWaitingClient), "In attesa risposta client");
  EXPECT_EQ(stateText(kStateEnded), "Lavoro terminato");
}

TEST(ClientList, DisplayRows) {
  ClientList list;
  list.Add(localClient(0x1234));
  list.Add(networkClient(address("192.168.1.20", 2001)));
  const std::vector<ClientRow> rows = list.DisplayRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].position, "00001");
  EXPECT_EQ(rows[0].connection, "Locale");
  // The window is shown in decimal: 0x1234 is 4660.
  EXPECT_EQ(rows[0].client, "Handle Window: 4660");
  EXPECT_EQ(rows[1].position, "00002");
  EXPECT_EQ(rows[1].connection, "LAN");
  // The port as stored: 2001 in network byte order read as a number of this host.
  const sockaddr_in a = address("192.168.1.20", 2001);
  // On a little-endian host 2001, which is 0x07D1, is read back as 0xD107 and shown as 53511.
  // Taking the number from the same kind of address keeps the test right on hosts of either byte
  // order.
  EXPECT_EQ(rows[1].client, "[IP],[Port] 192.168.1.20 , " + std::to_string(a.sin_port));
}

TEST(ClientList, RegisterAddsEachClientOnceUpToTheCap) {
  ClientList list;
  struct Step {
    ClientRecord client;
    Registration expected;
  };
  const Step steps[] = {
      {localClient(7), Registration::kAdded},
      {networkClient(address("10.0.0.5", 2001)), Registration::kAdded},
      {localClient(7), Registration::kAlreadyListed},
      {networkClient(address("10.0.0.5", 2001)), Registration::kAlreadyListed},
      {networkClient(address("10.0.0.5", 2002)), Registration::kAdded},  // another port
      {localClient(8), Registration::kFull},
      {networkClient(address("10.0.0.5", 2001)), Registration::kAlreadyListed},  // even when full
  };
  // The steps share one list, so their order matters: the first, second and fifth fill the three
  // places. The last one shows that the search for a listed client comes before the check of the
  // cap.
  for (const Step& s : steps) EXPECT_EQ(list.Register(s.client, 3), s.expected);
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Find(localClient(8)), 0);
  // A record of no mode is never the same client: only the cap stops it.
  ClientList none;
  // The first two calls fill the list up to the cap of 2 and the other three are turned away.
  for (int i = 0; i < 5; ++i) none.Register(ClientRecord{}, 2);
  EXPECT_EQ(none.Count(), 2);
}

TEST(EcrUserData, HookDrawsOneNonZeroIdUntilReleased) {
  EcrUserData d;
  const uint32_t id = d.Hook();
  EXPECT_GE(id, 1u);
  EXPECT_LE(id, 32767u);
  // A second call while the id is held gives the same id back, so asking twice does not change the
  // lock.
  EXPECT_EQ(d.Hook(), id);
  EXPECT_EQ(d.lockHook.load(), id);
  d.ReleaseHook();
  EXPECT_EQ(d.lockHook.load(), 0u);
  // Released before each draw so that Hook has to draw anew; without that it would hand back the
  // held id 200 times and test nothing.
  for (int i = 0; i < 200; ++i) {
    d.ReleaseHook();
    EXPECT_NE(d.Hook(), 0u);
  }
}

// A redraw goes on with the generator instead of seeding it again with the same millisecond,
// so the ids it gives change.
TEST(EcrUserData, RedrawReplacesTheLockIdWithANewDraw) {
  EcrUserData d;
  std::set<uint32_t> seen{d.Hook()};
  for (int i = 0; i < 8; ++i) {
    const uint32_t id = d.Redraw();
    EXPECT_GE(id, 1u);
    EXPECT_LE(id, 32767u);
    EXPECT_EQ(d.lockHook.load(), id);
    seen.insert(id);
  }
  // Nine ids are drawn in total. Random draws may repeat now and then, so five different ones are
  // enough, whereas a generator seeded anew each time would tend to give the same number.
  EXPECT_GE(seen.size(), 5u);
  d.SetIdSource([] { return 0u; });  // a source that gives 0 still never hands out 0
  EXPECT_NE(d.Redraw(), 0u);
}

TEST(EcrUserData, ResetKeepsTheTimeOutAndTimeOutWraps) {
  EcrUserData d;
  d.locked = 1;
  d.inUse = 1;
  d.lockHook = 99;
  d.sessionStart = 1234;
  // The time-out is a setting and not part of a session, so Reset must leave it alone while it
  // zeroes the other four fields.
  d.sessionTimeOut = 5000;
  d.Reset();
  EXPECT_EQ(d.locked.load(), 0u);
  EXPECT_EQ(d.inUse.load(), 0u);
  EXPECT_EQ(d.lockHook.load(), 0u);
  EXPECT_EQ(d.sessionStart.load(), 0u);
  EXPECT_EQ(d.sessionTimeOut.load(), 5000u);

  // The elapsed time is an unsigned 32-bit difference, so it stays right across the wrap: 0x100
  // minus 0xFFFFF000 is 0x1100. Against the time-out of 5000 the first value is still inside and
  // the second is past it.
  d.sessionStart = 0xFFFFF000u;                  // just before the tick count wraps
  EXPECT_FALSE(d.SessionTimedOut(0x00000100u));  // 4352 ms later
  EXPECT_TRUE(d.SessionTimedOut(0x00000800u));   // 6144 ms later
}

}  // namespace
}  // namespace vok::jobs
