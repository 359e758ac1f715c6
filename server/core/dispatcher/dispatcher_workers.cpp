// The notices of the workers, the event sinks and the dialogs to the core window: the ends of
// jobs, client questions, the device calls the workers ask for, and the connections' upkeep.
#include <memory>

#include "lib/wire/messages.h"
#include "platform/sync.h"
#include "server/base/jobs/client_notice.h"
#include "server/base/outcomes/job_outcomes.h"
#include "server/core/dispatcher/dispatcher.h"
#include "server/core/dispatcher/dispatcher_call.h"
#include "server/core/dispatcher/server_state.h"
#include "server/core/dispatcher/test_result.h"

namespace vok::core {

using win::LRESULT;
using namespace dispatch;

namespace {

// The job's end notice by the worker notice that reported it.
const jobs::JobNotice& endNoticeOf(win::UINT msg) {
  if (msg == VOK_TH_ENDCOMMAND) return jobs::kNoticeEndCommand;
  if (msg == VOK_TH_ENDDIRECT) return jobs::kNoticeEndDirect;
  return jobs::kNoticeEnd;
}

// Where a worker's result goes: the 32-bit cell its message points to.
void storeResult(uint64_t cell, int32_t value) {
  if (int32_t* result = pointerOf<int32_t>(cell)) *result = value;
}

}  // namespace

LRESULT Dispatcher::onEndOfJob(const Call& c) {
  if (c.msg == VOK_TH_ENDTHREAD && settings_.dinamicComm) services_.closeConnections();
  std::unique_ptr<jobs::JobRecord> job;
  int32_t count = 0;
  int32_t position = 0;
  {
    jobs::ListLock<jobs::JobQueue> hold(jobs_);
    // The job the worker's id names (for a direct-I/O end, the request the box answered); a
    // worker's end never ends a lock's exclusive job.
    position = jobs_.FindWorker(static_cast<uint32_t>(c.wp));
    job = jobs_.RemoveAt(position);
    job->state = jobs::kStateEnded;
    job->result = l32(c.lp);
    job->thread.reset();
    count = jobs_.Count();
  }
  // A job file's outcome is kept before its client hears of it.
  if (c.msg == VOK_TH_ENDTHREAD && outcomes_)
    outcomes::recordJobEnded(*outcomes_, static_cast<uint32_t>(c.wp), l32(c.lp));
  postMain(VOK_MW_JOBCOUNT, static_cast<win::WPARAM>(count), 0);
  const jobs::ClientRecord& client = job->client;
  if (c.msg != VOK_TH_ENDTHREAD) forwardExtraInfo(client);
  if (client.mode == jobs::kModeLocal && client.window == 0) {
    // A job the server started itself: its result for the main window's message dialog.
    auto record = std::make_unique<TestResultRecord>();
    record->result = job->result != 0 ? job->result : kTestResultSuccess;
    if (main_ != 0 && win::PostMessage(main_, VOK_MW_TESTRESULT, wordOf(record.get()), 0)) {
      [[maybe_unused]] TestResultRecord* handedOver = record.release();
    }
  } else {
    jobs::notifyClient(client, endNoticeOf(c.msg), job->id, job->result);
  }
  if (position != 0) postMain(VOK_MW_JOBLIST, kListRowRemoved, position);
  return 0;
}

LRESULT Dispatcher::onRequestToClient(const Call& c) {
  const auto jobId = static_cast<uint32_t>(c.wp);
  log::WriteLogF(kL, "Thread : %d", static_cast<int>(jobId));
  log::WriteLogF(kL, "  >> has required to client for error code : %d", l32(c.lp));
  jobs::ClientRecord client;
  {
    jobs::ListLock<jobs::JobQueue> hold(jobs_);
    jobs::JobRecord* job = jobs_.GetAt(jobs_.FindId(jobId));
    if (job == nullptr) return 0;  // no such job: nobody to ask
    job->state = jobs::kStateWaitingClient;
    client = job->client;
  }
  jobs::notifyClient(client, jobs::kNoticeQueryClient, jobId, l32(c.lp));
  return 0;
}

LRESULT Dispatcher::onExecuteCommand(const Call& c) {
  const char* line = pointerOf<const char>(c.wp);
  const uint32_t word = services_.executeCommand(line != nullptr ? line : "");
  storeResult(static_cast<uint64_t>(c.lp), static_cast<int32_t>(word));
  const sync::Handle done = sync::OpenEvent(kPiggyCmdEventName);
  if (done) sync::SetEvent(done);
  return 0;
}

LRESULT Dispatcher::onOpenFiscalControl(const Call& c) {
  storeResult(c.wp, services_.openFiscalControl());
  return 0;
}

LRESULT Dispatcher::onCheckFiscalStatus(const Call& c) {
  storeResult(c.wp, services_.checkFiscalStatus());
  return 0;
}

LRESULT Dispatcher::onUpdateConnection(const Call& c) {
  services_.updateConnection(static_cast<int>(c.wp), c.lp != 0);
  postMain(VOK_MW_COMPONENTS, wordOf(services_.componentStatusList()), 0);
  return 0;
}

LRESULT Dispatcher::onThreadDirectIo(const Call& c) {
  const auto cell = static_cast<uint64_t>(c.lp);
  storeResult(cell, 0);
  const char* text = pointerOf<const char>(c.wp);
  if (text != nullptr && services_.directIo(text)) {
    // The sender is the direct-I/O worker: the box's answer to this text ends its job.
    sinks_.directIoSent(services_.jobOfWorkerThread(win::sendingThreadId()));
  } else {
    storeResult(cell, kDirectIoNotSent);
  }
  return 0;
}

LRESULT Dispatcher::onCheckDirectIo(const Call&) {
  return sinks_.directIoMaySend() ? kDirectIoMayGo : kRefused;
}

LRESULT Dispatcher::onRedoConnection(const Call& c) {
  const int32_t outcome = services_.redoConnections();
  serverState() = outcome == kAllComponentsWorking ? kStateReady : kStateComponentError;
  if (c.wp != 0)
    win::PostMessage(static_cast<win::HWND>(c.wp), VOK_TH_REDOCONNECTION_DONE,
                     static_cast<win::WPARAM>(outcome), 0);
  return 0;
}

LRESULT Dispatcher::onRedoBoxConnection(const Call&) {
  serverState() = kStateStarting;
  services_.redoBoxConnection();
  return 0;
}

LRESULT Dispatcher::onEndRtCommand(const Call&) {
  // The message has no sender in the system, and it never names the client to tell: the
  // gate's log line is all it leaves.
  return 0;
}

LRESULT Dispatcher::onGetEcrInfo(const Call& c) {
  jobs::ListLock<jobs::JobQueue> hold(jobs_);
  if (jobs_.Count() != 0) return 0;
  services_.refreshRegisterInformation(services_.componentsWorking() && c.wp != 0);
  return 0;
}

}  // namespace vok::core
