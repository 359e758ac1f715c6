/*
 * Brings what the server reports to the thread of the listener window and raises it there as
 * control events. Copy-data events and datagrams put a notice in queue_ under mutex_ and post one
 * message; listenerProc later takes one notice per message and hands it to onNotice or
 * onInputEvent. End notices posted straight to the window skip the queue. An end notice has an
 * effect just when its id is in the pending list, so the id must be entered first. waitDispatching
 * keeps messages running while a caller waits.
 */
#include "client/transport/notices.h"

#include <array>
#include <optional>
#include <vector>

#include "client/transport/incoming_datagram.h"
#include "client/transport/module_client.h"
#include "client/transport/requests.h"
#include "lib/wire/event_codes.h"
#include "platform/clock.h"

namespace vok::client {

namespace {

using win::HWND;
using win::LPARAM;
using win::LRESULT;
using win::UINT;
using win::WPARAM;

// The source number NotifyInputEvent gives each event message.
struct EventSource {
  UINT message;    // the listener message of the event
  int32_t source;  // NotifyInputEvent's ControlSource
};
constexpr std::array<EventSource, 8> kEventSources{{
    {core::VOK_KEYEVENT, 1},
    {core::VOK_BADGEEVENT, 2},
    {core::VOK_SERVEREVENT, 3},
    {core::VOK_DRAWEREVENT, 4},
    {core::VOK_FISCALEVENT, 5},
    {core::VOK_KBDEVENT, 6},
    {core::VOK_EVENT_UNUSED, 7},
    {core::VOK_BARCODEEVENT, 7},
}};

// Compares all 64 bits, as a copy-data number can be wider than a message: 0x100000000 plus a
// listed message does not match. Null means the number is no input event.
const EventSource* eventSourceOf(uint64_t message) {
  for (const EventSource& e : kEventSources) {
    if (e.message == message) return &e;
  }
  return nullptr;
}

// VOK_QRYCLIENT is in the group because it carries an id and a number like the others, though
// onNotice keeps its entry.
bool isEndNotice(UINT msg) {
  return msg == core::VOK_END || msg == core::VOK_QRYCLIENT || msg == core::VOK_ENDCOMMAND ||
         msg == core::VOK_ENDDIRECT;
}

int32_t asInt32(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// The listener's kPendingAddMessage: wParam the id in its low 32 bits and the kind above them.
WPARAM pendingAddParam(int32_t id, PendingKind kind) {
  // The id goes through uint32_t first, or a negative one would be sign-extended over the kind. Id
  // 7 with PendingKind::Job (1) gives 0x100000007.
  return static_cast<WPARAM>(static_cast<uint32_t>(id)) |
         (static_cast<WPARAM>(static_cast<uint32_t>(kind)) << 32);
}
PendingKind pendingKindOf(WPARAM wParam) {
  return (wParam >> 32) == static_cast<uint32_t>(PendingKind::Job) ? PendingKind::Job
                                                                   : PendingKind::Other;
}

}  // namespace

// --- The listener window ----------------------------------------------------------------------

bool Notices::openListener() {
  win::WNDCLASS wc;
  wc.lpfnWndProc = [this](HWND h, UINT m, WPARAM w, LPARAM l) { return listenerProc(h, m, w, l); };
  wc.lpszClassName = kListenerClass;
  if (win::RegisterClass(wc) == 0 && win::GetLastError() != win::ERROR_CLASS_ALREADY_EXISTS) {
    return false;
  }
  // Created before the lock is taken: creation sends messages to listenerProc, and mutex_ is not
  // held while it runs.
  const HWND window = win::CreateWindow(kListenerClass, "");
  ScopedLock lock(mutex_);
  listener_ = window;
  return listener_ != 0;
}

void Notices::closeListener(bool destroy) {
  HWND window = 0;
  {
    ScopedLock lock(mutex_);
    window = listener_;
    listener_ = 0;
    queue_.clear();
  }
  if (window == 0 || !destroy) return;
  // A window can be destroyed only by its own thread. From another one WM_CLOSE asks for it, and
  // the wait is bounded so a stuck listener cannot hang the caller.
  if (win::GetWindowThreadProcessId(window) == win::currentThreadId()) {
    win::DestroyWindow(window);
    return;
  }
  constexpr uint32_t kCloseWaitMs = 1000;
  LRESULT ignored = 0;
  (void)win::SendMessageTimeout(window, win::WM_CLOSE, 0, 0, win::SMTO_NORMAL, kCloseWaitMs,
                                &ignored);
}

HWND Notices::listener() const {
  ScopedLock lock(mutex_);
  return listener_;
}

void Notices::addPending(int32_t id, ModuleClient* control, PendingKind kind) {
  // Entered through the listener, as the original does; the listener runs it at once when it
  // belongs to the calling thread.
  const HWND window = listener();
  // On the listener's own thread SendMessage calls listenerProc directly, so the entry is in the
  // list on return. From another thread it would wait for the listener, so the entry goes straight
  // into pending_, which has its own lock.
  if (window != 0 && win::GetWindowThreadProcessId(window) == win::currentThreadId()) {
    win::SendMessage(window, kPendingAddMessage, pendingAddParam(id, kind),
                     static_cast<LPARAM>(reinterpret_cast<intptr_t>(control)));
    return;
  }
  pending_.add(id, control, kind);
}

void Notices::queueJobEnd(int32_t jobId, int32_t code) {
  QueuedNotice n;
  n.message = core::VOK_END;
  n.a = jobId;
  n.b = code;
  queue(std::move(n));
}

LRESULT Notices::listenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case win::WM_CREATE:
    case win::WM_DESTROY:
      return 0;
    case win::WM_COPYDATA:
      return onCopyData(lParam);
    case kQueuedNoticeMessage:
      if (!win::messageFromOtherProcess()) onQueuedNotice();
      return 0;
    case kPendingAddMessage:
      // Carries a control pointer: only from this process.
      if (!win::messageFromOtherProcess()) {
        pending_.add(asInt32(wParam),
                     reinterpret_cast<ModuleClient*>(static_cast<intptr_t>(lParam)),
                     pendingKindOf(wParam));
      }
      return 0;
    case kJobStatusMessage:
      return pending_.status(asInt32(wParam));
    default:
      break;
  }
  if (isEndNotice(msg)) {
    // No text travels with a posted end notice; null makes onNotice read extraInfo_ as it stands
    // when the notice is handled.
    onNotice(msg, asInt32(wParam), asInt32(static_cast<uint64_t>(lParam)), nullptr);
    return 0;
  }
  return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT Notices::onCopyData(LPARAM lParam) {
  const auto* cds = reinterpret_cast<const win::COPYDATASTRUCT*>(static_cast<intptr_t>(lParam));
  if (cds == nullptr) return 0;
  const std::string_view bytes(static_cast<const char*>(cds->lpData),
                               cds->lpData ? cds->cbData : 0);
  switch (cds->dwData) {
    case core::VOK_GETFOLDERIN:
    case core::VOK_GETFOLDEROUT:
    case core::VOK_GETDTDFILE:
    case core::VOK_EXTRAINFO:
      extraInfo_.set(bytes);
      return 1;
    default:
      break;
  }
  if (eventSourceOf(cds->dwData) == nullptr) return 0;
  QueuedNotice n;
  n.message = static_cast<UINT>(cds->dwData);
  // Copied, as the sender's buffer is valid only during the message, and cut at the first NUL: the
  // five bytes A, B, C, NUL, D give ABC. Without a NUL, find returns npos and the whole text is
  // kept.
  n.text = std::string(bytes.substr(0, bytes.find('\0')));
  queue(std::move(n));
  return 1;
}

void Notices::queue(QueuedNotice notice) {
  ScopedLock lock(mutex_);
  // No listener (not started, or torn down): the notice has nobody to reach.
  if (listener_ == 0) return;
  // Pushed before posting, under the same lock, so the listener cannot meet the message without
  // its notice, and pop_back after a failed post removes exactly this one.
  queue_.push_back(std::move(notice));
  // One posted message per notice, so notices and the server's posted end notices keep their
  // order.
  if (!win::PostMessage(listener_, kQueuedNoticeMessage, 0, 0)) queue_.pop_back();
}

void Notices::onQueuedNotice() {
  QueuedNotice n;
  {
    ScopedLock lock(mutex_);
    if (queue_.empty()) return;
    n = std::move(queue_.front());
    queue_.pop_front();
  }
  if (isEndNotice(n.message)) {
    onNotice(n.message, n.a, n.b, n.hasExtra ? &n.extra : nullptr);
    return;
  }
  onInputEvent(n.message, n.text);
}

void Notices::onNotice(UINT msg, int32_t id, int32_t value, const std::string* extra) {
  if (id == 0) return;
  if (msg == core::VOK_QRYCLIENT) {
    const std::optional<PendingEntry> e = pending_.markQuestion(id, value);
    // isLive comes before the pointer is used: the entry does not own the control, which may be
    // gone by now.
    if (e && controls_.isLive(e->owner)) e->owner->raiseNotifyError(id, value);
    return;
  }
  // Taken out before an event is raised, so a repeated end notice finds nothing and a handler sees
  // the id as finished.
  const std::optional<PendingEntry> e = pending_.take(id);
  if (!e) return;
  ModuleClient* control = controls_.isLive(e->owner) ? e->owner : nullptr;
  if (msg == core::VOK_END) {
    if (control) control->raiseNotifyJob(id, value);
    return;
  }
  const std::string extraText = extra ? *extra : extraInfo_.get();
  const bool piggy = piggyWaiting_ && id == piggyId_;
  // A direct I/O end is raised whatever the send type, a command end only for kSendAsync. The
  // command a piggy-back wait is for raises no event: its result is left in lastCommandResult_.
  const bool raise =
      msg == core::VOK_ENDDIRECT || (control && control->sendType() == kSendAsync && !piggy);
  if (control && raise && !piggy) control->raiseNotifyCommand(id, value, extraText);
  lastCommandResult_ = value;
  if (!piggy) return;
  piggyEnded_ = true;
  if (piggyEvent_) sync::SetEvent(piggyEvent_);
}

void Notices::onInputEvent(UINT msg, const std::string& text) {
  const EventSource* source = eventSourceOf(msg);
  if (source == nullptr) return;
  const std::vector<ModuleClient*> controls = controls_.active();
  // The listed controls forget their lock and session before the first handler runs, so a handler
  // does not meet another control still holding them. The text is then raised as an event too.
  if (text == events::kKillSession) {
    for (ModuleClient* c : controls) c->dropLockAndSession();
  }
  for (ModuleClient* c : controls) {
    // A handler may release another control.
    if (controls_.isActive(c)) c->raiseNotifyInputEvent(source->source, text);
  }
}

// --- The receive thread -----------------------------------------------------------------------

bool Notices::onDatagram(const char* bytes, size_t n, DatagramSocket& socket) {
  const std::optional<Datagram> d = splitDatagram(bytes, n);
  if (!d) return true;
  const IncomingEntry* entry = lookupIncoming(d->keyword);
  if (entry == nullptr) return true;
  switch (entry->kind) {
    case Incoming::Exit:
      return false;
    case Incoming::Notice: {
      const NumberPair p = splitPair(d->argument);
      QueuedNotice notice;
      notice.message = entry->message;
      notice.a = p.a;
      notice.b = p.b;
      // The extra information sent just before this end notice goes with it.
      if (entry->message == core::VOK_ENDCOMMAND || entry->message == core::VOK_ENDDIRECT) {
        // Copied here because the next ExtraInfo datagram may overwrite extraInfo_ before the
        // listener handles this notice.
        notice.hasExtra = true;
        notice.extra = extraInfo_.get();
      }
      queue(std::move(notice));
      return true;
    }
    case Incoming::Event: {
      QueuedNotice notice;
      notice.message = entry->message;
      notice.text = d->argument;
      queue(std::move(notice));
      return true;
    }
    case Incoming::ExtraInfo:
      extraInfo_.set(d->argument);
      return true;
    case Incoming::Reply:
      // Not queued: a waiting exchange does not run posted messages, so a reply sent that way
      // would not reach it in time.
      socket.deliverReply(d->keyword, d->argument);
      return true;
    case Incoming::Ignored:
      return true;
  }
  return true;
}

// --- Piggy-back commands ----------------------------------------------------------------------

void Notices::createPiggyEvent() {
  if (!piggyEvent_) piggyEvent_ = sync::CreateEvent(false, false, core::kPiggyCmdEventName);
}

void Notices::beginPiggyWait(int32_t commandId) {
  piggyWaiting_ = true;
  piggyEnded_ = false;
  piggyId_ = commandId;
}

void Notices::endPiggyWait() {
  piggyWaiting_ = false;
  piggyEnded_ = false;
  piggyId_ = 0;
  // Clears a signal no wait has used up, which would cut the next wait short. lastCommandResult_
  // is kept for the caller.
  if (piggyEvent_) sync::ResetEvent(piggyEvent_);
}

bool waitDispatching(const std::function<bool()>& done, uint32_t timeoutMs,
                     const sync::Handle& wake) {
  const uint32_t start = clock::tickCount();
  for (;;) {
    win::MSG msg;
    while (win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
      if (msg.message == win::WM_QUIT) {
        win::PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      win::DispatchMessage(&msg);
      if (done()) return true;
    }
    if (done()) return true;
    // The test keeps the unsigned difference below from wrapping: with 1000 ms allowed and 400
    // gone, the wait is at most 600. A time-out of 0 still runs what is queued first.
    const uint32_t elapsed = clock::ticksSince(start);
    if (elapsed >= timeoutMs) return false;
    if (wake) {
      const sync::Handle objects[] = {wake};
      (void)sync::MsgWaitForMultipleObjects(objects, false, timeoutMs - elapsed, sync::QS_ALLINPUT);
    } else {
      (void)sync::MsgWaitForMultipleObjects({}, false, timeoutMs - elapsed, sync::QS_ALLINPUT);
    }
  }
}

}  // namespace vok::client
