// Windows and window messages in the Win32 shape: window classes, windows with a 32-bit handle and
// a procedure, one message queue per thread, sent and posted messages, WM_COPYDATA, timers and
// FindWindow across the processes of one user.
//
// Three send paths:
//  - a window of the calling thread: the procedure is called directly;
//  - a window of another thread of this process: the message is queued for the owner thread and
//    the sender waits; while it waits it keeps running the messages sent to its own thread, so two
//    threads sending to each other do not deadlock;
//  - a window of another process: the message travels over that process's Unix-domain socket in
//    the runtime folder. Only integers and the bytes of WM_COPYDATA travel (at most 64 KiB), never
//    a pointer. A send to a process that has ended fails at once.
// Posted messages keep their order. WM_TIMER is made when the queue is read and never piles up.
//
// Handles are 32-bit, never 0, unique among the windows of the processes sharing a runtime
// folder: the handle names the owning process's slot and a sequence number that slot's owners
// carry on from one another, so the handle of a destroyed window finds nothing (a handle comes
// back only after 4 million windows of one slot).
// Every window except a message-only one (parent HWND_MESSAGE) is entered in the class table of
// the runtime folder, so FindWindow finds it from any process of the same user; the entry is held
// by a lock that the kernel drops when the process dies, so a dead process is never found.
//
// Runtime folder: VOK_RUNTIME_DIR, else $XDG_RUNTIME_DIR/vok, else /tmp/vok-<uid>; made mode 0700,
// and when it is not a folder of the user closed to others, CreateWindow fails. The peer of every
// connection is checked (same user id, or root).
// When a thread ends, its windows go with it (their procedures are not called) and the messages
// still sent to them fail.
//
// Thread: any thread may register classes, create windows (the window then belongs to it), send,
// post, find windows and set or kill timers of windows of this process. DestroyWindow only on the
// window's owner thread. GetMessage, PeekMessage, WaitMessage, DispatchMessage, PostQuitMessage
// and queueFd act on the calling thread's own queue.
#pragma once

#include <cstdint>
#include <functional>

