// The simulator's presence in a process. On the thread that created the first control it
// makes a window of class "VOKSIMCLASS1.0", titled with the simulator's folder, through which
// voksimctl drives the register (WM_COPYDATA), and it runs the register's delayed work with
// that window's timers, so that every event fires on the controls' thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "devices/sim/model/events.h"
#include "devices/sim/model/register.h"
#include "devices/sim/sim_window.h"
#include "platform/window.h"

namespace vok::sim {

class SimHost final : public Scheduler {
 public:
  // Each control attaches when made and detaches when it goes. The first attach makes the
  // register (in simDirectory()) and the host on the calling thread; when the last control
  // goes (on that thread) both go, the register's state being on disk.
  static Register& attach();
  static void detach();

  void after(uint32_t ms, std::function<void()> work) override;

 private:
  SimHost();
  ~SimHost();
  win::LRESULT handle(win::HWND hwnd, win::UINT msg, win::WPARAM wp, win::LPARAM lp);

  std::unique_ptr<Register> owned_;
  Register& register_;
  win::HWND hwnd_ = 0;
  uint32_t thread_ = 0;
  uintptr_t nextTimer_ = 1;
  std::map<uintptr_t, std::function<void()>> work_;
};

}  // namespace vok::sim
