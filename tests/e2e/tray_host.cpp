/*
 * Takes over the tray selection in the constructor, on one Xlib connection that the destructor
 * closes. Dock requests then arrive as client messages on that connection; waitForDock returns one
 * window per call, which pidOf can look up. Both use the display unchecked, so ok() must be true
 * first.
 */
#include "tests/e2e/tray_host.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include "platform/clock.h"

namespace vok::e2e {

namespace {
constexpr int kPollMs = 50;
constexpr long kRequestDock = 0;
Display* dpy(void* d) { return static_cast<Display*>(d); }
}  // namespace

TrayHost::TrayHost() {
  Display* d = XOpenDisplay(nullptr);
  display_ = d;
  if (d == nullptr) return;
  const Window root = DefaultRootWindow(d);
  window_ = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  const Atom selection = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
  opcode_ = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
  // Ownership comes before the MANAGER message, so a client that reacts by asking for the owner
  // finds this window.
  XSetSelectionOwner(d, selection, window_, CurrentTime);
  XClientMessageEvent manager{};
  manager.type = ClientMessage;
  manager.window = root;
  manager.message_type = XInternAtom(d, "MANAGER", False);
  manager.format = 32;
  manager.data.l[0] = CurrentTime;
  manager.data.l[1] = static_cast<long>(selection);
  manager.data.l[2] = static_cast<long>(window_);
  XSendEvent(d, root, False, StructureNotifyMask, reinterpret_cast<XEvent*>(&manager));
  // No reply is awaited, so without this the announcement could stay in Xlib's buffer.
  XFlush(d);
}

TrayHost::~TrayHost() {
  if (display_ != nullptr) XCloseDisplay(dpy(display_));
}

unsigned long TrayHost::waitForDock(uint32_t timeoutMs) {
  Display* d = dpy(display_);
  const uint32_t start = clock::tickCount();
  while (clock::ticksSince(start) < timeoutMs) {
    // Xlib may already hold events that poll would not report, so its queue is emptied before each
    // wait; other events are dropped.
    while (XPending(d) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == ClientMessage && e.xclient.message_type == opcode_ &&
          e.xclient.data.l[1] == kRequestDock) {
        return static_cast<unsigned long>(e.xclient.data.l[2]);
      }
    }
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    (void)::poll(&p, 1, kPollMs);
  }
  return 0;
}

long TrayHost::pidOf(unsigned long window) {
  Display* d = dpy(display_);
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                         &type, &format, &items, &after, &data) == Success &&
      data != nullptr && items == 1) {
    // Xlib returns format 32 items as longs, even where a long has 64 bits.
    pid = *reinterpret_cast<long*>(data);
  }
  if (data != nullptr) XFree(data);
  return pid;
}

}  // namespace vok::e2e
