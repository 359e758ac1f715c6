/*
 * Plays the core for job and command workers in tests, on a thread of its own. start() fills the
 * command table, launches run() and waits; run() builds the controls, publishes them through
 * workerContext() and serves messages until stop() makes it quit. handle() offers each message to
 * the test's override first, then executes lines, answers workers or updates the job queue.
 * TestClient is the other end, served on the test's thread, which must pump messages for questions
 * and end notices to arrive.
 */
#include "server/exec/job_thread/core_window_fixture.h"

#include <cstring>
#include <memory>

#include "lib/cmdfile/vokcmd.h"
#include "lib/codes/result_codes.h"
#include "lib/wire/messages.h"
#include "lib/xmljob/vokxml.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "server/base/jobs/client_notice.h"
#include "server/base/log/log.h"
#include "server/exec/device_manager/device_manager.h"
#include "server/exec/ecr_properties/ecr_properties.h"
#include "server/exec/executor/execution_devices.h"
#include "server/exec/executor/executor.h"
#include "server/exec/executor/extra_info.h"
#include "server/exec/job_thread/inline_command.h"
#include "server/exec/job_thread/worker_context.h"
#include "server/exec/job_thread/worker_threads.h"
#include "server/exec/topup_chipcard/topup_chipcard.h"
#include "server/exec/work_session/fiscal_state.h"

