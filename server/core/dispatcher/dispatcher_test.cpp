/*
 * Drives a Dispatcher through the window messages that clients, workers and timers would send it,
 * and checks the answers, the job and client lists, the datagrams and the log. The fixture puts
 * the dispatcher behind a core window with a thread of its own, while the client and main windows
 * belong to the test's thread and record what reaches them. Requests go in with SendMessage, so an
 * answer and its changes to the lists are there when the call returns; posted notices show up only
 * once the test pumps its windows. Workers are faked: they get predictable ids and never run, so a
 * test plays their part by sending the VOK_TH_ messages itself. The CheckWindow test stands apart
 * and uses a window object of its own.
 */
#include "server/core/dispatcher/dispatcher.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/settings/config.h"
#include "lib/wire/job_outcome.h"
#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "platform/registry.h"
#include "platform/testing.h"
#include "platform/window_testing.h"
#include "server/base/jobs/client_notice.h"
#include "server/base/log/log_capture.h"
#include "server/base/outcomes/outcome_store.h"
#include "server/core/dispatcher/check_window.h"
#include "server/core/dispatcher/server_state.h"
#include "server/core/dispatcher/test_result.h"
#include "server/core/protocol/allowed_clients.h"

namespace vok::core {
namespace {

using namespace vok::win;
namespace wt = vok::win::testing;

// Stands in for the register, the box and the worker threads. It writes down what it was asked to
// do and gives fixed answers, so a test can tell from the recorded texts which path a request
// took.
class FakeServices final : public CoreServices {
 public:
  // The request is recorded before the failure check, so made also names requests whose worker
  // failed, while stops holds an entry only for workers that got an id. Ids are counted up before
  // use: with nextId at 5000 the first worker is 5001. Resuming a worker just raises the counter.
  StartedWorker make(const std::string& what) {
    made.push_back(what);
    if (failWorkers) return {};
    stops.push_back(std::make_shared<jobs::WorkerStop>());
    return StartedWorker{++nextId, stops.back(), [this] { ++resumed; }};
  }
  StartedWorker makeJobWorker(const std::string& f) override { return make("job:" + f); }
  // The lock id becomes part of the recorded text, which lets a test check under which lock the
  // dispatcher asked for the worker, as in "cmd:<lock id>:BEEP".
  StartedWorker makeCommandWorker(uint32_t lock, const std::string& l) override {
    return make("cmd:" + std::to_string(lock) + ":" + l);
  }
  StartedWorker makeDirectIoWorker(uint32_t lock, const std::string& t) override {
    return make("dio:" + std::to_string(lock) + ":" + t);
  }
  // A test's worker thread fills the map while the core window's thread may read it, hence the
  // mutex. A thread that was not entered maps to job 0, no job.
  uint32_t jobOfWorkerThread(uint32_t thread) override {
    std::lock_guard g(threadsLock);
    const auto it = threadJobs.find(thread);
    return it != threadJobs.end() ? it->second : 0;
  }
  // Runs in the core window's thread, within the handler. Setting extra here gives
  // forwardExtraInfo, which onSendCommand calls right afterwards, something to pass on to the
  // lock's client.
  int32_t executeInLine(uint32_t lock, const std::string& line) override {
    inLine.push_back(std::to_string(lock) + ":" + line);
    extra = "41 Pronto";
    return 1008;
  }
  uint32_t executeCommand(std::string_view line) override {
    executed.emplace_back(line);
    return 0x10000;
  }
  std::string extraInfo() override { return extra; }
  int32_t openWorkSession(uint32_t) override { return 0; }
  int32_t closeWorkSession(uint32_t) override { return 2007; }
  int32_t checkFiscalStatus() override { return 1001; }
  int32_t openFiscalControl() override { return 0; }
  void closeConnections() override { ++closes; }
  bool directIo(std::string_view) override { return boxTakes; }
  int32_t redoConnections() override { return 0; }
  void redoBoxConnection() override {}
  void updateConnection(int, bool) override {}
  bool componentsWorking() override { return true; }
  const void* componentStatusList() override { return this; }
  void refreshRegisterInformation(bool) override {}
  void releaseLibraries() override { ++releases; }

  std::vector<std::string> made, inLine, executed;
  std::vector<jobs::WorkerHandle> stops;  // of every worker made, in order
  std::mutex threadsLock;
  std::map<uint32_t, uint32_t> threadJobs;  // the job each worker thread runs, by thread id
  std::string extra;
  // Tests move this to steer the next worker onto a chosen id, for instance onto the id of the
  // lock.
  uint32_t nextId = 5000;
  int resumed = 0, closes = 0, releases = 0;
  bool failWorkers = false, boxTakes = true;
};

// Keeps datagrams in a list instead of sending them. The mutex is there because the core window's
// thread adds entries while the test's thread reads them.
class FakePort final : public jobs::DatagramPort {
 public:
  int32_t sendText(const sockaddr_in& to, std::string_view text) override {
    // Called before the mutex is taken, so the callback may use texts() without blocking itself,
    // and it sees the state as it was before the datagram counts as sent.
    if (onSend) onSend(text);
    std::lock_guard g(lock);
    sent.emplace_back(ntohs(to.sin_port), std::string(text));
    return 0;
  }
  std::function<void(std::string_view)> onSend;  // sees each text before it is sent
  std::vector<std::string> texts() {
    std::lock_guard g(lock);
    std::vector<std::string> out;
    for (auto& s : sent) out.push_back(s.second);
    return out;
  }
  std::mutex lock;
  std::vector<std::pair<int, std::string>> sent;
};

// What a client window (or the main window) received, in order.
struct Got {
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  // Filled for WM_COPYDATA only; other messages leave it 0, so comparing it with a request number
  // also tells the two kinds of message apart.
  uintptr_t dwData = 0;
  std::string text;
};

// Wires a real Dispatcher to the fakes and gives the tests short forms for sending requests,
// reading the lists and collecting notices. Positions in both lists count from 1, and FindId and
// Find answer 0 for an entry that is not there.
class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(reg::createKey(reg::Hive::LocalMachine, config::key::kIoFolder));
    config::setIoRoot("/srv/vok/io");
    names.setDtdPath("/srv/vok/VOKJob.dtd");
    jobs::setDatagramPort(&port);
    ASSERT_NE(core.hwnd(), 0u);
    // Without a main window onDirectIo leaves out its status text, and the tests on list rows,
    // shutdown and test results would have nowhere to receive their messages.
    dispatcher.setMainWindow(main);
    DispatcherSettings s;
    s.numRetryCmd = 2;
    s.fiscalTimeout = 6000;
    // Not zero, so that a lock also starts the session timer and stamps sessionStart; onLock skips
    // both when this setting is 0.
    s.timeOutWorkSession = 30000;
    dispatcher.setSettings(s);
  }
  // The port is a member of the fixture but is registered outside it, so the registration has to
  // be taken back before the member is destroyed.
  void TearDown() override { jobs::setDatagramPort(nullptr); }

