// A notification area of an X server's screen 0, as a tray host keeps it (the system tray
// protocol): it owns the selection "_NET_SYSTEM_TRAY_S0", tells the root window so, and takes
// the icons' dock requests. For the window tests on Xvfb.
//
// Thread: one test thread.
#pragma once

#include <cstdint>

namespace vok::e2e {

class TrayHost {
 public:
  TrayHost();
  ~TrayHost();
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;
  bool ok() const { return display_ != nullptr; }
  // The window that asked to be docked within timeoutMs; 0 when none did.
  unsigned long waitForDock(uint32_t timeoutMs);
  // The process that made the window (_NET_WM_PID); 0 when it does not say.
  long pidOf(unsigned long window);

 private:
  void* display_ = nullptr;
  unsigned long window_ = 0;
  unsigned long opcode_ = 0;
};

}  // namespace vok::e2e