namespace vok::win {

using HWND = uint32_t;
using UINT = uint32_t;
using WPARAM = uint64_t;
using LPARAM = int64_t;
using LRESULT = int64_t;
using ATOM = uint16_t;

inline constexpr uint32_t kInfinite = 0xFFFFFFFF;

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUERYENDSESSION = 0x0011;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_ENDSESSION = 0x0016;
inline constexpr UINT WM_COPYDATA = 0x004A;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

// PeekMessage removal flags.
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;
inline constexpr UINT PM_NOYIELD = 0x0002;

// SendMessageTimeout flags. SMTO_NORMAL: the sender keeps running the messages sent to it while
// it waits. SMTO_BLOCK: it does not. SMTO_ABORTIFHUNG: fail at once when the owner thread has not
// read its queue for 5 seconds and is not waiting in it.
inline constexpr UINT SMTO_NORMAL = 0x0000;
inline constexpr UINT SMTO_BLOCK = 0x0001;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// Special handles. HWND_MESSAGE as parent makes a message-only window (not in the class table).
// HWND_BROADCAST is never a window: sends and posts to it fail.
inline constexpr HWND HWND_MESSAGE = 0xFFFFFFFD;
inline constexpr HWND HWND_BROADCAST = 0xFFFF;
// GetMessage/PeekMessage filter: only messages posted to the thread (hwnd 0).
inline constexpr HWND kThreadMessagesOnly = 0xFFFFFFFF;

inline constexpr int GWLP_USERDATA = -21;

// Error numbers of GetLastError, with their Windows values.
inline constexpr uint32_t ERROR_SUCCESS = 0;
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_ACCESS_DENIED = 5;
inline constexpr uint32_t ERROR_INVALID_HANDLE = 6;
inline constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr uint32_t ERROR_ALREADY_EXISTS = 183;
inline constexpr uint32_t ERROR_PIPE_NOT_CONNECTED = 233;
inline constexpr uint32_t ERROR_NOT_OWNER = 288;
inline constexpr uint32_t ERROR_MESSAGE_SYNC_ONLY = 1159;
inline constexpr uint32_t ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr uint32_t ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr uint32_t ERROR_CLASS_ALREADY_EXISTS = 1410;
inline constexpr uint32_t ERROR_CLASS_HAS_WINDOWS = 1412;
inline constexpr uint32_t ERROR_INVALID_THREAD_ID = 1444;
inline constexpr uint32_t ERROR_TIMEOUT = 1460;

struct MSG {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  uint32_t time = 0;              // tick count when the message was posted or made
  bool fromOtherProcess = false;  // posted by another process: wParam and lParam are plain numbers
  uint32_t senderPid = 0;         // that process's id (0: this process, or not known)
};

// WM_COPYDATA: lParam points to one of these; wParam is the sender's window. Between threads and
// processes the bytes are copied, and the receiver's lpData is valid during its procedure only.
struct COPYDATASTRUCT {
  uintptr_t dwData = 0;
  uint32_t cbData = 0;
  const void* lpData = nullptr;
};

// WM_NCCREATE / WM_CREATE: lParam points to one of these.
struct CREATESTRUCT {
  void* lpCreateParams = nullptr;
  HWND hwndParent = 0;
  const char* lpszName = "";
  const char* lpszClass = "";
};

using WNDPROC = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;
// Timer procedure: (window, WM_TIMER, timer id, tick count).
using TIMERPROC = void (*)(HWND, UINT, uintptr_t, uint32_t);

struct WNDCLASS {
  uint32_t style = 0;                   // kept, not interpreted
  WNDPROC lpfnWndProc;                  // required
  const char* lpszClassName = nullptr;  // compared ignoring ASCII case, at most 200 bytes
};

// --- Classes and windows.

// A class name is registered once per process; 0 with ERROR_CLASS_ALREADY_EXISTS otherwise.
ATOM RegisterClass(const WNDCLASS& wc);
// Fails while windows of the class exist.
bool UnregisterClass(const char* className);

// Creates a window of a class registered in this process, owned by the calling thread. Sends
// WM_NCCREATE (FALSE fails the creation) and WM_CREATE (-1 fails it) with a CREATESTRUCT, before
// which the window is already findable. parent: 0, or HWND_MESSAGE for a message-only window.
// Returns 0 on failure (unknown class, runtime folder unusable, creation refused).
HWND CreateWindow(const char* className, const char* windowName, HWND parent = 0,
                  void* createParam = nullptr);
// Owner thread only: sends WM_DESTROY and WM_NCDESTROY, drops its timers and queued messages,
// fails the messages still waiting to be sent to it, and removes it from the class table.
bool DestroyWindow(HWND hwnd);
// True for a live window of any process of the user (asks the owning process).
bool IsWindow(HWND hwnd);
// The owner's thread id (0 when there is no such window); pid receives the owner's process id.
uint32_t GetWindowThreadProcessId(HWND hwnd, uint32_t* pid = nullptr);
// Windows of this process.
intptr_t GetWindowLongPtr(HWND hwnd, int index);
intptr_t SetWindowLongPtr(HWND hwnd, int index, intptr_t value);
bool SetWindowText(HWND hwnd, const char* text);
// Copies at most maxCount-1 bytes and a NUL; returns the bytes copied.
int GetWindowText(HWND hwnd, char* buffer, int maxCount);

// The first live window whose class (ignoring ASCII case) and title match; nullptr matches any.
// Windows of this process first, then the class table of the runtime folder.
HWND FindWindow(const char* className, const char* windowName);

// WM_CLOSE destroys the window; WM_NCCREATE and WM_QUERYENDSESSION answer TRUE; others 0.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// --- Messages.

// Sends and waits for the procedure's result; 0 when the window does not exist or its owner
// ended or died (GetLastError tells).
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// As SendMessage, waiting at most timeoutMs (kInfinite: without limit). Returns non-zero and the
// procedure's result in *result on success; 0 on time-out (ERROR_TIMEOUT) or failure. A message
// that has not started running when the time-out strikes is withdrawn and never runs.
LRESULT SendMessageTimeout(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags,
                           UINT timeoutMs, LRESULT* result);
// Queues the message for the window's owner thread (hwnd 0: the calling thread) and returns.
// WM_COPYDATA cannot be posted (ERROR_MESSAGE_SYNC_ONLY).
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Posts a message with hwnd 0 to a thread of this process that has a queue.
bool PostThreadMessage(uint32_t threadId, UINT msg, WPARAM wParam, LPARAM lParam);
// The calling thread's next GetMessage returns 0 with WM_QUIT once its posted messages are read.
void PostQuitMessage(int exitCode);

// Runs sent messages and waits for a posted message or a due timer matching the filter: the
// window (0 any, kThreadMessagesOnly) and the message range (min..max, 0..0 any; WM_QUIT always
// matches). Returns 1, 0 for WM_QUIT, -1 when hwnd is not a window of the calling thread.
int GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// As GetMessage without waiting; true when a message was found (left in the queue without
// PM_REMOVE).
bool PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Runs sent messages and waits until a posted message or due timer is there or the time is up.
// True when something is there.
bool WaitMessage(uint32_t timeoutMs = kInfinite);
// True while the calling thread runs a message (sent, or posted and dispatched) that came from
// another process. Its wParam and lParam are plain numbers there: a procedure that takes them as
// pointers must refuse such a message.
bool messageFromOtherProcess();
// The id of that other process (the kernel's word for the peer of its connection); 0 while the
// calling thread runs a message of this process, none, or one whose sender the kernel could not
// name.
uint32_t senderProcessId();
// True while the calling thread runs a message from another process that owns the window: a live
// window of that process, or one it was already found to own over the connection the message
// came by (the first time, a question to the window's process; then none while the sender keeps
// its connection). False for a window of any other process, and while the calling thread runs a
// message of this process, none, or one whose sender the kernel could not name. A window
// destroyed after it was found to be the sender's may still answer true to that sender: no
// other process can own its handle.
bool senderOwnsWindow(HWND hwnd);
// The thread of this process whose SendMessage the calling thread is running now (the calling
// thread itself for a send to its own window); 0 while it runs a posted message, a message from
// another process, or none.
uint32_t sendingThreadId();
// Keyboard translation does not exist here; kept for the loop's shape. Returns false.
bool TranslateMessage(const MSG* msg);
// Calls the procedure of msg->hwnd (a window of the calling thread), or the TIMERPROC of a
// WM_TIMER. Messages to the thread (hwnd 0) are not dispatched.
LRESULT DispatchMessage(const MSG* msg);

// --- Timers. A timer of a window fires on the window's owner thread; hwnd 0 makes a timer of the
// calling thread with a new id. The same window and id again replaces the timer. elapseMs below
// 10 becomes 10. Returns the id, 0 on failure.
uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapseMs, TIMERPROC proc = nullptr);
bool KillTimer(HWND hwnd, uintptr_t id);

// --- Threads.

// The calling thread's id (the kernel's thread id): stable for the thread's life, unique on the
// machine among live threads.
uint32_t currentThreadId();
inline uint32_t GetCurrentThreadId() { return currentThreadId(); }

// A file descriptor that becomes readable when the calling thread's queue holds sent or posted
// messages, a quit, or a due timer (for QSocketNotifier). Read the queue with PeekMessage until
// it returns false; never read the descriptor itself. Owned by the queue; -1 on failure.
int queueFd();

uint32_t GetLastError();
void SetLastError(uint32_t error);

}  // namespace vok::win
