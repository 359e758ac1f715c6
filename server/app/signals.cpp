/*
 * Turns SIGTERM and SIGINT into an orderly stop run by one watcher thread. block() must come
 * before other threads start, so that the signals stay pending until nextSignal() takes them.
 * run() then closes the door to new work, waits for the running job, stops the remaining workers
 * and posts the close request. Its waits are cut into kPollMs slices, so stop() can end the thread
 * at any stage.
 */
#include "server/app/signals.h"

#include <signal.h>

#include <cerrno>
#include <ctime>

#include "lib/codes/result_codes.h"
#include "lib/settings/config.h"
#include "platform/clock.h"
#include "server/app/service_notify.h"
#include "server/base/jobs/ecr_user_data.h"
#include "server/base/jobs/job_queue.h"
#include "server/base/log/log.h"

namespace vok::startup {

namespace {

constexpr int kL = log::kLevelRequest;

sigset_t closeSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

const char* signalName(int signal) { return signal == SIGINT ? "SIGINT" : "SIGTERM"; }

}  // namespace

void SignalWatcher::block() {
  const sigset_t set = closeSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void SignalWatcher::start(win::HWND mainWindow) {
  // The thread stays joinable even after run() has returned, so a new watcher needs a stop()
  // first.
  if (thread_.joinable()) return;
  stopping_ = false;
  const uint32_t runningJobMs = config::timeOutStopJob();
  thread_ = std::thread([this, mainWindow, runningJobMs] { run(mainWindow, runningJobMs); });
}

void SignalWatcher::stop() {
  // Set before the join, since run() leaves its loops only on this flag; it is noticed within
  // about one poll slice.
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

int SignalWatcher::nextSignal(uint32_t ms) {
  if (stopping_.load()) return 0;
  const sigset_t set = closeSignals();
  // Split into seconds and nanoseconds, as the latter must stay below one thousand million: 1500
  // ms gives 1 s and 500000000 ns.
  const timespec slice{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  const int signal = sigtimedwait(&set, nullptr, &slice);
  return signal > 0 ? signal : 0;  // time-out or interruption: none
}

void SignalWatcher::run(win::HWND mainWindow, uint32_t runningJobMs) {
  jobs::JobQueue& queue = jobs::jobQueue();
  jobs::EcrUserData& userData = jobs::ecrUserData();
  // 1. The first signal.
  int signal = 0;
  while (!stopping_.load() && (signal = nextSignal(kPollMs)) == 0) {
  }
  if (stopping_.load()) return;
  // Set before the notifier is called, because its status text reads this flag.
  userData.closing = 1;
  log::WriteLogF(kL, "Ricevuto %s: chiusura del server, nessun nuovo lavoro o blocco",
                 signalName(signal));
  ServiceNotifier::instance().stopping();

  // 2. The running job, within its bound or until a second signal.
  const uint32_t start = clock::tickCount();
  if (userData.inUse.load() != 0) {
    log::WriteLogF(kL, "  >> Attesa del lavoro in esecuzione: al massimo %u ms", runningJobMs);
  }
  while (!stopping_.load() && userData.inUse.load() != 0) {
    // Measured from the first signal, so a bound of 0 gives up at once if a job is running.
    if (clock::ticksSince(start) >= runningJobMs) {
      log::WriteLog("  >> Tempo di attesa scaduto: il lavoro in esecuzione viene fermato", kL);
      break;
    }
    if (const int again = nextSignal(kPollMs); again != 0) {
      log::WriteLogF(kL, "Ricevuto %s: chiusura immediata", signalName(again));
      break;
    }
  }

  // 3. Every worker left ends with 2006; 4. once they reported, the close.
  const int32_t asked = queue.StopWorkers(codes::kStopped);
  log::WriteLogF(kL, "  >> Lavori fermati con codice %d: %d", codes::kStopped, asked);
  const uint32_t stopped = clock::tickCount();
  while (!stopping_.load() && queue.WorkerCount() > 0 &&
         clock::ticksSince(stopped) < kWorkersEndMs) {
    (void)nextSignal(kPollMs);  // the stop is under way: a further signal changes nothing
  }
  // The main window is already stopping the server, so it gets no close request. Otherwise the
  // watcher goes on taking signals after the post until stop() is called.
  if (stopping_.load()) return;
  win::PostMessage(mainWindow, kCloseRequest, 0, 0);
  while (!stopping_.load()) (void)nextSignal(kPollMs);
}

}  // namespace vok::startup
