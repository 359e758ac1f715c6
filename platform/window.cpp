/*
 * Keeps the process's window classes and windows in one locked table and runs window procedures
 * for direct, queued and remote messages. CreateWindow enters a window in the table and then
 * publishes it to other processes; from there lookup() turns a handle into a shared Window,
 * callProc() runs its procedure, and removeWindow() undoes the registration. Transport code hands
 * in remote messages through queueRemoteSend() and queueRemotePost(), and the owner thread later
 * runs the sent ones in runSent(). The table's mutex is released before a procedure runs, because
 * procedures call back into functions that take it.
 */
#include "platform/window.h"

#include <unistd.h>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "platform/clock.h"
#include "platform/text.h"
#include "platform/window_queue.h"
#include "platform/window_runtime.h"
#include "platform/window_table.h"
#include "platform/window_transport.h"

namespace vok::win {

namespace detail {

namespace {

struct WindowClass {
  std::string name;  // as registered
  WNDPROC proc;
  uint32_t style = 0;
  ATOM atom = 0;
  // Counts windows under construction as well as those in the table; UnregisterClass refuses while
  // it is above 0.
  int windows = 0;
};

// Every class and window of the process. Never destroyed: threads may outlive main.
struct Table {
  // Guards both maps, the class counts and nextAtom, and also each window's title and published
  // entry.
  std::shared_mutex mutex;
  // Shared ownership lets a thread that looked a window up go on using it after another call has
  // erased it here.
  std::unordered_map<HWND, std::shared_ptr<Window>> windows;
  std::unordered_map<std::string, WindowClass> classes;
  ATOM nextAtom = 0xC000;
};

// The initialisation of a function-local static is thread-safe, so the first callers may race
// here.
Table& table() {
  static auto* t = new Table;
  return *t;
}

thread_local uint32_t t_lastError = 0;
// Describes the message this thread is running now; callProc sets it and puts it back.
thread_local Origin t_origin;

// Takes the table's lock itself, so it must not be called, directly or through newHandle, by a
// thread that already holds it.
bool handleInUse(HWND hwnd) {
  Table& t = table();
  std::shared_lock lock(t.mutex);
  return t.windows.count(hwnd) != 0;
}

bool isSpecialHandle(HWND hwnd) {
  return hwnd == 0 || hwnd == HWND_BROADCAST || hwnd == HWND_MESSAGE || hwnd == kThreadMessagesOnly;
}

// Takes the window out of the tables; the caller destroys the returned entry and releases the
// endpoint outside the table's lock.
std::unique_ptr<transport::ClassEntry> takeOut(Table& t, const std::shared_ptr<Window>& w) {
  t.windows.erase(w->handle);
  if (auto cls = t.classes.find(w->classKey); cls != t.classes.end()) --cls->second.windows;
  // The entry is moved out under the lock because SetWindowText uses it under the same lock. It is
  // null for a message-only window or one whose publishing failed.
  return std::move(w->entry);
}

// Expects a window that is in the table and holds one endpoint reference. Lookups stop finding it
// first; then its published entry goes, then its state in the owner's queue, and last the endpoint
// reference.
void removeWindow(const std::shared_ptr<Window>& w) {
  Table& t = table();
  std::unique_ptr<transport::ClassEntry> entry;
  {
    std::unique_lock lock(t.mutex);
    entry = takeOut(t, w);
  }
  entry.reset();
  w->owner->dropWindow(w->handle);
  transport::releaseEndpoint();
}

// The result points into the message's own buffer, so it is valid only while sent lives and its
// bytes are unchanged. An empty payload gives a null pointer and length 0.
COPYDATASTRUCT copyDataView(const SentMessage& sent) {
  return COPYDATASTRUCT{sent.copyDataId, static_cast<uint32_t>(sent.copyData.size()),
                        sent.copyData.empty() ? nullptr : sent.copyData.data()};
}

}  // namespace

std::shared_ptr<Window> lookup(HWND hwnd) {
  Table& t = table();
  std::shared_lock lock(t.mutex);
  auto it = t.windows.find(hwnd);
  return it == t.windows.end() ? nullptr : it->second;
}

// A handle that names no window of this process: is it one of another process?
bool belongsElsewhere(HWND hwnd) {
  // A handle with our own slot that is missing from the table is a dead window, so there is no
  // other process to ask. The bound on the slot number rejects handles that no slot could have
  // made.
  return !isSpecialHandle(hwnd) && transport::slotOf(hwnd) != transport::ownSlot() &&
         transport::slotOf(hwnd) < transport::kSlotCount;
}

// Runs the procedure, marking where the message came from for messageFromOtherProcess(),
// senderProcessId() and sendingThreadId(); a message that arrives while it runs marks its own and
// puts these back.
LRESULT callProc(const Window& w, UINT msg, WPARAM wParam, LPARAM lParam, const Origin& origin) {
  // The destructor restores the origin even when the procedure throws, so nested messages unwind
  // in order.
  struct Restore {
    Origin saved;
    ~Restore() { t_origin = saved; }
  } restore{t_origin};
  t_origin = origin;
  return w.proc(w.handle, msg, wParam, lParam);
}

void runSent(SentMessage& sent) {
  // A frame left to this thread is read before a procedure that may take long.
  transport::takeLeftFrames();
  auto w = lookup(sent.hwnd);
  // The window may have been destroyed after the message was queued; the sender then gets a
  // failure instead of waiting on.
  if (!w || w->ownerThread != currentThreadId()) {
    completeSent(sent, false, 0);
    return;
  }
  // For a send within this process the first two fields are false and 0, and only the sender's
  // thread is filled in.
  const Origin origin{sent.remote != nullptr, sent.remote != nullptr ? sent.remote->peerPid() : 0,
                      sent.senderThread, sent.remote.get()};
  struct FailIfThrown {
    SentMessage& sent;
    bool done = false;
    ~FailIfThrown() {
      if (!done) completeSent(sent, false, 0);  // the sender is not left waiting
    }
  } guard{sent};
  LRESULT result;
  if (sent.carriesCopyData) {
    // The structure lives on this stack frame, so the pointer passed as lParam ends with the call.
    COPYDATASTRUCT cds = copyDataView(sent);
    result = callProc(*w, sent.message, sent.wParam,
                      static_cast<LPARAM>(reinterpret_cast<intptr_t>(&cds)), origin);
  } else {
    result = callProc(*w, sent.message, sent.wParam, sent.lParam, origin);
  }
  // Set once the procedure has returned, so the guard does not complete the message a second time.
  guard.done = true;
  // The thread goes back to its wait, which reads the next frame of the connection.
  if (sent.remote) transport::replyingAsOwner(sent.remote);
  completeSent(sent, true, result);
}

void forgetWindowsOfThread(uint32_t threadId) {
  Table& t = table();
  std::vector<std::unique_ptr<transport::ClassEntry>> entries;
  size_t count = 0;
  {
    std::unique_lock lock(t.mutex);
    // Collected first, because takeOut erases from the map and would invalidate the iterator of
    // the loop above. The references also keep the windows alive until the lock is released.
    std::vector<std::shared_ptr<Window>> gone;
    for (auto& [hwnd, w] : t.windows) {
      if (w->ownerThread == threadId) gone.push_back(w);
    }
    for (auto& w : gone) entries.push_back(takeOut(t, w));
    count = gone.size();
  }
  entries.clear();
  // Each window took one endpoint reference in CreateWindow, so a thread that ends with three
  // windows gives back three.
  for (size_t i = 0; i < count; ++i) transport::releaseEndpoint();
}

// Returns null when the window is unknown or its queue refuses the message. In the second case
// ownerThread has already been written.
std::shared_ptr<SentMessage> queueRemoteSend(const RemoteMessage& m,
                                             std::shared_ptr<transport::PeerConnection> from,
                                             uint32_t requestId, uint32_t& ownerThread) {
  auto w = lookup(m.hwnd);
  if (!w) return nullptr;
  ownerThread = w->ownerThread;
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = m.hwnd;
  sent->message = m.message;
  sent->wParam = m.wParam;
  sent->lParam = m.lParam;
  // WM_COPYDATA is treated as carrying data even when the flag is not set, so the procedure
  // receives a pointer to a local structure and never the remote lParam. That lParam travels as
  // the dwData value instead.
  if (m.carriesCopyData || m.message == WM_COPYDATA) {
    sent->carriesCopyData = true;
    sent->copyDataId = static_cast<uintptr_t>(m.lParam);
    sent->copyData.assign(m.data, m.data + m.dataLength);
  }
  sent->remote = std::move(from);
  sent->requestId = requestId;
  if (!w->owner->pushSent(sent)) return nullptr;
  return sent;
}

bool queueRemotePost(const RemoteMessage& m, uint32_t senderPid, uint32_t& ownerThread) {
  auto w = lookup(m.hwnd);
  // A posted message has no place for the bytes of WM_COPYDATA, so it is refused here as well.
  if (!w || m.message == WM_COPYDATA) return false;
  ownerThread = w->ownerThread;
  MSG msg{m.hwnd, m.message, m.wParam, m.lParam, clock::tickCount(), true, senderPid};
  return w->owner->pushPosted(msg);
}

uint32_t ownerThreadOf(HWND hwnd) {
  auto w = lookup(hwnd);
  return w ? w->ownerThread : 0;
}

}  // namespace detail

using detail::lookup;

uint32_t GetLastError() { return detail::t_lastError; }
void SetLastError(uint32_t error) { detail::t_lastError = error; }
bool messageFromOtherProcess() { return detail::t_origin.otherProcess; }
uint32_t senderProcessId() { return detail::t_origin.senderPid; }
uint32_t sendingThreadId() { return detail::t_origin.senderThread; }

bool senderOwnsWindow(HWND hwnd) {
  const detail::Origin origin = detail::t_origin;
  // Without a known sender there is nothing to compare the owner with.
  if (!origin.otherProcess || origin.senderPid == 0) return false;
  if (origin.connection != nullptr && origin.connection->knownPeerWindow(hwnd)) return true;
  uint32_t owner = 0;
  // A window of this process reports our own id and so fails the comparison. For a handle that
  // names no window, this call also sets the thread's last error.
  if (GetWindowThreadProcessId(hwnd, &owner) == 0 || owner != origin.senderPid) return false;
  if (origin.connection != nullptr) origin.connection->rememberPeerWindow(hwnd);
  return true;
}

// --- Classes and windows.

ATOM RegisterClass(const WNDCLASS& wc) {
  if (wc.lpszClassName == nullptr || !wc.lpfnWndProc ||
      runtime::fileNameOf(wc.lpszClassName, true).empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  detail::Table& t = detail::table();
  std::unique_lock lock(t.mutex);
  // The key is the lower-cased name, so names differing only in ASCII case collide. An existing
  // class keeps its procedure, and a new entry is filled in before the lock is released.
  auto [it, added] = t.classes.try_emplace(text::lowerAscii(wc.lpszClassName));
  if (!added) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  it->second = detail::WindowClass{wc.lpszClassName, wc.lpfnWndProc, wc.style, t.nextAtom, 0};
  // Atoms run from 0xC000 to 0xFFFF and then start again at 0xC000, so an atom is never 0, the
  // failure result.
  t.nextAtom = t.nextAtom == 0xFFFF ? 0xC000 : t.nextAtom + 1;
  return it->second.atom;
}

bool UnregisterClass(const char* className) {
  if (className == nullptr) return false;
  detail::Table& t = detail::table();
  std::unique_lock lock(t.mutex);
  auto it = t.classes.find(text::lowerAscii(className));
  if (it == t.classes.end()) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return false;
  }
  if (it->second.windows > 0) {
    SetLastError(ERROR_CLASS_HAS_WINDOWS);
    return false;
  }
  t.classes.erase(it);
  return true;
}

HWND CreateWindow(const char* className, const char* windowName, HWND parent, void* createParam) {
  if (className == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto queue = detail::currentQueueShared();
  if (!queue) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  auto w = std::make_shared<detail::Window>();
  w->classKey = text::lowerAscii(className);
  // The window shares ownership of the queue, so other threads can push to it through the window.
  w->owner = queue;
  w->ownerThread = currentThreadId();
  w->messageOnly = parent == HWND_MESSAGE;
  w->title = windowName != nullptr ? windowName : "";
  detail::Table& t = detail::table();
  {
    std::unique_lock lock(t.mutex);
    auto cls = t.classes.find(w->classKey);
    if (cls == t.classes.end()) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return 0;
    }
    w->className = cls->second.name;
    w->proc = cls->second.proc;
    ++cls->second.windows;  // the class stays while we build the window
  }
  // Only for failures before the window is in the table. After that removeWindow lowers the count,
  // and doing both would lower it twice.
  auto dropClassCount = [&] {
    std::unique_lock lock(t.mutex);
    if (auto cls = t.classes.find(w->classKey); cls != t.classes.end()) --cls->second.windows;
  };
  if (!transport::acquireEndpoint()) {
    dropClassCount();
    SetLastError(ERROR_ACCESS_DENIED);  // the runtime folder cannot be used
    return 0;
  }
  // Called without the table's lock, since handleInUse takes it.
  w->handle = transport::newHandle(&detail::handleInUse);
  {
    std::unique_lock lock(t.mutex);
    t.windows.emplace(w->handle, w);
  }
  // In the table first: once another process finds the entry, the window answers.
  if (!w->messageOnly) {
    auto entry = transport::ClassEntry::publish(w->className, w->handle, w->title);
    if (!entry) {
      detail::removeWindow(w);
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
    // Publishing ran outside the lock; only the assignment needs it, because SetWindowText reads
    // the entry from other threads.
    std::unique_lock lock(t.mutex);
    w->entry = std::move(entry);
  }
  // Lives in this frame, so a procedure must copy what it wants to keep after WM_NCCREATE and
  // WM_CREATE.
  CREATESTRUCT cs{createParam, parent, w->title.c_str(), w->className.c_str()};
  const auto csParam = static_cast<LPARAM>(reinterpret_cast<intptr_t>(&cs));
  if (detail::callProc(*w, WM_NCCREATE, 0, csParam) == 0) {
    // From here IsWindow answers false and DestroyWindow refuses the handle. A window refused at
    // WM_NCCREATE gets no WM_DESTROY, only WM_NCDESTROY.
    w->destroying = true;
    detail::callProc(*w, WM_NCDESTROY, 0, 0);
    detail::removeWindow(w);
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  if (detail::callProc(*w, WM_CREATE, 0, csParam) == -1) {
    w->destroying = true;
    detail::callProc(*w, WM_DESTROY, 0, 0);
    detail::callProc(*w, WM_NCDESTROY, 0, 0);
    detail::removeWindow(w);
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  return w->handle;
}

bool DestroyWindow(HWND hwnd) {
  auto w = lookup(hwnd);
  if (!w || w->destroying.load()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (w->ownerThread != currentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // Set before the procedure runs, so a DestroyWindow called from WM_DESTROY returns false instead
  // of starting again. The window stays in the table until both messages are done, so the
  // procedure can still read its user data.
  if (w->destroying.exchange(true)) return false;
  detail::callProc(*w, WM_DESTROY, 0, 0);
  detail::callProc(*w, WM_NCDESTROY, 0, 0);
  detail::removeWindow(w);
  return true;
}

bool IsWindow(HWND hwnd) {
  if (auto w = lookup(hwnd)) return !w->destroying.load();
  if (!detail::belongsElsewhere(hwnd)) return false;
  return transport::queryRemote(hwnd, nullptr, nullptr);
}

uint32_t GetWindowThreadProcessId(HWND hwnd, uint32_t* pid) {
  if (auto w = lookup(hwnd)) {
    if (pid != nullptr) *pid = static_cast<uint32_t>(getpid());
    return w->ownerThread;
  }
  uint32_t tid = 0;
  uint32_t owner = 0;
  if (!detail::belongsElsewhere(hwnd) || !transport::queryRemote(hwnd, &tid, &owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    // Clears whatever a failed query may have left, so the caller gets 0 for both the thread and
    // the process.
    tid = owner = 0;
  }
  if (pid != nullptr) *pid = owner;
  return tid;
}

intptr_t GetWindowLongPtr(HWND hwnd, int index) {
  auto w = lookup(hwnd);
  if (!w || index != GWLP_USERDATA) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return w->userData.load();
}

intptr_t SetWindowLongPtr(HWND hwnd, int index, intptr_t value) {
  auto w = lookup(hwnd);
  if (!w || index != GWLP_USERDATA) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Returns the previous value, which may itself be 0. Success leaves the last error untouched, so
  // a caller that must tell the two apart sets it to 0 first.
  return w->userData.exchange(value);
}

bool SetWindowText(HWND hwnd, const char* text) {
  auto w = lookup(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  detail::Table& t = detail::table();
  std::unique_lock lock(t.mutex);
  w->title = text != nullptr ? text : "";
  // A window without a published entry succeeds at once. On false the title in this process has
  // still changed.
  return !w->entry || w->entry->retitle(w->title);
}

int GetWindowText(HWND hwnd, char* buffer, int maxCount) {
  // copyCString needs a capacity above 0. With maxCount 5 the title "Server" gives "Serv" and
  // returns 4.
  if (buffer == nullptr || maxCount <= 0) return 0;
  auto w = lookup(hwnd);
  if (!w) {
    buffer[0] = '\0';
    return 0;
  }
  detail::Table& t = detail::table();
  std::shared_lock lock(t.mutex);
  return static_cast<int>(text::copyCString(buffer, static_cast<size_t>(maxCount), w->title));
}

HWND FindWindow(const char* className, const char* windowName) {
  const std::string key = className != nullptr ? text::lowerAscii(className) : std::string();
  {
    detail::Table& t = detail::table();
    std::shared_lock lock(t.mutex);
    // The map has no useful order, so the lowest matching handle is taken to make the answer
    // independent of it.
    HWND best = 0;
    for (const auto& [hwnd, w] : t.windows) {
      if (w->messageOnly || w->destroying.load()) continue;
      if (className != nullptr && w->classKey != key) continue;
      // An empty windowName is not a wildcard: it matches only windows whose title is empty.
      if (windowName != nullptr && !text::equalsNoCase(w->title, windowName)) continue;
      if (best == 0 || hwnd < best) best = hwnd;  // the earliest made
    }
    if (best != 0) return best;
  }
  // Reached with the table's lock released, so the search of the runtime folder does not hold up
  // other threads.
  return transport::findPublished(className, windowName);
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  switch (msg) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    // CreateWindow takes 0 from WM_NCCREATE as a refusal, so the default must be non-zero. For
    // WM_CREATE only -1 refuses, and the 0 below accepts.
    case WM_NCCREATE:
    case WM_QUERYENDSESSION:
      return 1;
    default:
      return 0;
  }
}

}  // namespace vok::win
