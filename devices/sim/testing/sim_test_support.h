// What the simulator's tests share: a private registry, simulator folder and runtime folder
// with the classes registered; calls by name through the automation layer; a recording event
// sink; a message pump for the calling thread; voksimctl's message to the simulator window.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation.h"
#include "platform/testing.h"
#include "platform/window.h"

namespace vok::sim::testing {

using com::Dispatch;
using com::HRESULT;
using com::Ref;
using com::Variant;

// The environment of one test: VOK_REGISTRY, VOK_SIM_DIR and VOK_RUNTIME_DIR in temporary
// folders, and the sixteen classes registered for the built libvoksim.so.
class SimEnvironment {
 public:
  SimEnvironment();
  const std::string& simDir() const { return sim_.path(); }
  std::string roll() const;
  std::vector<std::string> rollLines() const;

 private:
  vok::testing::ScopedRegistry registry_;
  vok::testing::TempDir sim_;
  vok::testing::TempDir runtime_;
  vok::testing::ScopedEnv simEnv_;
  vok::testing::ScopedEnv runtimeEnv_;
};

Ref<Dispatch> create(std::string_view progId);

struct CallResult {
  HRESULT hr = com::S_OK;
  int32_t value = 0;  // the return value as a 32-bit integer
  com::ExcepInfo excep;
  uint32_t argErr = 0;
};
// A method call by name; args in call order (first parameter first).
CallResult call(Dispatch& control, std::string_view name, std::vector<Variant> args = {});
// Shorthand: the return value of a call that must succeed as a call.
int32_t rv(Dispatch& control, std::string_view name, std::vector<Variant> args = {});
HRESULT put(Dispatch& control, std::string_view name, const Variant& value);
Variant get(Dispatch& control, std::string_view name, HRESULT* hr = nullptr);
bool hasMember(Dispatch& control, std::string_view name);

// Argument kinds as the builders pass them.
Variant text(std::string_view ansi);  // a string by reference (cell kept alive by the test)
Variant outText();                    // an empty string by reference
Variant outShort(int16_t start = 0);
Variant outDate();
// The text or number in an argument cell after the call.
std::string cellText(const Variant& v);
int32_t cellInt(const Variant& v);

// Runs the calling thread's sent and posted messages and timers until pred holds or the time
// is up; true when pred held.
bool pumpUntil(const std::function<bool()>& pred, uint32_t timeoutMs);
void pumpFor(uint32_t ms);

// Records the events it receives, with the thread they arrived on.
class RecordingSink final : public com::DispatchObject {
 public:
  struct Event {
    com::DispId id;
    std::vector<Variant> args;  // the values, element 0 first (element 0 = last parameter)
    std::vector<uint16_t> types;
    uint32_t thread;
  };
  HRESULT getIDsOfNames(const com::Guid&, const std::string_view*, uint32_t, com::Lcid,
                        com::DispId*) override {
    return com::E_NOTIMPL;
  }
  HRESULT invoke(com::DispId id, const com::Guid& iid, com::Lcid, uint16_t flags,
                 const com::DispParams& p, Variant*, com::ExcepInfo*, uint32_t*) override;
  std::vector<Event> events;
};

// Advises sink on the control's connection point iid; the cookie (0 on failure).
uint32_t advise(Dispatch& control, const com::Guid& iid, com::Unknown* sink);

// Sends a voksimctl command to the simulator window of dir; the command's result, or -1 when
// there is no such window.
int64_t sendControl(const std::string& dir, const std::vector<std::string>& words);

// A program of the build (bin/NAME) run with its output in files.
struct ProgramResult {
  int status = -1;  // exit status; -1 when it did not end in time (it is then killed)
  std::string out;
  std::string err;
};
ProgramResult runProgram(const std::string& name, const std::vector<std::string>& args,
                         uint32_t timeoutMs = 20000);

// A program left running, its standard output going to a file; killed and reaped at the end.
class RunningProgram {
 public:
  RunningProgram(const std::string& name, const std::vector<std::string>& args,
                 const std::string& outFile);
  ~RunningProgram();
  bool started() const { return pid_ > 0; }
  // Waits until the output holds text; false when it does not in time.
  bool waitForOutput(const std::string& text, uint32_t timeoutMs);
  std::string output() const;
  // Waits for the end; the exit status, or -1 when it is still running after timeoutMs.
  int wait(uint32_t timeoutMs);

 private:
  int pid_ = -1;
  std::string outFile_;
};

}  // namespace vok::sim::testing
