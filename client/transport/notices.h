// The server's notices and the listener window that turns them into the controls' events.
// Notices owns the listener window (made on the thread of the process's first Initialize, which
// raises every event), the queue of notices waiting for that thread, the pending list, the
// extra-information text and the state of a piggy-back wait.
//
// Notices come in three ways: from a local server as posted messages (END, QRYCLIENT,
// ENDCOMMAND, ENDDIRECT) and as copy-data (events, extra information); and from the receive
// thread (onDatagram), which queues them. Every queued notice is one posted message to the
// listener, so queued notices and the server's posted ones keep their order. A network
// exchange or a local send runs only the messages sent to the thread, never the posted ones,
// so no event is raised inside a request.
//
// Thread: the listener's thread, except where a member says otherwise.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "client/transport/control_list.h"
#include "client/transport/datagram_socket.h"
#include "client/transport/extra_info.h"
#include "client/transport/pending_list.h"
#include "lib/wire/messages.h"
#include "platform/annotated_mutex.h"
#include "platform/sync.h"
#include "platform/window.h"

namespace vok::client {

class ModuleClient;

inline constexpr const char* kListenerClass = "VOKILISTNERCLASS1.0";
// Private listener messages (never sent by the server).
inline constexpr win::UINT kQueuedNoticeMessage = win::WM_APP + 0x100;   // one queued notice
inline constexpr win::UINT kPendingAddMessage = core::VOK_STARTEXECUTE;  // 1124: id, control
inline constexpr win::UINT kJobStatusMessage = win::WM_USER + 199;       // 1223: id -> status

class Notices {
 public:
  explicit Notices(ControlList& controls) : controls_(controls) {}
  Notices(const Notices&) = delete;
  Notices& operator=(const Notices&) = delete;

  // Creates the listener window on the calling thread (its class is registered once per
  // process); false when it cannot be made.
  [[nodiscard]] bool openListener() VOK_EXCLUDES(mutex_);
  // Forgets the listener: nothing more is posted to it and the queued notices are dropped.
  // destroy: the window is destroyed (closed, when another thread owns it); false leaves it to
  // its thread, which is ending (process exit).
  void closeListener(bool destroy) VOK_EXCLUDES(mutex_);
  // The listener window; 0 while there is none. Thread: any.
  win::HWND listener() const VOK_EXCLUDES(mutex_);

  // The receive thread's handling of one datagram of the server; false ends the thread.
  // Replies go to socket. Thread: the receive thread.
  bool onDatagram(const char* bytes, size_t n, DatagramSocket& socket) VOK_EXCLUDES(mutex_);

  // Thread: any (each has its own lock).
  ExtraInfo& extraInfo() { return extraInfo_; }
  PendingList& pending() { return pending_; }
  // Enters a new pending id of control, before the request that got it returns, so that its
  // end notice cannot overtake it. Thread: any.
  void addPending(int32_t id, ModuleClient* control, PendingKind kind = PendingKind::Other);
  // An END the server could not deliver (the job ended while the control was away): queued
  // like one that came, so it is raised from the listener's loop, once, as long as the job is
  // still pending. Thread: any.
  void queueJobEnd(int32_t jobId, int32_t code) VOK_EXCLUDES(mutex_);

  // --- Piggy-back commands (SendCommand): the event, the command waited for, its result.
  void createPiggyEvent();
  const sync::Handle& piggyEvent() const { return piggyEvent_; }
  void beginPiggyWait(int32_t commandId);
  void endPiggyWait();
  int32_t lastCommandResult() const { return lastCommandResult_; }
  // True once the end notice of the command waited for has been handled.
  bool piggyEnded() const { return piggyEnded_; }

 private:
  // A notice waiting for the listener's thread.
  struct QueuedNotice {
    win::UINT message = 0;  // the listener message it stands for (END ... BARCODEEVENT)
    int32_t a = 0;          // end notices: the id
    int32_t b = 0;          // end notices: the code or result
    std::string text;       // events: the event text
    bool hasExtra = false;  // ENDCOMMAND and ENDDIRECT by datagram: extra carries their data
    std::string extra;      // the extra information received just before the notice
  };

  win::LRESULT listenerProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
  win::LRESULT onCopyData(win::LPARAM lParam);
  void onNotice(win::UINT msg, int32_t id, int32_t value, const std::string* extra);
  void onInputEvent(win::UINT msg, const std::string& text);
  void onQueuedNotice() VOK_EXCLUDES(mutex_);
  // Thread: any.
  void queue(QueuedNotice notice) VOK_EXCLUDES(mutex_);

  ControlList& controls_;  // the module's; the events go to its controls
  ExtraInfo extraInfo_;    // the extra-information text (its own lock)
  PendingList pending_;    // the ids waiting for their end notice (its own lock)

  // The listener and the queue are shared by the listener's thread, the receive thread and,
  // at process end, the exit helper thread.
  mutable Mutex mutex_;
  win::HWND listener_ VOK_GUARDED_BY(mutex_) = 0;  // 0 while there is none
  std::deque<QueuedNotice> queue_ VOK_GUARDED_BY(mutex_);

  // The piggy-back wait: the control's thread, which is the listener's.
  sync::Handle piggyEvent_;        // "VOKEventPiggyCmd1.0", made at the first Initialize
  bool piggyWaiting_ = false;      // SendCommand waits for the end of piggyId_
  int32_t piggyId_ = 0;            // the command id waited for
  bool piggyEnded_ = false;        // its end notice has been handled
  int32_t lastCommandResult_ = 0;  // the result of the last ENDCOMMAND or ENDDIRECT
};

// Runs the calling thread's messages (sent and posted) until done() or timeoutMs; wake is an
// extra object whose signal ends a wait early (may be empty). False on time-out. A WM_QUIT met
// on the way is put back for the caller's own loop.
bool waitDispatching(const std::function<bool()>& done, uint32_t timeoutMs,
                     const sync::Handle& wake = {});

}  // namespace vok::client