  // Returns only after the core window has handled the message, which is why the tests may pass
  // pointers to their own local records and read the lists straight afterwards.
  LRESULT send(UINT msg, WPARAM wp, LPARAM lp) { return SendMessage(core.hwnd(), msg, wp, lp); }
  LRESULT copyData(uintptr_t dwData, const std::string& payload, HWND from) {
    // The size leaves out the string's terminating NUL. A test that wants the NUL on the wire, as
    // some clients send it, appends one to the payload.
    COPYDATASTRUCT cds{dwData, static_cast<uint32_t>(payload.size()), payload.data()};
    // The window in wParam is what onCopyData turns into the local client of the request, so
    // choosing another window here means asking as another client.
    return send(WM_COPYDATA, from, wt::asLParam(&cds));
  }
  static WPARAM ptr(const void* p) { return static_cast<WPARAM>(reinterpret_cast<uintptr_t>(p)); }
  static jobs::ClientRecord networkAt(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Stored in network byte order as a socket address requires; the fake port turns it back when
    // it records a datagram.
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return jobs::networkClient(a);
  }
  // A log line "Client: %x <rest>" of the client.
  static std::string tagged(const std::string& rest, const jobs::ClientRecord& c) {
    char tag[16];
    // The log shows a local client by its window and a network client by its address exactly as
    // stored, without the port, both in hexadecimal. Two network clients on one host would
    // therefore have the same tag.
    std::snprintf(tag, sizeof tag, "%x",
                  c.mode == jobs::kModeNetwork ? c.address.sin_addr.s_addr : c.window);
    return std::string("Client: ") + tag + " " + rest;
  }
  // A direct-I/O request made for a worker of its own thread, which then hands its text to the
  // core as the direct-I/O worker does: the job id, and VOK_TH_DIRECTIO's result in *result.
  LRESULT directIoFromWorker(const std::string& text, int32_t* result) {
    // The worker has to exist before its job id is known, because the id is the answer to the
    // request. The promise carries that answer over to the waiting thread.
    std::promise<LRESULT> job;
    std::thread worker([&] {
      const LRESULT entered = job.get_future().get();
      // A refused request has no job to work for: the thread ends and *result keeps the value the
      // caller gave it.
      if (entered == 0) return;
      {
        // The block ends before the send below on purpose. If the thread kept the mutex while
        // waiting for the core window, a jobOfWorkerThread call from that window would wait for it
        // in turn and neither would go on.
        std::lock_guard g(services.threadsLock);
        services.threadJobs[currentThreadId()] = static_cast<uint32_t>(entered);
      }
      send(VOK_TH_DIRECTIO, ptr(text.c_str()), wt::asLParam(result));
    });
    const LRESULT entered = copyData(VOK_DIRECTIO, text, client);
    job.set_value(entered);
    // Joining makes sure that VOK_TH_DIRECTIO has been answered, so the caller can read *result
    // without further waiting.
    worker.join();
    return entered;
  }
  // The box answers the oldest request with text.
  void boxAnswers(const std::string& text) {
    com::Bstr answer(text);
    // The variant only refers to the string, so answer has to outlive the dispatchEvent call.
    com::Variant arg = com::Variant::refBstr(&answer);
    const com::DispParams p{&arg, nullptr, 1, 0};
    EXPECT_EQ(sinks.dispatchEvent(devices::SinkKind::Box, 300, p), com::S_OK);
  }
  // Copies of the entries at a position, read under their list's lock (the core window's
  // thread changes the lists); an empty record outside the list.
  jobs::JobRecord jobAt(int32_t position) {
    // The caller gets a copy because a pointer into the list is good only while the lock is held;
    // the core window may remove the entry right after.
    jobs::ListLock hold(queue);
    const jobs::JobRecord* job = queue.GetAt(position);
    return job != nullptr ? *job : jobs::JobRecord{};
  }
  jobs::ClientRecord clientAt(int32_t position) {
    jobs::ListLock hold(clients);
    const jobs::ClientRecord* entry = clients.GetAt(position);
    return entry != nullptr ? *entry : jobs::ClientRecord{};
  }
  // Runs the test's windows until enough messages have come or 3000 ms have passed, then hands
  // over the box and leaves it empty. Running out of time is not reported here: the caller checks
  // the number it got. More than atLeast may come back.
  std::vector<Got> pump(std::vector<Got>& box, size_t atLeast) {
    wt::pumpUntil([&] { return box.size() >= atLeast; }, 3000);
    return std::exchange(box, {});
  }

  // The window procedure of both recording windows. It notes copy-data, user messages and WM_CLOSE
  // in the given box and leaves the rest to the default handling.
  LRESULT record(std::vector<Got>& box, HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COPYDATA) {
      const auto* cds = wt::fromLParam<COPYDATASTRUCT>(l);
      // The payload is copied at once, by its stated length, because the sender's buffer is valid
      // only while the message is being handled.
      box.push_back(
          {m, w, l, cds->dwData, std::string(static_cast<const char*>(cds->lpData), cds->cbData)});
      return 1;
    }
    // WM_CLOSE is recorded and goes no further, so the main window survives a shutdown request and
    // the test can look at it.
    if (m >= WM_USER || m == WM_CLOSE) {
      Got g{m, w, l, 0, {}};
      if (m == VOK_MW_TESTRESULT) {
        // The record arrives as a heap object that the receiver has to free. Its title and result
        // move into the entry; the entry's wp still holds the old address and must not be
        // followed.
        std::unique_ptr<TestResultRecord> r(reinterpret_cast<TestResultRecord*>(w));
        g.text = r->title;
        g.lp = r->result;
      }
      box.push_back(g);
      return 0;
    }
    return DefWindowProc(h, m, w, l);
  }

  // The order of the members matters. The lists, events and names come before the dispatcher that
  // is built from them, and the dispatcher before the window class that calls it. Destruction runs
  // the other way round, so the core window is gone before anything its procedure uses.
  vok::testing::ScopedRegistry registry;
  wt::RuntimeDir runtime;
  FakeServices services;
  FakePort port;
  jobs::JobQueue queue;
  jobs::ClientList clients;
  jobs::EcrUserData userData;
  events::SinkContainer* sinksPtr = nullptr;
  // Ignores the events except for the end of a direct I/O, which it only notes. It posts nothing
  // to the core, so a test that wants the job to end sends VOK_TH_ENDDIRECT itself.
  struct NoEvents final : events::EventServices {
    void notifyAllClients(const events::EventCode&, std::string_view) override {}
    void setExtraInfo(std::string_view) override {}
    void directIoEnded(uint32_t jobId, int32_t result) override {
      ended.emplace_back(jobId, result);
    }
    void keyPositionChanged() override {}
    void topUpNotification(int16_t, int32_t, std::string_view) override {}
    void chipCardNotification(int16_t, int32_t, std::string_view, std::string_view) override {}
    std::vector<std::pair<uint32_t, int32_t>> ended;  // the direct-I/O ends, as the sinks see them
  } noEvents;
  events::SinkContainer sinks{noEvents};
  events::ClientEvents clientEvents{clients, queue};
  protocol::ServerNames names;
  Dispatcher dispatcher{services, clientEvents, sinks, names, queue, clients, userData};
  wt::ScopedClass coreClass{
      [this](HWND h, UINT m, WPARAM w, LPARAM l) { return dispatcher.handle(h, m, w, l); }};
  // Creates the core window on a thread other than the test's, so handlers run concurrently with
  // the test except while it waits in send().
  wt::WindowThread core{coreClass.name()};
  // Needs no mutex: the windows that fill the boxes are created by the test's thread, so their
  // procedure runs there as well.
  std::vector<Got> clientBox, mainBox;
  wt::ScopedClass clientClass{
      [this](HWND h, UINT m, WPARAM w, LPARAM l) { return record(clientBox, h, m, w, l); }};
  wt::ScopedClass mainClass{
      [this](HWND h, UINT m, WPARAM w, LPARAM l) { return record(mainBox, h, m, w, l); }};
  wt::ScopedWindow client{clientClass.name()};
  wt::ScopedWindow main{mainClass.name()};
};

