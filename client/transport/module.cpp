#include "client/transport/module.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "client/transport/incoming_datagram.h"
#include "client/transport/module_client.h"
#include "lib/settings/config.h"
#include "lib/wire/event_codes.h"
#include "lib/wire/tokens.h"
#include "lib/xmljob/vokxml.h"
#include "platform/clock.h"
#include "platform/text.h"

namespace vok::client {

namespace {

using win::HWND;
using win::LPARAM;
using win::LRESULT;
using win::UINT;
using win::WPARAM;

// The source number NotifyInputEvent gives each event message.
struct EventSource {
  UINT message;
  int32_t source;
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

const EventSource* eventSourceOf(uint64_t message) {
  for (const EventSource& e : kEventSources) {
    if (e.message == message) return &e;
  }
  return nullptr;
}

bool isEndNotice(UINT msg) {
  return msg == core::VOK_END || msg == core::VOK_QRYCLIENT || msg == core::VOK_ENDCOMMAND ||
         msg == core::VOK_ENDDIRECT;
}

int32_t asInt32(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

void atProcessExit() { Module::instance().processExit(); }

}  // namespace

Module& Module::instance() {
  static Module* module = new Module();  // never freed: it outlives every control
  return *module;
}

Module::Module() {
  const int32_t count = GetCommandNumber();
  if (count > 0) {
    commands_.resize(static_cast<size_t>(count));
    if (GetCommandList(commands_.data()) != 0) commands_.clear();
  }
  std::atexit(atProcessExit);
}

bool Module::translatorReady() {
  if (translatorReady_) return true;
  if (commands_.empty()) return false;
  const int32_t rc = InitVOKXML(commands_.data(), commandCount());
  translatorReady_ = rc == VOKXML_OK || rc == VOKXML_ALREADY_INITIALISED;
  translatorThread_ = win::currentThreadId();
  return translatorReady_;
}

void Module::setServerNameOverride(std::string_view name) {
  constexpr size_t kNameMax = 127;
  nameOverride_ = std::string(name.substr(0, kNameMax));
}

// --- The connection ---------------------------------------------------------------------------

bool Module::startConnection() {
  if (started_) return true;
  win::WNDCLASS wc;
  wc.lpfnWndProc = [this](HWND h, UINT m, WPARAM w, LPARAM l) { return listenerProc(h, m, w, l); };
  wc.lpszClassName = kListenerClass;
  if (win::RegisterClass(wc) == 0 && win::GetLastError() != win::ERROR_CLASS_ALREADY_EXISTS) {
    return false;
  }
  listener_ = win::CreateWindow(kListenerClass, "");
  listenerThread_ = win::currentThreadId();

  const std::string serverName = nameOverride_.empty() ? config::remoteHostName() : nameOverride_;
  const int32_t serverPort = portOverride_ != 0 ? portOverride_ : config::remotePortNumber();
  const int32_t localPort = config::localPortNumber();

  (void)log_.open();
  referenceNumber_ = changeReferenceNumber(+1);

  if (!socket_.create()) {
    (void)changeReferenceNumber(-1);
    referenceNumber_ = 0;
    log_.close();
    return false;
  }
  socket_.setReferencePort(static_cast<uint16_t>(localPort + referenceNumber_));
  socket_.setServer(serverName, static_cast<uint16_t>(serverPort));
  if (!socket_.startReceiving([this](const char* b, size_t n) { return onDatagram(b, n); })) {
    socket_.close();
  }
  started_ = listener_ != 0 && socket_.valid();
  if (started_) {
    log_.writef("--> Start connection. Server: %s, port %d, reference port %u", serverName.c_str(),
                serverPort, socket_.referencePort());
  }
  return started_;
}

int32_t Module::changeReferenceNumber(int32_t delta) {
  sync::ProcessMutex mutex = sync::ProcessMutex::open(kModuleMutexName);
  const bool locked = mutex.valid() && mutex.lock(kModuleMutexWaitMs);  // goes on without it
  const int32_t n = config::referenceNumber() + delta;
  (void)config::setReferenceNumber(n);
  if (locked) mutex.unlock();
  return n;
}

bool Module::registerToServer(int32_t mode) {
  log_.write("-->RegistertoVOKServer()");
  if (registration_ != 0) {
    log_.write("-->RegistertoVOKServer() return 1");
    return true;
  }
  int32_t answer = 0;
  if (mode == kLocalActivation) {
    const HWND core = win::FindWindow(core::kCoreWindowClass, nullptr);
    LRESULT result = 0;
    if (core != 0 && localMessage(core, core::VOK_REGCLIENT, listener_, kLocalActivation,
                                  kUntimedSendBoundMs, &result) == 0) {
      answer = static_cast<int32_t>(result);
    }
  } else if (mode == kNetworkActivation) {
    std::string reply;
    if (socket_.exchange(protocol::tokenText(protocol::keyword::kRegClient, {}),
                         protocol::token::kRegSts, kBaseTimeoutMs, &reply) == 0) {
      answer = text::atoi32(reply);
    }
  }
  if (answer == 0) {
    log_.write("-->RegistertoVOKServer() return 0");
    return false;
  }
  registration_ = mode;
  log_.write("-->RegistertoVOKServer() return 1");
  return true;
}

void Module::unregister() {
  // Unregistered the way it registered, so the server drops the right client record.
  if (registration_ == kLocalActivation) {
    if (const HWND core = win::FindWindow(core::kCoreWindowClass, nullptr)) {
      LRESULT ignored = 0;
      (void)localMessage(core, core::VOK_UNREGCLIENT, listener_, kLocalActivation,
                         kUntimedSendBoundMs, &ignored);
    }
  } else if (registration_ == kNetworkActivation && socket_.valid()) {
    // The server sends no reply: the wait ends by its time-out, which counts as success.
    (void)socket_.exchange(protocol::tokenText(protocol::keyword::kUnregClient, {}), "",
                           kBaseTimeoutMs, nullptr);
  }
  registration_ = 0;
}

void Module::teardown() {
  if (!started_) return;
  log_.write("--> Close connection");
  log_.close();
  started_ = false;
  dtdPath_.clear();
  unregister();
  socket_.close();
  if (listener_ != 0) {
    if (win::GetWindowThreadProcessId(listener_) == win::currentThreadId()) {
      win::DestroyWindow(listener_);
    } else {
      LRESULT ignored = 0;
      (void)win::SendMessageTimeout(listener_, win::WM_CLOSE, 0, 0, win::SMTO_NORMAL, 1000,
                                    &ignored);
    }
  }
  listener_ = 0;
  listenerThread_ = 0;
  {
    std::lock_guard lock(noticesMutex_);
    notices_.clear();
  }
  (void)changeReferenceNumber(-1);
  referenceNumber_ = 0;
  if (translatorReady_ && translatorThread_ == win::currentThreadId()) {
    (void)ReleaseVOKXML();
    translatorReady_ = false;
  }
}

void Module::processExit() {
  // The process's own thread-local state is already gone: the last requests run on a thread
  // of their own.
  std::thread last([this] {
    for (ModuleClient* control : activeControls()) control->closeAtProcessExit();
    // The translator is left to the end of the process: its parser belongs to the thread
    // that made it, and the XML library may already have cleaned up.
    if (started_) {
      // The listener window belongs to a thread that is ending: it is not closed from here.
      listener_ = 0;
      teardown();
    }
  });
  last.join();
}

// --- Controls ---------------------------------------------------------------------------------

void Module::addLive(ModuleClient* control) {
  std::lock_guard lock(controlsMutex_);
  live_.insert(control);
}

void Module::removeLive(ModuleClient* control) {
  {
    std::lock_guard lock(controlsMutex_);
    live_.erase(control);
    std::erase(active_, control);
  }
  (void)pending_.takeAllOf(control);
}

void Module::addActive(ModuleClient* control) {
  std::lock_guard lock(controlsMutex_);
  if (std::find(active_.begin(), active_.end(), control) == active_.end())
    active_.push_back(control);
}

void Module::removeActive(ModuleClient* control) {
  std::lock_guard lock(controlsMutex_);
  std::erase(active_, control);
}

std::vector<ModuleClient*> Module::activeControls() const {
  std::lock_guard lock(controlsMutex_);
  return active_;
}

bool Module::isLive(ModuleClient* control) const {
  std::lock_guard lock(controlsMutex_);
  return live_.count(control) != 0;
}

bool Module::isActive(ModuleClient* control) const {
  std::lock_guard lock(controlsMutex_);
  return std::find(active_.begin(), active_.end(), control) != active_.end();
}

void Module::addPending(int32_t id, ModuleClient* control) {
  // Entered through the listener, as the original does; the listener runs it at once when it
  // belongs to the calling thread.
  if (listener_ != 0 && win::GetWindowThreadProcessId(listener_) == win::currentThreadId()) {
    win::SendMessage(listener_, kPendingAddMessage, static_cast<WPARAM>(static_cast<uint32_t>(id)),
                     static_cast<LPARAM>(reinterpret_cast<intptr_t>(control)));
    return;
  }
  pending_.add(id, control);
}

// --- Piggy-back commands ----------------------------------------------------------------------

void Module::createPiggyEvent() {
  if (!piggyEvent_) piggyEvent_ = sync::CreateEvent(false, false, core::kPiggyCmdEventName);
}

void Module::beginPiggyWait(int32_t commandId) {
  piggyWaiting_ = true;
  piggyEnded_ = false;
  piggyId_ = commandId;
}

void Module::endPiggyWait() {
  piggyWaiting_ = false;
  piggyEnded_ = false;
  piggyId_ = 0;
  if (piggyEvent_) sync::ResetEvent(piggyEvent_);
}

bool Module::waitDispatching(const std::function<bool()>& done, uint32_t timeoutMs,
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

// --- The listener window ----------------------------------------------------------------------

LRESULT Module::listenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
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
                     reinterpret_cast<ModuleClient*>(static_cast<intptr_t>(lParam)));
      }
      return 0;
    case kJobStatusMessage:
      return pending_.status(asInt32(wParam));
    default:
      break;
  }
  if (isEndNotice(msg)) {
    onNotice(msg, asInt32(wParam), asInt32(static_cast<uint64_t>(lParam)), nullptr);
    return 0;
  }
  return win::DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT Module::onCopyData(LPARAM lParam) {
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
  n.text = std::string(bytes.substr(0, bytes.find('\0')));
  queueNotice(std::move(n));
  return 1;
}

void Module::queueNotice(QueuedNotice notice) {
  std::lock_guard lock(noticesMutex_);
  notices_.push_back(std::move(notice));
  // One posted message per notice, so notices and the server's posted end notices keep their
  // order.
  if (listener_ == 0 || !win::PostMessage(listener_, kQueuedNoticeMessage, 0, 0))
    notices_.pop_back();
}

void Module::onQueuedNotice() {
  QueuedNotice n;
  {
    std::lock_guard lock(noticesMutex_);
    if (notices_.empty()) return;
    n = std::move(notices_.front());
    notices_.pop_front();
  }
  if (isEndNotice(n.message)) {
    onNotice(n.message, n.a, n.b, n.hasExtra ? &n.extra : nullptr);
    return;
  }
  onInputEvent(n.message, n.text);
}

void Module::onNotice(UINT msg, int32_t id, int32_t value, const std::string* extra) {
  if (id == 0) return;
  if (msg == core::VOK_QRYCLIENT) {
    const std::optional<PendingEntry> e = pending_.markQuestion(id, value);
    if (e && isLive(e->owner)) e->owner->raiseNotifyError(id, value);
    return;
  }
  const std::optional<PendingEntry> e = pending_.take(id);
  if (!e) return;
  ModuleClient* control = isLive(e->owner) ? e->owner : nullptr;
  if (msg == core::VOK_END) {
    if (control) control->raiseNotifyJob(id, value);
    return;
  }
  const std::string extraText = extra ? *extra : extraInfo_.get();
  const bool piggy = piggyWaiting_ && id == piggyId_;
  const bool raise =
      msg == core::VOK_ENDDIRECT || (control && control->sendType() == kSendAsync && !piggy);
  if (control && raise && !piggy) control->raiseNotifyCommand(id, value, extraText);
  lastCommandResult_ = value;
  if (!piggy) return;
  piggyEnded_ = true;
  if (piggyEvent_) sync::SetEvent(piggyEvent_);
}

void Module::onInputEvent(UINT msg, const std::string& text) {
  const EventSource* source = eventSourceOf(msg);
  if (source == nullptr) return;
  const std::vector<ModuleClient*> controls = activeControls();
  if (text == events::kKillSession) {
    for (ModuleClient* c : controls) c->dropLockAndSession();
  }
  for (ModuleClient* c : controls) {
    if (isActive(c)) c->raiseNotifyInputEvent(source->source, text);  // a handler may release one
  }
}

// --- The receive thread -----------------------------------------------------------------------

bool Module::onDatagram(const char* bytes, size_t n) {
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
        notice.hasExtra = true;
        notice.extra = extraInfo_.get();
      }
      queueNotice(std::move(notice));
      return true;
    }
    case Incoming::Event: {
      QueuedNotice notice;
      notice.message = entry->message;
      notice.text = d->argument;
      queueNotice(std::move(notice));
      return true;
    }
    case Incoming::ExtraInfo:
      extraInfo_.set(d->argument);
      return true;
    case Incoming::Reply:
      socket_.deliverReply(d->keyword, d->argument);
      return true;
    case Incoming::Ignored:
      return true;
  }
  return true;
}

}  // namespace vok::client
