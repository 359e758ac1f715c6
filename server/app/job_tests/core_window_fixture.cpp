/*
 * Brings up a real core window for tests and plays the client on its other side. Messages to the
 * core window pass through filter() first: it runs work handed over by onCore(), offers the rest
 * to the test's override, and notes command lines before the dispatcher gets them. The test's
 * thread and the core thread share the override and the noted lines, both guarded by lock_.
 * TestClient needs no lock, because its window's messages are handled on the test's own thread,
 * mainly inside pump().
 */
#include "server/app/job_tests/core_window_fixture.h"

#include "lib/settings/config.h"
#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "platform/sync.h"
#include "server/app/server_core.h"
#include "server/core/dispatcher/server_state.h"
#include "server/exec/job_thread/worker_context.h"
#include "server/exec/job_thread/worker_threads.h"

namespace vok::exec::testing {

namespace {
constexpr const char* kClientClass = "JobTestClient";
constexpr win::UINT kRunWork = win::WM_APP + 1;  // wParam: the work to run on the core thread
constexpr uint32_t kPumpStepMs = 20;
constexpr uint32_t kStartUpWaitMs = 30000;
constexpr uint32_t kWorkersEndMs = 30000;
}  // namespace

bool CoreWindowFixture::start(const std::string& propertiesFile) {
  if (!config::setIni(propertiesFile)) return false;
  // No main window and no check window: their notices go nowhere.
  const startup::CoreOptions options = startup::coreOptionsFromSettings();
  // The event exists before the core thread starts, so the signal cannot come before there is
  // something to wait on.
  const sync::Handle startUp = sync::CreateEvent(true, false, core::kStartUpEventName);
  const bool started = core_.start(options, [this](win::UINT m, win::WPARAM w, win::LPARAM l,
                                                   win::LRESULT* r) { return filter(m, w, l, r); });
  // stop() copes with a start that failed early: without a thread, closeCore() finds no window and
  // quit() returns at once.
  if (!started || sync::WaitForSingleObject(startUp, kStartUpWaitMs) != sync::WAIT_OBJECT_0) {
    stop();
    return false;
  }
  window_ = core_.window();
  return window_ != 0 && core::serverState().load() == core::kStateReady;
}

// The workers are waited for while the core can still answer their messages; only then does the
// window close and the thread end. A second call, such as the destructor's, finds no core left to
// close.
void CoreWindowFixture::stop() {
  // Workers still running end on their own once the core is gone (their sends fail).
  (void)workerThreads().waitAll(kWorkersEndMs);
  core_.closeCore();
  core_.quit();
  window_ = 0;
  jobs::JobQueue& queue = jobs::jobQueue();
  // The lock is held over the whole emptying. Positions count from 1, so removing item 1 again and
  // again clears the queue.
  jobs::ListLock<jobs::JobQueue> hold(queue);
  while (queue.Count() > 0) queue.RemoveAt(1);
}

bool CoreWindowFixture::filter(win::UINT msg, win::WPARAM wp, win::LPARAM lp,
                               win::LRESULT* result) {
  // Tested before the override, so a hook can neither see nor swallow work from onCore().
  if (msg == kRunWork) {
    (*reinterpret_cast<const std::function<void()>*>(wp))();
    *result = 0;
    return true;
  }
  Override hook;
  {
    // The hook is copied under the lock but called outside it, so it may itself call setOverride()
    // or executedLines() without a deadlock.
    std::lock_guard guard(lock_);
    hook = override_;
  }
  if (hook && hook(msg, wp, lp, result)) return true;
  if (msg == core::VOK_TH_EXECUTECMD && wp != 0) {
    std::lock_guard guard(lock_);
    // The text is copied, not the pointer. A line that the override answered is not noted, as the
    // function has already returned.
    executed_.emplace_back(reinterpret_cast<const char*>(wp));
  }
  return false;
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

// SendMessage returns only when the work has run, so the address of the caller's function stays
// valid and results captured by reference can be read afterwards. It needs window_, which is set
// only at the end of a successful start-up wait.
void CoreWindowFixture::onCore(const std::function<void()>& work) {
  win::SendMessage(window_, kRunWork, reinterpret_cast<win::WPARAM>(&work), 0);
}

// Gives an empty string when the core has no register properties.
std::string CoreWindowFixture::ecrItem(int item) {
  std::string value;
  onCore([&] {
    if (const ecr::EcrProperties* properties = workerContext().properties.load())
      (void)properties->GetEcrItem(item, value);
  });
  return value;
}

// --- TestClient.

TestClient::TestClient(win::HWND core) : core_(core) {
  win::WNDCLASS wc;
  wc.lpfnWndProc = [](win::HWND h, win::UINT m, win::WPARAM w, win::LPARAM l) {
    // The pointer is stored only after CreateWindow returns, so messages during creation find null
    // and get the default handling.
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
      // None posts nothing, which lets a test play a client that stays silent. The answer is
      // posted, so this handler does not wait for the core.
      if (a != Answer::None) {
        win::PostMessage(core_, core::VOK_SENDTOSERVER, q.jobId, a == Answer::Continue ? 1 : 0);
      }
      return 0;
    }
    case core::VOK_END:
    case core::VOK_ENDCOMMAND:
      ends_.push_back({static_cast<uint32_t>(wp), {msg, static_cast<int32_t>(lp)}});
      return 0;
    case win::WM_COPYDATA: {
      const auto* cds = reinterpret_cast<const win::COPYDATASTRUCT*>(lp);
      if (cds->dwData == core::VOK_EXTRAINFO) {
        // The sender's data is valid only during WM_COPYDATA, so exactly cbData bytes are copied,
        // zeros included.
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
  for (;;) {
    // Looked through before the time is tested, so a notice already recorded is found even with a
    // timeout of 0. Entries stay in the list: for a job with two notices, the first one is
    // returned each time.
    for (const auto& [id, end] : ends_) {
      if (id != jobId) continue;
      if (message) *message = end.first;
      return end.second;
    }
    // Time is tested between pump steps of 20 ms, so a timeout of 50 ms ends at about 60 ms.
    if (clock::ticksSince(start) >= timeoutMs) return std::nullopt;
    pump(kPumpStepMs);
  }
}

// Empties the message queue, then sleeps until a message comes or the time is up. With 0 ms it
// handles what is waiting and returns.
void TestClient::pump(uint32_t ms) {
  const uint32_t start = clock::tickCount();
  for (;;) {
    win::MSG m;
    while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) win::DispatchMessage(&m);
    const uint32_t spent = clock::ticksSince(start);
    if (spent >= ms) return;
    (void)win::WaitMessage(ms - spent);
  }
}

}  // namespace vok::exec::testing