TEST_F(DispatcherTest, LockIsExclusiveAndUnlockNeedsItsId) {
  const jobs::ClientRecord me = jobs::localClient(client);
  const auto lockId = static_cast<uint32_t>(send(VOK_LOCK, ptr(&me), 0));
  ASSERT_NE(lockId, 0u);
  // Keeps the id within the positive range of a signed 16-bit number.
  EXPECT_LE(lockId, 32767u);
  EXPECT_EQ(queue.Count(), 1);
  EXPECT_EQ(jobAt(1).state, jobs::kStateExclusive);
  EXPECT_EQ(jobAt(1).id, lockId);
  EXPECT_EQ(*jobAt(1).fileName, "no source file");

  EXPECT_EQ(send(VOK_LOCK, ptr(&me), 0), 0);  // locked already
  // Set by hand to cover the second reason for refusing a lock; the register is both locked and in
  // use at this point, and the answer is the same 0.
  userData.inUse = 1;
  EXPECT_EQ(copyData(VOK_LOCK, "", client), 0);  // in use too
  userData.inUse = 0;

  // An id other than the current one fails the comparison with Hook(), so nothing is released and
  // the answer is 1. For VOK_UNLOCK 0 means done, while for VOK_LOCK 0 means refused.
  EXPECT_EQ(send(VOK_UNLOCK, ptr(&me), lockId + 1), 1);  // another id: refused, lock stays
  EXPECT_EQ(userData.locked.load(), 1u);
  // The number is followed by NUL bytes, as from a client that sends a whole fixed-size buffer;
  // the digits before them must still be read correctly.
  EXPECT_EQ(copyData(VOK_UNLOCK, std::to_string(lockId) + std::string(20, '\0'), client), 0);
  EXPECT_EQ(userData.locked.load(), 0u);
  EXPECT_EQ(userData.lockHook.load(), 0u);
  EXPECT_EQ(queue.Count(), 0);
}

TEST_F(DispatcherTest, NetworkLockIsAnsweredWithLockSts) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(4321);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const jobs::ClientRecord net = jobs::networkClient(a);
  const auto lockId = static_cast<int32_t>(send(VOK_LOCK, ptr(&net), 0));
  EXPECT_EQ(send(VOK_LOCK, ptr(&net), 0), 0);
  EXPECT_EQ(send(VOK_UNLOCK, ptr(&net), lockId), 0);
  // The second <LOCKSTS> carries 0 because the register was locked already, even though the same
  // client asked. The 0 after <UNLOCKSTS> is the success answer.
  EXPECT_EQ(port.texts(), (std::vector<std::string>{"<LOCKSTS>" + std::to_string(lockId),
                                                    "<LOCKSTS>0", "<UNLOCKSTS>0"}));
}

TEST_F(DispatcherTest, SingleClientTakesTwoRegistrationsAndRefusesTheThird) {
  DispatcherSettings s = dispatcher.settings();
  s.multiClient = false;
  dispatcher.setSettings(s);
  // The mode 2 makes wParam the client's window. The numbers name no real windows, which does no
  // harm here: only a full list makes the dispatcher look for windows that are gone.
  EXPECT_EQ(send(VOK_REGCLIENT, 101, 2), 1);
  EXPECT_EQ(send(VOK_REGCLIENT, 102, 2), 1);
  // Two registrations are listed, so the single-client check answers 0 before the list is touched.
  EXPECT_EQ(send(VOK_REGCLIENT, 103, 2), 0);
  EXPECT_EQ(clients.Count(), 2);
  // This request answers 0 whether or not the client was listed; the count and the remaining entry
  // show that the right one went.
  EXPECT_EQ(send(VOK_UNREGCLIENT, 101, 2), 0);
  EXPECT_EQ(clients.Count(), 1);
  EXPECT_EQ(clientAt(1).window, 102u);
}

TEST_F(DispatcherTest, ShutdownIsRefusedWhileAJobIsQueued) {
  const jobs::ClientRecord me = jobs::localClient(client);
  // Registration comes first because onShutdown checks the sender before it looks at the queue.
  // Without it the refusal below would not prove anything about queued jobs.
  ASSERT_EQ(send(VOK_REGCLIENT, client, 2), 1);
  const auto lockId = send(VOK_LOCK, ptr(&me), 0);
  EXPECT_EQ(send(VOK_SHUTDOWN, ptr(&me), 0), 0);  // the exclusive job counts
  send(VOK_UNLOCK, ptr(&me), lockId);
  EXPECT_EQ(send(VOK_SHUTDOWN, ptr(&me), 0), 1);
  EXPECT_EQ(userData.locked.load(), 1u);
  EXPECT_EQ(userData.inUse.load(), 1u);
  // The accepted shutdown left both flags set, and onLock grants a lock only when both are 0.
  EXPECT_EQ(send(VOK_LOCK, ptr(&me), 0), 0);  // closing: nothing else starts
  bool closed = false;
  // The close request is posted to the main window among status and list messages, so the whole
  // box is searched. The lParam 1 is the value of kCloseWithoutAsking.
  wt::pumpUntil([&] {
    for (const Got& g : mainBox) closed |= g.msg == WM_CLOSE && g.wp == 0 && g.lp == 1;
    return closed;
  });
  EXPECT_TRUE(closed);
}