namespace vok::exec::testing {

namespace {
constexpr const char* kClientClass = "JobTestClient";
constexpr win::UINT kRunWork = win::WM_APP + 1;  // wParam: the work to run on the core thread
constexpr uint32_t kPumpStepMs = 20;

const char* textOf(win::LPARAM lp) { return reinterpret_cast<const char*>(lp); }
}  // namespace

// The controls and what is made of them, on the core thread.
struct CoreWindowFixture::Devices {
  // Order matters: async and execution are built from manager and statuses, and the executor, made
  // last in run(), is destroyed before everything it was given.
  devices::ComponentStatusList statuses;
  devices::DeviceManager manager;
  ecr::EcrProperties properties;
  topup::TopUpChipCard async{manager};
  ManagerDevices execution{manager, statuses};
  std::unique_ptr<CommandExecutor> executor;
};

bool CoreWindowFixture::start(const std::string& propertiesFile) {
  // run() hands commands_.data() to the executor and the worker context, so the table must not be
  // resized while the thread lives.
  commands_.resize(static_cast<size_t>(GetCommandNumber()));
  if (GetCommandList(commands_.data()) != 0) return false;
  (void)InitCmdFile(commands_.data(), static_cast<int32_t>(commands_.size()));
  const int32_t xml = InitVOKXML(commands_.data(), static_cast<int32_t>(commands_.size()));
  if (xml != VOKXML_OK && xml != VOKXML_ALREADY_INITIALISED) return false;
  std::promise<bool> ready;
  std::future<bool> started = ready.get_future();
  // The thread needs its own copy of propertiesFile because it outlives this call; ready belongs
  // to this frame, so run() must not use it once it is fulfilled.
  thread_ = std::thread([this, propertiesFile, &ready] { run(propertiesFile, &ready); });
  if (!started.get()) {
    stop();
    return false;
  }
  return true;
}

void CoreWindowFixture::stop() {
  if (!thread_.joinable()) return;
  // Workers still running end on their own once the core is gone (their sends fail).
  (void)workerThreads().waitAll(30000);
  // PostQuitMessage() ends the loop of the thread that calls it, hence the detour through
  // onCore().
  onCore([] { win::PostQuitMessage(0); });
  thread_.join();
  WorkerContext& c = workerContext();
  // properties and executor pointed into the frame of run(), which is gone after the join;
  // registerItem() and isFiscalCommand() test for null.
  c.coreWindow = 0;
  c.properties = nullptr;
  c.executor = nullptr;
  c.commandList = nullptr;
  c.workingMode = 0;
  (void)ReleaseVOKXML();
  (void)ReleaseCmdFile();
}

void CoreWindowFixture::run(const std::string& propertiesFile, std::promise<bool>* ready) {
  threadId_ = win::currentThreadId();
  win::WNDCLASS wc;
  wc.lpfnWndProc = [this](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    return handle(h, m, w, l);
  };
  wc.lpszClassName = core::kCoreWindowClass;
  (void)win::RegisterClass(wc);
  Devices devices;
  devices.manager.setConnectionSetups(&devices.async);
  devices.manager.setAnswerBuffer(extraInfo().buffer());
  window_ = win::CreateWindow(core::kCoreWindowClass, "");
  bool ok = window_ != 0;
  if (ok) {
    devices.manager.setNoticeWindows(window_, 0);
    ok = devices.manager.LoadControls(devices.statuses) == codes::kOk;
  }
  if (ok) {
    // Success is 1 here but kOk for LoadControls(). A failure does not skip the refresh or the
    // executor below; it keeps ok false, so neither is published.
    ok = devices.manager.OpenConnections(devices.statuses) == 1;
    devices.properties.setControls(&devices.manager);
    ok = ok && devices.properties.SetPropertiesFile(propertiesFile) == 1;
    devices.properties.RefreshEcrProperties(true);
    devices.executor = std::make_unique<CommandExecutor>(commands_.data(), devices.execution,
                                                         &devices.properties, devices.async);
  }
  if (ok) {
    devices_ = &devices;
    WorkerContext& c = workerContext();
    c.commandList = commands_.data();
    c.properties = &devices.properties;
    c.executor = devices.executor.get();
    c.workingMode = devices.manager.ReadWorkingMode();
    c.coreWindow = window_;
  }
  // The thread mutex exists for as long as the core does, as the dispatcher makes it.
  const sync::Handle threadMutex = sync::CreateMutex(false, core::kThreadMutexName);
  // Comes after the context and the mutex are in place, because start() returns on it and workers
  // may be created right then.
  ready->set_value(ok);
  if (ok) {
    win::MSG msg;
    while (win::GetMessage(&msg, 0, 0, 0) > 0) {
      // A thread message has no window, so DispatchMessage() would reach no procedure; the work is
      // called here instead.
      if (msg.hwnd == 0 && msg.message == kRunWork) {
        (*reinterpret_cast<const std::function<void()>*>(msg.wParam))();
        continue;
      }
      win::DispatchMessage(&msg);
    }
  }
  devices_ = nullptr;
  if (window_ != 0) win::DestroyWindow(window_);
  // The class's procedure holds this fixture: the next fixture registers its own.
  (void)win::UnregisterClass(core::kCoreWindowClass);
  (void)devices.manager.CloseConnections(true);
}

void CoreWindowFixture::setOverride(Override o) {
  std::lock_guard guard(lock_);
  override_ = std::move(o);
}

std::vector<std::string> CoreWindowFixture::executedLines() {
  std::lock_guard guard(lock_);
  return executed_;
}

void CoreWindowFixture::clearExecutedLines() {
  std::lock_guard guard(lock_);
  executed_.clear();
}

// Must not be called on the core thread, which would then wait for a message that its own loop has
// to take.
void CoreWindowFixture::onCore(const std::function<void()>& work) {
  sync::Handle done = sync::CreateEvent(true, false);
  const std::function<void()> wrapped = [&] {
    work();
    sync::SetEvent(done);
  };
  win::PostThreadMessage(threadId_, kRunWork, reinterpret_cast<win::WPARAM>(&wrapped), 0);
  (void)sync::WaitForSingleObject(done, sync::kInfinite);
}

std::string CoreWindowFixture::ecrItem(int item) {
  std::string value;
  onCore([&] { (void)devices_->properties.GetEcrItem(item, value); });
  return value;
}

win::LRESULT CoreWindowFixture::enterWorkerJob(
    jobs::JobRecord job, const std::function<std::optional<SuspendedWorker>()>& make) {
  std::optional<SuspendedWorker> worker;
  const uint32_t id = queue_.AddUnderFreeId(std::move(job), [&] {
    worker = make();
    return worker ? jobs::IdCandidate{worker->threadId, worker->handle} : jobs::IdCandidate{};
  });
  // Resumed only once its record is in the queue, since the worker's messages have the job looked
  // up by this id.
  if (id != 0) (void)workerThreads().resume(id);
  return id;
}

win::LRESULT CoreWindowFixture::startExecute(const jobs::ClientRecord& client, const char* name) {
  jobs::JobRecord job;
  job.client = client;
  job.state = jobs::kStateWaiting;
  job.fileName = name;
  return enterWorkerJob(std::move(job), [name] { return createJobThread(name); });
}

win::LRESULT CoreWindowFixture::sendCommand(bool wait, const char* line) {
  jobs::EcrUserData& user = jobs::ecrUserData();
  if (wait) {
    // inUse makes VOK_LOCK refuse while the line runs. kConfirmNo is needed because this thread
    // relays the client's answer and could not do so while waiting for it.
    user.inUse = 1;
    const int32_t result = ExecuteInLineCommand(user.Hook(), line, nullptr, kConfirmNo);
    user.inUse = 0;
    return result;
  }
  const uint32_t lockId = user.Hook();
  jobs::JobRecord job;
  {
    // GetAt() points into the queue, so the client is copied under the list lock. This way the
    // locking client gets the command's end notice.
    jobs::ListLock guard(queue_);
    if (const jobs::JobRecord* exclusive = queue_.GetAt(queue_.FindId(lockId)))
      job.client = exclusive->client;
  }
  job.state = jobs::kStateRunning;
  job.fileName = line;
  return enterWorkerJob(std::move(job),
                        [lockId, line] { return createCommandThread(lockId, line); });
}

// The end of a job: removed from the queue, its client told (with the extra information
// first for a command).
win::LRESULT CoreWindowFixture::endJob(win::UINT msg, uint32_t id, int32_t result) {
  // The record is taken out under the list lock, but the client is told after its release, so a
  // slow client does not keep others from the queue.
  std::unique_ptr<jobs::JobRecord> job;
  {
    jobs::ListLock guard(queue_);
    job = queue_.RemoveAt(queue_.FindId(id));
  }
  const bool command = msg == core::VOK_TH_ENDCOMMAND;
  if (command && job->client.mode == jobs::kModeLocal && !extraInfo().empty()) {
    // text and cds can be locals because SendMessage() returns only after the client has handled
    // them. The size leaves out the terminating zero.
    const std::string text = extraInfo().text();
    win::COPYDATASTRUCT cds{core::VOK_EXTRAINFO, static_cast<uint32_t>(text.size()), text.data()};
    win::SendMessage(job->client.window, win::WM_COPYDATA, window_,
                     reinterpret_cast<win::LPARAM>(&cds));
  }
  jobs::notifyClient(job->client, command ? jobs::kNoticeEndCommand : jobs::kNoticeEnd, id, result);
  return 0;
}

win::LRESULT CoreWindowFixture::handle(win::HWND hwnd, win::UINT msg, win::WPARAM wp,
                                       win::LPARAM lp) {
  // Copied under the lock but called outside it, so a hook may itself call setOverride() or
  // executedLines() without deadlock.
  Override hook;
  {
    std::lock_guard guard(lock_);
    hook = override_;
  }
  win::LRESULT overridden = 0;
  if (hook && hook(msg, wp, lp, &overridden)) return overridden;

  jobs::EcrUserData& user = jobs::ecrUserData();
  switch (msg) {
    case core::VOK_TH_EXECUTECMD: {
      const char* line = textOf(static_cast<win::LPARAM>(wp));
      {
        std::lock_guard guard(lock_);
        executed_.emplace_back(line);
      }
      *reinterpret_cast<int32_t*>(lp) =
          static_cast<int32_t>(devices_->executor->ExecuteCommand(line));
      // Signalled after the result word is written, because executePosted() reads the word as soon
      // as it wakes. A line that was sent needs no event.
      if (sync::Handle piggy = sync::OpenEvent(core::kPiggyCmdEventName)) sync::SetEvent(piggy);
      return 0;
    }
    case core::VOK_TH_CHECKFISSTATUS:
      *reinterpret_cast<int32_t*>(wp) =
          SessionStatusForMessage(devices_->manager, workerContext().workingMode.load());
      return 0;
    case core::VOK_TH_OPENFISCONTROL:
      if (workerContext().workingMode.load() != devices::kModeManagement) {
        *reinterpret_cast<int32_t*>(wp) =
            ReopenFiscalForMessage(devices_->manager, workerContext().workingMode.load());
      }
      return 0;
    case core::VOK_TH_RQTOCLIENT: {
      jobs::ClientRecord client;
      {
        jobs::ListLock guard(queue_);
        jobs::JobRecord* job = queue_.GetAt(queue_.FindId(static_cast<uint32_t>(wp)));
        // No question goes out for an unknown job, so AskClientConfirmation() gets no answer and
        // returns false after its time limit.
        if (job == nullptr) return 0;
        job->state = jobs::kStateWaitingClient;
        client = job->client;
      }
      jobs::notifyClient(client, jobs::kNoticeQueryClient, static_cast<uint32_t>(wp),
                         static_cast<int32_t>(lp));
      return 0;
    }
    case core::VOK_SENDTOSERVER: {
      {
        jobs::ListLock guard(queue_);
        if (jobs::JobRecord* job = queue_.GetAt(queue_.FindId(static_cast<uint32_t>(wp))))
          job->state = jobs::kStateRunning;
      }
      // The event names carry no job id. This works because only the holder of the thread mutex
      // executes lines, so one worker at a time waits. A non-zero lp confirms, 0 refuses.
      const sync::Handle answer =
          sync::OpenEvent(lp != 0 ? core::kClientOkEventName : core::kClientKoEventName);
      if (answer) sync::SetEvent(answer);
      return 0;
    }
    case core::VOK_TH_ENDTHREAD:
    case core::VOK_TH_ENDCOMMAND:
      return endJob(msg, static_cast<uint32_t>(wp), static_cast<int32_t>(lp));
    case core::VOK_STARTEXECUTE:
      return startExecute(*reinterpret_cast<const jobs::ClientRecord*>(wp), textOf(lp));
    case core::VOK_SENDCOMMAND:
      return sendCommand(wp == 1, textOf(lp));
    case core::VOK_LOCK: {
      // 0 means refused: a lock is held, a synchronous command is running or, further down, the
      // queue gave no id.
      if (user.inUse != 0 || user.locked != 0) return 0;
      user.locked = 1;
      const uint32_t lockId =
          queue_.AddExclusiveJob(*reinterpret_cast<const jobs::ClientRecord*>(wp), user);
      if (lockId == 0) user.locked = 0;
      return lockId;
    }
    case core::VOK_UNLOCK: {
      if (user.locked == 0 || user.Hook() != static_cast<uint32_t>(lp)) return 1;
      // Read before ReleaseHook(), because the exclusive job still has to be found by this id
      // afterwards.
      const uint32_t lockId = user.Hook();
      user.locked = 0;
      user.inUse = 0;
      user.ReleaseHook();
      jobs::ListLock guard(queue_);
      queue_.RemoveAt(queue_.FindId(lockId));
      return 0;
    }
    default:
      return win::DefWindowProc(hwnd, msg, wp, lp);
  }
}

// --- TestClient.

TestClient::TestClient(win::HWND core) : core_(core) {
  win::WNDCLASS wc;
  // The procedure captures nothing and finds its object in the window's user data, so one class
  // serves several clients. Messages during CreateWindow() precede that and take the default path.
  wc.lpfnWndProc = [](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    auto* self = reinterpret_cast<TestClient*>(win::GetWindowLongPtr(h, win::GWLP_USERDATA));
    return self ? self->handle(h, m, w, l) : win::DefWindowProc(h, m, w, l);
  };
  wc.lpszClassName = kClientClass;
  (void)win::RegisterClass(wc);
  window_ = win::CreateWindow(kClientClass, "", win::HWND_MESSAGE);
  win::SetWindowLongPtr(window_, win::GWLP_USERDATA, reinterpret_cast<intptr_t>(this));
}

TestClient::~TestClient() {
  if (window_ != 0) win::DestroyWindow(window_);
}

win::LRESULT TestClient::handle(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp) {
  switch (msg) {
    case core::VOK_QRYCLIENT: {
      const Question q{static_cast<uint32_t>(wp), static_cast<int32_t>(lp)};
      questions_.push_back(q);
      const Answer a = onQuestion ? onQuestion(q) : Answer::Continue;
      // None leaves the worker waiting until its time limit. Other answers are posted, so this
      // handler does not wait for the core.
      if (a != Answer::None) {
        win::PostMessage(core_, core::VOK_SENDTOSERVER, q.jobId, a == Answer::Continue ? 1 : 0);
      }
      return 0;
    }
    case core::VOK_END:
    case core::VOK_ENDCOMMAND:
      // Entries are kept, so waitForEnd() can be asked again for the same job; with two entries
      // for one id it returns the older.
      ends_.push_back({static_cast<uint32_t>(wp), {msg, static_cast<int32_t>(lp)}});
      return 0;
    case win::WM_COPYDATA: {
      const auto* cds = reinterpret_cast<const win::COPYDATASTRUCT*>(lp);
      if (cds->dwData == core::VOK_EXTRAINFO) {
        extraInfos_.emplace_back(static_cast<const char*>(cds->lpData), cds->cbData);
      }
      return 1;
    }
    default:
      return win::DefWindowProc(hwnd, msg, wp, lp);
  }
}

std::optional<int32_t> TestClient::waitForEnd(uint32_t jobId, uint32_t timeoutMs,
                                              win::UINT* message) {
  const uint32_t start = clock::tickCount();
  // The ends are searched before the clock is read, so a recorded notice is found even with
  // timeoutMs 0. With 50 and no notice, the 20 ms pumps end near 20, 40 and 60, and nullopt
  // follows.
  for (;;) {
    for (const auto& [id, end] : ends_) {
      if (id != jobId) continue;
      if (message) *message = end.first;
      return end.second;
    }
    if (clock::ticksSince(start) >= timeoutMs) return std::nullopt;
    pump(kPumpStepMs);
  }
}

void TestClient::pump(uint32_t ms) {
  const uint32_t start = clock::tickCount();
  for (;;) {
    win::MSG m;
    while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
    // Read after the queue is drained, so pump(0) still dispatches what is waiting. With ms 20 and
    // a message after 5, the next wait is at most 15.
    const uint32_t spent = clock::ticksSince(start);
    if (spent >= ms) return;
    (void)win::WaitMessage(ms - spent);
  }
}

}  // namespace vok::exec::testing
