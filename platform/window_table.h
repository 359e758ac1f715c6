// The windows of this process as platform/window's files share them. Internal.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "platform/window.h"
#include "platform/window_queue.h"
#include "platform/window_transport.h"

namespace vok::win::detail {

struct Window {
  HWND handle = 0;
  std::string classKey;  // folded class name
  std::string className;
  WNDPROC proc;
  std::shared_ptr<ThreadQueue> owner;
  uint32_t ownerThread = 0;
  bool messageOnly = false;
  std::atomic<intptr_t> userData{0};
  std::atomic<bool> destroying{false};
  // Guarded by the table's mutex.
  std::string title;
  std::unique_ptr<transport::ClassEntry> entry;
};

// The window of this process with the handle, or null.
std::shared_ptr<Window> lookup(HWND hwnd);
// A handle that names no window of this process: is it one of another process?
bool belongsElsewhere(HWND hwnd);
// Where a message comes from: another process (and its id, 0 when not known), or the thread of
// this process whose send it is (0 for any other message); a message sent by another process
// also names the connection it came over (held by the message while it runs).
struct Origin {
  bool otherProcess = false;
  uint32_t senderPid = 0;
  uint32_t senderThread = 0;
  transport::PeerConnection* connection = nullptr;
};
// Runs the procedure on the calling (owner) thread, marking the message's origin for
// messageFromOtherProcess(), senderProcessId() and sendingThreadId().
LRESULT callProc(const Window& w, UINT msg, WPARAM wParam, LPARAM lParam,
                 const Origin& origin = {});

}  // namespace vok::win::detail