// A stopping server takes no new job or lock, locally or over the network; the work it has
// goes on and ends as usual.
TEST_F(DispatcherTest, AStoppingServerRefusesNewJobsAndLocks) {
  const LRESULT running = copyData(VOK_STARTEXECUTE, std::string("vm-a.xml") + '\0', client);
  ASSERT_NE(running, 0);
  const jobs::ClientRecord net = networkAt(4321);
  // Set directly, without a shutdown request, which would be refused while the first job is in the
  // queue.
  userData.closing = 1;

  EXPECT_EQ(copyData(VOK_STARTEXECUTE, std::string("vm-b.xml") + '\0', client), 0);
  EXPECT_EQ(send(VOK_STARTEXECUTE, ptr(&net), reinterpret_cast<LPARAM>("pc2-c.xml")), 0);
  EXPECT_EQ(copyData(VOK_LOCK, "", client), 0);
  EXPECT_EQ(send(VOK_LOCK, ptr(&net), 0), 0);
  // The refusal comes before a worker is made: only the job accepted earlier was ever asked for.
  EXPECT_EQ(services.made, std::vector<std::string>{"job:vm-a.xml"});
  // Network clients are told of a refusal by datagram, with 0 in place of an id. The local ones
  // have the message's return value alone.
  EXPECT_EQ(port.texts(), (std::vector<std::string>{"<START>0", "<LOCKSTS>0"}));
  EXPECT_EQ(userData.locked.load(), 0u);
  EXPECT_EQ(queue.Count(), 1);

  PostMessage(core.hwnd(), VOK_TH_ENDTHREAD, static_cast<WPARAM>(running), 0);
  std::vector<Got> got = pump(clientBox, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, VOK_END);
  EXPECT_EQ(got[0].wp, static_cast<WPARAM>(running));
  EXPECT_EQ(queue.Count(), 0);
}

TEST_F(DispatcherTest, ShutdownOnlyFromARegisteredClient) {
  log::testing::LogCapture log;
  const jobs::ClientRecord local = jobs::localClient(client);
  const jobs::ClientRecord net = networkAt(4321);
  // A null client record in wParam has to be refused like an unknown client and not be read.
  EXPECT_EQ(send(VOK_SHUTDOWN, 0, 0), 0);  // nobody
  EXPECT_EQ(send(VOK_SHUTDOWN, ptr(&local), 0), 0);
  EXPECT_EQ(send(VOK_SHUTDOWN, ptr(&net), 0), 0);
  // The test sends from the server's own process, so the refusal is logged with the client's tag.
  // A request from another process would be logged with its process number instead.
  EXPECT_EQ(log.count(tagged("VOK_SHUTDOWN rifiutato: client non registrato", local)), 1u);
  EXPECT_EQ(userData.locked.load(), 0u);  // nothing changed
  ASSERT_EQ(send(VOK_REGCLIENT, ptr(&net), 1), 1);
  // The registration of the network client does not help the local one: what counts is the sender,
  // not whether somebody is registered.
  EXPECT_EQ(send(VOK_SHUTDOWN, ptr(&local), 0), 0);  // another client registered
  EXPECT_EQ(send(VOK_SHUTDOWN, ptr(&net), 0), 1);
}

TEST_F(DispatcherTest, UnlockAndDirectIoUnderALockOnlyFromTheLocksClient) {
  log::testing::LogCapture log;
  // Shares the client's window class and so also writes to clientBox. Both windows are of the
  // test's process, so the foreign-window check lets them through and the comparison with the
  // lock's client has to refuse.
  wt::ScopedWindow other{clientClass.name()};
  const jobs::ClientRecord holder = jobs::localClient(client);
  const jobs::ClientRecord stranger = jobs::localClient(other);
  const jobs::ClientRecord net = networkAt(4321);
  // Without a lock direct I/O is anybody's.
  EXPECT_EQ(copyData(VOK_DIRECTIO, "PING", other), 5001);
  const auto lockId = static_cast<int32_t>(copyData(VOK_LOCK, "", client));
  ASSERT_NE(lockId, 0);

  // The right id from anybody else is refused, and the lock stays.
  EXPECT_EQ(copyData(VOK_UNLOCK, std::to_string(lockId), other), 1);
  EXPECT_EQ(send(VOK_UNLOCK, ptr(&net), lockId), 1);
  EXPECT_EQ(port.texts(), std::vector<std::string>{"<UNLOCKSTS>1"});
  EXPECT_EQ(log.count(tagged("VOK_UNLOCK rifiutato: non detiene il blocco", stranger)), 1u);
  EXPECT_EQ(userData.locked.load(), 1u);
  EXPECT_NE(queue.FindId(static_cast<uint32_t>(lockId)), 0);

  // So is direct I/O: no worker is made for it.
  EXPECT_EQ(copyData(VOK_DIRECTIO, "ESC", other), 0);
  EXPECT_EQ(send(VOK_DIRECTIO, ptr(&net), wt::asLParam("ESC")), 0);
  EXPECT_EQ(send(VOK_DIRECTIO, 0, wt::asLParam("ESC")), 0);  // no client at all
  // Still just the first PING from before the lock. Because refused requests use up no worker id,
  // the holder's request further down gets 5002.
  EXPECT_EQ(services.made.size(), 1u);
  EXPECT_EQ(log.count(tagged("VOK_DIRECTIO rifiutato: non detiene il blocco", stranger)), 1u);

  // The holder's own requests go through.
  EXPECT_EQ(copyData(VOK_DIRECTIO, "PING", client), 5002);
  EXPECT_EQ(services.made.back(), "dio:" + std::to_string(lockId) + ":PING");
  EXPECT_EQ(send(VOK_UNLOCK, ptr(&holder), lockId), 0);
  EXPECT_EQ(userData.locked.load(), 0u);
}

