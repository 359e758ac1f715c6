// The core window's own life: its creation (the core start-up), the session timer, the end of
// the desktop session and the close.
#include "lib/wire/messages.h"
#include "platform/clock.h"
#include "server/base/jobs/outbox.h"
#include "server/core/dispatcher/dispatcher.h"
#include "server/core/dispatcher/dispatcher_call.h"

namespace vok::core {

using win::LRESULT;
using namespace dispatch;

LRESULT Dispatcher::onCreate(const Call& c) {
  core_ = c.hwnd;
  clientEvents_.setCoreWindow(c.hwnd);
  if (onCreate_) onCreate_();
  return 0;
}

LRESULT Dispatcher::onTimer(const Call& c) {
  if (c.wp != kSessionTimerId) return 0;
  if (!userData_.SessionTimedOut(clock::tickCount())) return 0;
  stopSessionTimer();
  if (userData_.inUse.load() == 1) {
    // A job runs: the session is extended by another period.
    userData_.sessionStart = clock::tickCount();
    startSessionTimer();
    return 0;
  }
  log::WriteLog("Session timeout. Notify client", kL);
  clientEvents_.notifySessionEnd(userData_.Hook());
  userData_.Reset();
  return 0;
}

LRESULT Dispatcher::onQueryEndSession(const Call&) {
  clientEvents_.notifyServerEnd();
  return kEndSessionAllowed;
}

LRESULT Dispatcher::onClose(const Call& c) {
  clientEvents_.notifyServerEnd();
  jobs::outboxes().stop(jobs::kServerEndDrainMs);  // END-APPSERVER reaches the local clients
  services_.releaseLibraries();
  stopSessionTimer();
  if (!settings_.dinamicComm) services_.closeConnections();
  log::WriteLog("Unload module VOKCmd", kL);
  log::WriteLog("Unload module VOKXml", kL);
  log::WriteLog("Close ThreadMaster Exit Code: 0", kL);
  log::WriteLog("Unload module", kL);
  log::CloseLog();
  threadMutex_.close();
  win::DestroyWindow(c.hwnd);
  return 0;
}

}  // namespace vok::core
