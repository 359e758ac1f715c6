// The server under a service manager (systemd, Type=notify), told through libsystemd's
// sd_notify:
//  - READY=1 once the core's start-up has ended (the server state has left 33), with the first
//    STATUS;
//  - STATUS= the server state and the number of queued jobs ("in chiusura" once stopping),
//    sent whenever it changes;
//  - WATCHDOG=1 from a timer of the core thread, so the pings come from the core's own loop: a
//    core held up (a device call that never returns, a handler that never ends) stops them and
//    the manager restarts the server. A command may keep the core legitimately busy for longer
//    than the watchdog allows (an electronic-journal print is bounded by minutes): for the
//    length of such a call the watchdog is widened to the command's bound (WATCHDOG_USEC=) and
//    set back afterwards, so only a call that overruns its own bound counts as stuck;
//  - STOPPING=1 when a stop signal came.
// Without NOTIFY_SOCKET nothing is sent and no timer runs: the server runs as it does anywhere.
//
// Thread: coreReady() and coreEnding() on the core thread (the timer is the core thread's);
// a CoreBusy on the core thread; stopping() on any.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"

namespace vok::startup {

// Whether the log's level-1 lines are also written to standard error for the journal: under a
// service manager (JOURNAL_STREAM or INVOCATION_ID set), or when standard error is not a
// terminal.
[[nodiscard]] bool journalWanted();

class ServiceNotifier {
 public:
  // The status is refreshed (and the watchdog pinged) at least this often.
  static constexpr uint32_t kTickMs = 1000;
  // Added to a command's bound when the watchdog is widened for it (the status queries that
  // follow a failed call, the core's own work around it).
  static constexpr uint32_t kBusyMarginMs = 5000;

  // The process's notifier: NOTIFY_SOCKET and WATCHDOG_USEC are read once, at its first use.
  static ServiceNotifier& instance();

  // The core's start-up has ended: READY=1, the status, and the core thread's timer.
  void coreReady();
  // The core's loop ends: its timer goes.
  void coreEnding();
  // A stop signal came.
  void stopping();
  // The service manager watches the core (WATCHDOG_USEC): only then does a CoreBusy change
  // anything.
  bool watchdogOn() const { return watchdogUsec_ != 0; }

  // While it lives, the core may be busy for up to boundMs: the watchdog is widened to that
  // (with the margin) when it is shorter, and set back at the end.
  class CoreBusy {
   public:
    CoreBusy(ServiceNotifier& notifier, uint32_t boundMs);
    ~CoreBusy();
    CoreBusy(const CoreBusy&) = delete;
    CoreBusy& operator=(const CoreBusy&) = delete;

   private:
    ServiceNotifier& notifier_;
    bool widened_ = false;
  };

 private:
  ServiceNotifier();
  static void onTimer(win::HWND hwnd, win::UINT msg, uintptr_t id, uint32_t time);
  void tick();
  void notify(const std::string& state) const;

  bool active_ = false;        // NOTIFY_SOCKET is set
  uint64_t watchdogUsec_ = 0;  // the manager's watchdog time-out; 0: none
  uintptr_t timer_ = 0;        // the core thread's timer
  std::string lastStatus_;     // core thread only
};

}  // namespace vok::startup