TEST_F(DispatcherTest, ARegisteredClientIsListedOnceAndTheListHasACap) {
  log::testing::LogCapture log;
  DispatcherSettings s = dispatcher.settings();
  s.maxClients = 3;
  dispatcher.setSettings(s);
  // Held by pointer so that the window can be destroyed in the middle of the test, as when a
  // client ends without unregistering.
  auto second = std::make_unique<wt::ScopedWindow>(clientClass.name());
  wt::ScopedWindow third{clientClass.name()}, fourth{clientClass.name()};
  const jobs::ClientRecord net = networkAt(4321);
  // Of the three rounds only the first adds entries. The other two find the client listed, answer
  // 1 all the same and log it, hence the two lines counted below.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(send(VOK_REGCLIENT, client, 2), 1);
    EXPECT_EQ(send(VOK_REGCLIENT, ptr(&net), 1), 1);
  }
  EXPECT_EQ(clients.Count(), 2);
  EXPECT_EQ(log.count(tagged("già registrato", jobs::localClient(client))), 2u);
  EXPECT_EQ(send(VOK_REGCLIENT, second->get(), 2), 1);
  // Full: refused while every listed client is alive.
  EXPECT_EQ(send(VOK_REGCLIENT, third, 2), 0);
  // The search for gone clients found nobody to drop, so the list is as long as before.
  EXPECT_EQ(clients.Count(), 3);
  EXPECT_EQ(log.count(tagged("VOK_REGCLIENT rifiutato: elenco dei client pieno",
                             jobs::localClient(third))),
            1u);
  EXPECT_EQ(send(VOK_REGCLIENT, client, 2), 1);  // a listed one still is
  // A local client whose window went without unregistering gives its place up.
  const uint32_t gone = second->get();
  second.reset();
  EXPECT_EQ(send(VOK_REGCLIENT, third, 2), 1);
  EXPECT_EQ(clients.Find(jobs::localClient(gone)), 0);
  // The order was client, network client, second. With the third entry dropped, the new client is
  // appended at position 3.
  EXPECT_EQ(clientAt(3).window, third.get());
  EXPECT_EQ(send(VOK_REGCLIENT, fourth, 2), 0);
  // The main window saw three rows added, the gone one removed (position 3), one more added.
  std::vector<UINT> rows;
  for (const Got& g : pump(mainBox, 5)) {
    // Packs a row message into one number: an added row has wParam 1 and lParam 0 and gives 10, a
    // removed one has wParam 0 and its position in lParam, so position 3 gives 3.
    if (g.msg == VOK_MW_CLIENTLIST) rows.push_back(static_cast<UINT>(g.wp * 10 + g.lp));
  }
  EXPECT_EQ(rows, (std::vector<UINT>{10, 10, 10, 3, 10}));
}

TEST_F(DispatcherTest, CopyDataCommandPrefixes) {
  const jobs::ClientRecord me = jobs::localClient(client);
  // The lock gives the commands an owner: onSendCommand files its jobs under the lock's client and
  // sends that client the extra information.
  send(VOK_LOCK, ptr(&me), 0);
  EXPECT_EQ(copyData(VOK_SENDCOMMAND, "WAIT;GETFISSTATUS", client), 1008);
  EXPECT_EQ(copyData(VOK_SENDCOMMAND, ";GETFISSTATUS", client), 1008);  // empty prefix: synchronous
  // A shortened prefix still runs the command in line; the 1008 comes from executeInLine, while a
  // worker would have answered with its id.
  EXPECT_EQ(copyData(VOK_SENDCOMMAND, "WA;BEEP", client), 1008);
  EXPECT_EQ(services.inLine.size(), 3u);
  const LRESULT id = copyData(VOK_SENDCOMMAND, "NOWAIT;OPENDRAWER;1", client);
  // The three synchronous commands made no worker, so the first asynchronous one gets the first
  // id.
  EXPECT_EQ(id, 5001);
  EXPECT_EQ(copyData(VOK_SENDCOMMAND, "wait;BEEP", client), 5002);     // the local form counts case
  EXPECT_EQ(copyData(VOK_SENDCOMMAND, "GETFISSTATUS", client), 2005);  // no prefix at all
  // Position 1 is the exclusive job of the lock; the command's job is queued behind it.
  EXPECT_EQ(queue.FindId(5001), 2);
  EXPECT_EQ(jobAt(2).state, jobs::kStateRunning);
  EXPECT_EQ(jobAt(2).client.window, client.get());  // the lock's client
  // The synchronous command forwarded its extra information to the lock's client.
  std::vector<Got> got = pump(clientBox, 3);
  ASSERT_GE(got.size(), 1u);
  EXPECT_EQ(got[0].dwData, VOK_EXTRAINFO);
  EXPECT_EQ(got[0].text, "41 Pronto");
}

TEST_F(DispatcherTest, FolderAnswersComeAsCopyDataWithoutNul) {
  send(VOK_GETFOLDERIN, client, 0);
  send(VOK_GETFOLDEROUT, client, 0);
  send(VOK_GETDTDFILE, client, 0);
  const std::vector<Got> got = pump(clientBox, 3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].dwData, VOK_GETFOLDERIN);
  EXPECT_EQ(got[0].text, "/srv/vok/io/IN");
  // The sender named in the copy-data message is the core window, so a client can tell who
  // answered.
  EXPECT_EQ(got[0].wp, core.hwnd());
  EXPECT_EQ(got[1].text, "/srv/vok/io/OUT");
  EXPECT_EQ(got[2].dwData, VOK_GETDTDFILE);
  EXPECT_EQ(got[2].text, "/srv/vok/VOKJob.dtd");
  // The retry count goes in the upper 16 bits and the time-out in the lower: 2 * 65536 + 6000 =
  // 137072.
  EXPECT_EQ(send(VOK_GETTIMEOUT, 0, 0), (2 << 16) | 6000);
}

TEST_F(DispatcherTest, JobsEndWithTheirNoticeToTheirClient) {
  const std::string job = "vm-ticket.xml";
  const LRESULT id = copyData(VOK_STARTEXECUTE, job + '\0', client);
  EXPECT_EQ(id, 5001);
  EXPECT_EQ(services.made.back(), "job:vm-ticket.xml");
  // The worker is resumed once, and only after its job is in the queue. Running earlier, it could
  // report to the core before its job could be found.
  EXPECT_EQ(services.resumed, 1);
  EXPECT_EQ(jobAt(1).state, jobs::kStateWaiting);

  // A question, then the end.
  send(VOK_TH_RQTOCLIENT, static_cast<WPARAM>(id), 1011);
  EXPECT_EQ(jobAt(1).state, jobs::kStateWaitingClient);
  EXPECT_EQ(send(VOK_REMOVEJOB, static_cast<WPARAM>(id), 0), 0);  // waiting for its client: kept
  // Has to exist before the answer is sent, since onSendToServer only opens the event and signals
  // nothing if it is not there. It is a manual-reset event and stays signalled until the check.
  sync::Handle ok = sync::CreateEvent(true, false, kClientOkEventName);
  send(VOK_SENDTOSERVER, static_cast<WPARAM>(id), 1);
  // No waiting time is needed: the event was set before the send above returned.
  EXPECT_EQ(sync::WaitForSingleObject(ok, 0), sync::WAIT_OBJECT_0);
  EXPECT_EQ(jobAt(1).state, jobs::kStateRunning);
  PostMessage(core.hwnd(), VOK_TH_ENDTHREAD, static_cast<WPARAM>(id), 0);
  std::vector<Got> got = pump(clientBox, 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].msg, VOK_QRYCLIENT);
  EXPECT_EQ(got[0].lp, 1011);
  EXPECT_EQ(got[1].msg, VOK_END);
  EXPECT_EQ(got[1].wp, static_cast<WPARAM>(id));
  EXPECT_EQ(got[1].lp, 0);
  EXPECT_EQ(queue.Count(), 0);

  // A path is not a job of the IN folder.
  EXPECT_EQ(copyData(VOK_STARTEXECUTE, "../etc/passwd", client), 0);
  // With the factory failing, the worker has id 0. onStartExecute then adds no job and answers 0,
  // the same answer as for the path above.
  services.failWorkers = true;
  EXPECT_EQ(copyData(VOK_STARTEXECUTE, "x.xml", client), 0);
  EXPECT_EQ(queue.Count(), 0);
}

