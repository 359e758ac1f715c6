/*
 * Reports the server's state to the service manager and keeps its watchdog fed from the core
 * thread. coreReady() sends the first status and sets a timer, whose ticks ping the watchdog and
 * send the status again when its text has changed. coreEnding() removes that timer, and CoreBusy
 * stretches the watchdog around a long call. When the notify socket is not set, active_ stays
 * false and notify() sends nothing.
 */
#include "server/app/service_notify.h"

#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/process.h"
#include "server/base/jobs/ecr_user_data.h"
#include "server/base/jobs/job_queue.h"
#include "server/core/dispatcher/server_state.h"

namespace vok::startup {

namespace {

constexpr uint64_t kUsecPerMs = 1000;

const char* stateWord(int32_t state) {
  switch (state) {
    case core::kStateStarting:
      return "in avvio";
    case core::kStateReady:
      return "in funzione";
    case core::kStateComponentError:
      return "componente in errore";
    default:
      return "sconosciuto";
  }
}

// STATUS= of a server state and job count (the closing flag adds "in chiusura").
std::string serviceStatus(int32_t serverState, int32_t queuedJobs, bool closing) {
  char buf[128];
  // The longest state word with two 11-character numbers and the closing suffix takes 82
  // characters, so the buffer suffices; snprintf would cut a longer text.
  std::snprintf(buf, sizeof buf, "Stato %d (%s), lavori in coda: %d%s", serverState,
                stateWord(serverState), queuedJobs, closing ? ", in chiusura" : "");
  return buf;
}

// The status of the running server (its closing flag is set before the stop is told).
std::string currentStatus() {
  return serviceStatus(core::serverState().load(), jobs::jobQueue().Count(),
                       jobs::ecrUserData().closing.load() != 0);
}

}  // namespace

bool journalWanted() {
  return proc::environmentSet("JOURNAL_STREAM") || proc::environmentSet("INVOCATION_ID") ||
         ::isatty(STDERR_FILENO) == 0;
}

ServiceNotifier& ServiceNotifier::instance() {
  static ServiceNotifier notifier;
  return notifier;
}

ServiceNotifier::ServiceNotifier() : active_(proc::environmentSet("NOTIFY_SOCKET")) {
  uint64_t usec = 0;
  // The first argument 0 leaves the watchdog variables in the environment. With no watchdog, or on
  // an error, watchdogUsec_ stays 0.
  if (active_ && sd_watchdog_enabled(0, &usec) > 0) watchdogUsec_ = usec;
}

void ServiceNotifier::notify(const std::string& state) const {
  if (active_) (void)sd_notify(0, state.c_str());
}

void ServiceNotifier::coreReady() {
  if (!active_) return;
  // Remembered before sending, so the first tick does not repeat an unchanged status.
  lastStatus_ = currentStatus();
  notify("READY=1\nSTATUS=" + lastStatus_);
  // Twice in each watchdog period, as the manager asks.
  uint64_t periodMs = kTickMs;
  // A watchdog of 1000000 us gives a 500 ms period; one of 30 s would give 15000 ms and is held to
  // kTickMs.
  if (watchdogUsec_ != 0) periodMs = std::min<uint64_t>(periodMs, watchdogUsec_ / kUsecPerMs / 2);
  timer_ = win::SetTimer(0, 0, static_cast<win::UINT>(periodMs), &ServiceNotifier::onTimer);
}

void ServiceNotifier::coreEnding() {
  if (timer_ != 0) (void)win::KillTimer(0, timer_);
  timer_ = 0;
}

// Leaves lastStatus_ alone because this may run off the core thread; the next tick may therefore
// send the same status once more.
void ServiceNotifier::stopping() { notify("STOPPING=1\nSTATUS=" + currentStatus()); }

void ServiceNotifier::onTimer(win::HWND, win::UINT, uintptr_t, uint32_t) { instance().tick(); }

void ServiceNotifier::tick() {
  std::string state;
  if (watchdogUsec_ != 0) state = "WATCHDOG=1";
  const std::string status = currentStatus();
  if (status != lastStatus_) {
    lastStatus_ = status;
    if (!state.empty()) state += '\n';
    state += "STATUS=" + status;
  }
  if (!state.empty()) notify(state);
}

ServiceNotifier::CoreBusy::CoreBusy(ServiceNotifier& notifier, uint32_t boundMs)
    : notifier_(notifier) {
  // Widened to 64 bits before multiplying, as microseconds soon overflow 32. A bound of 120000 ms
  // asks for 125000000 us, which replaces a 30 s watchdog but not a 180 s one.
  const uint64_t wanted = (static_cast<uint64_t>(boundMs) + kBusyMarginMs) * kUsecPerMs;
  if (notifier_.watchdogUsec_ == 0 || wanted <= notifier_.watchdogUsec_) return;
  widened_ = true;
  notifier_.notify("WATCHDOG_USEC=" + std::to_string(wanted));
}

ServiceNotifier::CoreBusy::~CoreBusy() {
  if (!widened_) return;
  // The ping goes with the restored time-out, so the shorter period counts from now and not from
  // the last tick.
  notifier_.notify("WATCHDOG_USEC=" + std::to_string(notifier_.watchdogUsec_) + "\nWATCHDOG=1");
}

}  // namespace vok::startup
