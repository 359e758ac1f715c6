// What the control module needs of a control: its mode and send type, the KILL-SESSION rule,
// and the four events it raises. The control (client/control) implements it.
//
// Thread: the thread that owns the listener window (every call comes from there).
#pragma once

#include <cstdint>
#include <string>

namespace vok::client {

class ModuleClient {
 public:
  virtual int32_t activationMode() const = 0;
  virtual int32_t sendType() const = 0;
  // The server ended the lock and the session: forget both.
  virtual void dropLockAndSession() = 0;
  // The process ends: close the session and give the lock back (runs on a thread of its own).
  virtual void closeAtProcessExit() = 0;

  virtual void raiseNotifyJob(int32_t jobId, int32_t jobCode) = 0;
  virtual void raiseNotifyError(int32_t jobId, int32_t errorCode) = 0;
  virtual void raiseNotifyInputEvent(int32_t source, const std::string& data) = 0;
  virtual void raiseNotifyCommand(int32_t cmdId, int32_t cmdError,
                                  const std::string& extraInfo) = 0;

 protected:
  ~ModuleClient() = default;
};

}  // namespace vok::client