// A job file's outcome is stored before its id is answered and again before its END goes out;
// VOK_JOBOUTCOME answers the queue's state while it runs and the stored outcome afterwards.
TEST_F(DispatcherTest, AJobFileIsRecordedBeforeItsClientHearsOfIt) {
  vok::testing::TempDir dir;
  outcomes::OutcomeStore store;
  ASSERT_TRUE(store.open(dir.file("VOKOutcomes.db"), 30));
  // From here on onStartExecute also stores each accepted job before it answers with the id.
  dispatcher.setOutcomeStore(&store);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(4100);
  const jobs::ClientRecord remote = jobs::networkClient(at);
  std::vector<std::string> seen;  // each datagram with the stored state at its sending
  // Runs inside the core's handler at the moment of sending, so it shows what a client would find
  // in the store if it asked as soon as the datagram reached it.
  port.onSend = [&](std::string_view text) {
    const size_t bracket = text.find('>');
    // The job id follows the closing bracket, as in "<START>5001"; stoul stops at the first
    // character that is not a digit.
    const auto id = static_cast<uint32_t>(std::stoul(std::string(text.substr(bracket + 1))));
    const std::optional<outcomes::OutcomeRecord> r = store.find(id);
    seen.push_back(std::string(text.substr(0, bracket + 1)) +
                   (r ? std::to_string(r->state) + "-" + std::to_string(r->code) : "none"));
  };
  // Asks as a client would, by message, and unpacks the answer, so that packing and unpacking are
  // covered too.
  const auto outcome = [&](LRESULT id) {
    return protocol::unpackJobOutcome(send(VOK_JOBOUTCOME, static_cast<WPARAM>(id), 0));
  };

  const LRESULT id = send(VOK_STARTEXECUTE, ptr(&remote), wt::asLParam("PC2-scontrino.xml"));
  ASSERT_NE(id, 0);
  // The fake worker never starts, so the job stays waiting in the queue and is reported as queued.
  EXPECT_EQ(outcome(id), (protocol::JobOutcome{protocol::kOutcomeQueued, 0}));
  send(VOK_TH_RQTOCLIENT, static_cast<WPARAM>(id), 1011);
  EXPECT_EQ(outcome(id), (protocol::JobOutcome{protocol::kOutcomeWaitingClient, 0}));
  send(VOK_TH_ENDTHREAD, static_cast<WPARAM>(id), 1004);
  EXPECT_EQ(outcome(id), (protocol::JobOutcome{protocol::kOutcomeEnded, 1004}));
  // At the question the store still holds 1-0, although the query above answered that the job
  // waits for its client: the live state comes from the queue. At <END> the stored state and code
  // are already the final ones.
  EXPECT_EQ(seen, (std::vector<std::string>{"<START>1-0", "<QRYCLIENT>1-0", "<END>4-1004"}));
  const std::optional<outcomes::OutcomeRecord> r = store.find(static_cast<uint32_t>(id));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->jobFile, "PC2-scontrino.xml");
  EXPECT_EQ(r->resultFile, "PC2-scontrino.out");
  EXPECT_EQ(r->client, jobs::clientText(remote));

  // Commands are no job files: nothing is kept of them once they ended.
  send(VOK_LOCK, ptr(&remote), 1);
  const LRESULT cmd = send(VOK_SENDCOMMAND, 0, wt::asLParam("GETFISSTATUS"));
  ASSERT_NE(cmd, 0);
  // Asynchronous commands enter the queue in the running state, unlike job files, which start as
  // waiting.
  EXPECT_EQ(outcome(cmd), (protocol::JobOutcome{protocol::kOutcomeRunning, 0}));
  send(VOK_TH_ENDCOMMAND, static_cast<WPARAM>(cmd), 0);
  EXPECT_EQ(outcome(cmd), protocol::JobOutcome{});
  EXPECT_FALSE(store.find(static_cast<uint32_t>(cmd)));
  // The exclusive job of the lock is none either.
  EXPECT_EQ(outcome(static_cast<LRESULT>(userData.Hook())), protocol::JobOutcome{});
  // The store is a local of this test while the dispatcher lives on until the fixture is
  // destroyed, so the pointer has to be withdrawn first.
  dispatcher.setOutcomeStore(nullptr);
}

TEST_F(DispatcherTest, CommandAndDirectIoEndsCarryTheirExtraInformation) {
  const jobs::ClientRecord me = jobs::localClient(client);
  send(VOK_LOCK, ptr(&me), 0);
  const LRESULT cmd = copyData(VOK_SENDCOMMAND, "NOWAIT;GETINFO;12", client);
  // Replaces the text before either end is reported, so both notices are preceded by the same
  // text, which textsBefore counts.
  services.extra = "CORVO";
  // Sent rather than posted, so the core has handled each before the test goes on.
  send(VOK_TH_ENDCOMMAND, static_cast<WPARAM>(cmd), 0);
  int32_t result = -1;
  const LRESULT dio = directIoFromWorker("ESC", &result);
  // Handing the text to the box does not end the job. It stays in the queue until the box's answer
  // has come back.
  EXPECT_EQ(jobAt(queue.FindId(static_cast<uint32_t>(dio))).state, jobs::kStateWaiting);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(sinks.directIoPending(), 1);
  boxAnswers("ACK ESC");
  ASSERT_EQ(noEvents.ended.size(), 1u);
  EXPECT_EQ(noEvents.ended[0], std::make_pair(static_cast<uint32_t>(dio), 0));
  send(VOK_TH_ENDDIRECT, static_cast<WPARAM>(dio), 0);  // as the server posts the box's answer
  // Four messages: an extra-information text and an end notice for the command, and the same pair
  // for the direct I/O.
  std::vector<Got> got = pump(clientBox, 4);
  ASSERT_EQ(got.size(), 4u);
  // Each end notice comes after its extra information (sent before the notice is posted; sent
  // messages run before posted ones, so the two ends may follow both texts).
  auto position = [&](UINT msg) {
    for (size_t i = 0; i < got.size(); ++i) {
      if (got[i].msg == msg) return i;
    }
    // The size stands for not found, which the ASSERT_LT checks below turn into a failure before
    // the index is used.
    return got.size();
  };
  auto textsBefore = [&](size_t end) {
    int n = 0;
    for (size_t i = 0; i < end && i < got.size(); ++i)
      n += got[i].dwData == VOK_EXTRAINFO && got[i].text == "CORVO";
    return n;
  };
  const size_t endCommand = position(VOK_ENDCOMMAND);
  const size_t endDirect = position(VOK_ENDDIRECT);
  ASSERT_LT(endCommand, got.size());
  ASSERT_LT(endDirect, got.size());
  EXPECT_EQ(got[endCommand].wp, static_cast<WPARAM>(cmd));
  EXPECT_EQ(got[endDirect].wp, static_cast<WPARAM>(dio));
  EXPECT_GE(textsBefore(endCommand), 1);
  // Both texts were sent before the notice for the direct I/O was posted, so the exact number is
  // known here. The command's own end may be seen after one text or after two.
  EXPECT_EQ(textsBefore(endDirect), 2);
  EXPECT_EQ(queue.Count(), 1);  // the exclusive job stays

  services.boxTakes = false;
  // With the box not taking the text, the result comes back at once. The message is sent from the
  // test's own thread, which is entered for no job.
  send(VOK_TH_DIRECTIO, ptr("ESC"), wt::asLParam(&result));
  EXPECT_EQ(result, 2000);
}

TEST_F(DispatcherTest, AWorkersEndNeverEndsTheLockOfTheSameId) {
  // A worker made under the lock's id is given up for another; an end that names the lock id
  // then ends nothing, and the command's own end reaches its job.
  userData.lockHook = 7001;
  const jobs::ClientRecord me = jobs::localClient(client);
  ASSERT_EQ(send(VOK_LOCK, ptr(&me), 0), 7001);
  // The next worker would get 7001, the lock's id. It is dropped, and its replacement gets 7002.
  services.nextId = 7000;
  const LRESULT cmd = copyData(VOK_SENDCOMMAND, "NOWAIT;BEEP", client);
  ASSERT_EQ(cmd, 7002);
  send(VOK_TH_ENDCOMMAND, 7001, 1008);
  // Both entries are still there, the lock's exclusive job and the command's: the end that named
  // 7001 removed neither.
  EXPECT_EQ(queue.Count(), 2);
  send(VOK_TH_ENDCOMMAND, 7002, 1008);
  ASSERT_EQ(queue.Count(), 1);
  EXPECT_EQ(jobAt(1).state, jobs::kStateExclusive);
  // An answer of the box that no request awaited ends nothing.
  send(VOK_TH_ENDDIRECT, 0, 0);
  EXPECT_EQ(queue.Count(), 1);
  std::vector<Got> got = pump(clientBox, 1);
  // One notice only, for 7002. The ends naming the lock's id and job 0 told the client nothing.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, VOK_ENDCOMMAND);
  EXPECT_EQ(got[0].wp, 7002u);
  EXPECT_EQ(got[0].lp, 1008);
  EXPECT_EQ(send(VOK_UNLOCK, ptr(&me), 7001), 0);
  EXPECT_EQ(queue.Count(), 0);
}

TEST_F(DispatcherTest, AServerJobEndsWithATestResultForTheMainWindow) {
  // Window 0 marks a job of the server itself. There is no client window to notify, so the result
  // goes to the main window.
  const jobs::ClientRecord server = jobs::localClient(0);
  const LRESULT id = send(VOK_STARTEXECUTE, ptr(&server), wt::asLParam("Test-gen.xml"));
  PostMessage(core.hwnd(), VOK_TH_ENDTHREAD, static_cast<WPARAM>(id), 0);
  bool seen = false;
  // The main window also receives status, count and list messages, so the box is searched instead
  // of relying on a position.
  wt::pumpUntil([&] {
    for (const Got& g : mainBox) seen |= g.msg == VOK_MW_TESTRESULT;
    return seen;
  });
  for (const Got& g : mainBox) {
    if (g.msg != VOK_MW_TESTRESULT) continue;
    EXPECT_EQ(g.text, "Risultato del test");
    // The job ended with 0; record() put the result from the heap record into lp, and there it
    // reads 1000.
    EXPECT_EQ(g.lp, 1000);  // success shows as 1000
  }
  EXPECT_TRUE(seen);
}

TEST_F(DispatcherTest, SessionTimeOutDropsTheLockUnlessAJobRuns) {
  userData.sessionTimeOut = 50;
  const jobs::ClientRecord me = jobs::localClient(client);
  send(VOK_LOCK, ptr(&me), 0);
  // Moves the start of the session 1000 ticks back, well past the limit of 50, so nothing has to
  // be waited for. This must follow the lock, which stamps the start itself.
  userData.sessionStart = clock::tickCount() - 1000;
  userData.inUse = 1;
  // The timer message is sent by hand, so the check runs now and not when the real timer is due.
  send(WM_TIMER, kSessionTimerId, 0);
  EXPECT_EQ(userData.locked.load(), 1u);  // extended
  // Being in use, the session was not ended but started anew: its age is below the 1000 ticks set
  // above.
  EXPECT_LT(clock::ticksSince(userData.sessionStart.load()), 1000u);
  userData.inUse = 0;
  // Set back a second time because the extension had renewed the start. Now nothing is in use, and
  // the same message drops the lock along with its job.
  userData.sessionStart = clock::tickCount() - 1000;
  send(WM_TIMER, kSessionTimerId, 0);
  EXPECT_EQ(userData.locked.load(), 0u);
  EXPECT_EQ(userData.lockHook.load(), 0u);
  EXPECT_EQ(queue.Count(), 0);
  std::vector<Got> got = pump(clientBox, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].dwData, VOK_SERVEREVENT);
  EXPECT_EQ(got[0].text, "KILL-SESSION");
}

TEST_F(DispatcherTest, CloseTellsEveryClientAndReleasesTheLibraries) {
  send(VOK_REGCLIENT, client, 2);
  // Sent to the core window itself, not to the main window, so the handler has finished and the
  // window is gone when the call returns.
  send(WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(core.hwnd()));
  EXPECT_EQ(services.releases, 1);
  EXPECT_EQ(services.closes, 1);
  std::vector<Got> got = pump(clientBox, 1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].dwData, VOK_SERVEREVENT);
  EXPECT_EQ(got[0].text, "END-APPSERVER");
}

TEST_F(DispatcherTest, TheGateWritesEachMessagesLineOnceBeforeItsHandler) {
  log::testing::LogCapture log;
  const auto hex = [](uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return std::string(text);
  };
  const std::string me = hex(client.get());
  const auto lockId = static_cast<int32_t>(copyData(VOK_LOCK, "", client));
  ASSERT_NE(lockId, 0);
  copyData(VOK_SENDCOMMAND, "WAIT;GETFISSTATUS", client);
  const auto cmd = static_cast<uint32_t>(copyData(VOK_SENDCOMMAND, "NOWAIT;BEEP", client));
  send(VOK_TH_ENDCOMMAND, cmd, 0);
  int32_t result = 0;
  send(VOK_TH_EXECUTECMD, ptr("BEEP"), wt::asLParam(&result));
  send(VOK_GETTIMEOUT, 3, 4);
  // A message without a handler. Any line it wrote would break the exact total at the end of the
  // test.
  send(WM_USER + 999, 0, 0);  // no route: nothing written
  copyData(VOK_UNLOCK, std::to_string(lockId), client);
  const std::vector<std::string> lines{
      "Ricevuto WM_COPYDATA - VOK_LOCK",
      "Ricevuto VOK_LOCK: Client: " + me,
      ">>LOCK Periphericals: " + std::to_string(lockId),
      "Ricevuto WM_COPYDATA - VOK_SENDCOMMAND",
      "Ricevuto VOK_SENDCOMMAND: GETFISSTATUS, wParam: 1",
      "Ricevuto VOK_SENDCOMMAND: BEEP, wParam: 0",
      "Ricevuto VOK_TH_ENDCOMMAND, Client: " + me,
      "VokCore: VOK_TH_EXECUTECMD",
      "Ricevuto VOK_GETTIMEOUT: wParam 3, lparam: 4",
      "Ricevuto WM_COPYDATA - VOK_UNLOCK",
      "Ricevuto VOK_UNLOCK: Client: " + me,
      "Ricevuto VOK_UNLOCK: lParam: " + std::to_string(lockId),
      "ECR locked",
      ">>UNLOCK Periphericals: " + std::to_string(lockId),
      ">>UNLOCK Status: 0",
  };
  EXPECT_TRUE(log.inOrder(lines)) << ::testing::PrintToString(log.lines());
  // The received lines are checked for being written exactly once. The copy-data lines are left
  // out because VOK_SENDCOMMAND came that way twice, which is checked separately.
  for (const std::string& line : lines) {
    if (line.rfind("Ricevuto", 0) == 0 && line.find("COPYDATA") == std::string::npos) {
      EXPECT_EQ(log.count(line), 1u) << line;
    }
  }
  EXPECT_EQ(log.count("Ricevuto WM_COPYDATA - VOK_SENDCOMMAND"), 2u);
  // The list names 15 lines and the log has 16: the additional one is the second copy-data line of
  // VOK_SENDCOMMAND. Any further or doubled line fails here.
  EXPECT_EQ(log.lines().size(), lines.size() + 1) << ::testing::PrintToString(log.lines());
}

TEST_F(DispatcherTest, CheckWindowAnswersStateBuildAliveAndRefusals) {
  CheckWindow check(182);
  ASSERT_TRUE(check.start());
  serverState() = kStateStarting;
  EXPECT_EQ(SendMessage(check.window(), VOK_GETSTATE, 0, 0), 33);
  serverState() = kStateReady;
  EXPECT_EQ(SendMessage(check.window(), VOK_GETSTATE, 0, 0), 34);
  EXPECT_EQ(SendMessage(check.window(), VOK_SERVERINFO, 0, 0), 182);
  EXPECT_EQ(SendMessage(check.window(), VOK_ALIVE, 0, 0), 1);
  protocol::refusedDatagrams() = 41;
  EXPECT_EQ(SendMessage(check.window(), VOK_GETREFUSED, 0, 0), 41);
  // 2 to the power of 40 does not fit the answer; cutting off the upper bits would give 0, as if
  // nothing had been refused. The answer is held at 2147483647 instead.
  protocol::refusedDatagrams() = uint64_t{1} << 40;  // held at the largest 32-bit number
  EXPECT_EQ(SendMessage(check.window(), VOK_GETREFUSED, 0, 0), INT32_MAX);
  check.stop();
  // After stop() the window can no longer be found by its class, so another process looking for it
  // would see no server.
  EXPECT_EQ(FindWindow(kCheckWindowClass, nullptr), 0u);
}

// A lock id drawn equal to a running job's id is drawn again: UNLOCK then ends the lock and
// leaves the job alone.
TEST_F(DispatcherTest, ALockIdNeverNamesARunningJob) {
  const LRESULT job = copyData(VOK_STARTEXECUTE, std::string("vm-a.xml") + '\0', client);
  ASSERT_EQ(job, 5001);
  std::vector<uint32_t> draws{5001, 5001, 777};
  size_t next = 0;
  // Hands out the prepared draws in order and then repeats the last one. Two collisions in a row
  // show that drawing again is not limited to a single retry.
  userData.SetIdSource([&] { return draws[std::min(next++, draws.size() - 1)]; });
  const jobs::ClientRecord me = jobs::localClient(client);
  const auto lockId = static_cast<uint32_t>(send(VOK_LOCK, ptr(&me), 0));
  EXPECT_EQ(lockId, 777u);
  EXPECT_EQ(queue.FindId(777), 2);
  EXPECT_EQ(send(VOK_UNLOCK, ptr(&me), lockId), 0);
  EXPECT_EQ(queue.Count(), 1);
  EXPECT_EQ(queue.FindId(5001), 1);
}

// A worker whose thread id is the lock id is given up before it runs and another one is made:
// the command's job and the lock's exclusive job stay apart.
TEST_F(DispatcherTest, AWorkerIdNeverNamesTheLock) {
  // The lock always gets 5001, which is also the id the first worker will have.
  userData.SetIdSource([] { return 5001u; });
  const jobs::ClientRecord me = jobs::localClient(client);
  ASSERT_EQ(send(VOK_LOCK, ptr(&me), 0), 5001);
  const LRESULT cmd = copyData(VOK_SENDCOMMAND, "NOWAIT;OPENDRAWER;1", client);
  EXPECT_EQ(cmd, 5002);
  // Two workers for one command: the first came out with the lock's id, the second replaced it.
  ASSERT_EQ(services.stops.size(), 2u);
  EXPECT_TRUE(services.stops[0]->stopRequested());  // the worker of 5001 never runs
  EXPECT_FALSE(services.stops[1]->stopRequested());
  // Only the replacement was resumed, so the worker that was given up did no work.
  EXPECT_EQ(services.resumed, 1);
  EXPECT_EQ(queue.FindId(5001), 1);
  EXPECT_EQ(queue.FindId(5002), 2);
  EXPECT_EQ(send(VOK_UNLOCK, ptr(&me), 5001), 0);
  EXPECT_EQ(queue.FindId(5002), 1);  // the command's job is still there
}

}  // namespace
}  // namespace vok::core
