// What the core window's handlers ask of the rest of the server: the worker threads, the
// in-line execution, the work sessions, the command executor, the device control manager and
// the register properties. The server's start-up binds it to the real modules; the dispatcher's
// tests give a scripted one.
//
// Thread: core only (the dispatcher calls it from the core window's procedure).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "server/base/jobs/worker_stop.h"

namespace vok::core {

// A worker made but not yet running: its id (the job id), the handle that stops it, and the
// call that lets it run. An id of 0 means it could not be made.
struct StartedWorker {
  uint32_t id = 0;
  jobs::WorkerHandle stop;
  std::function<void()> resume;
};

class CoreServices {
 public:
  // --- Workers (made suspended; resume() starts them at below-normal priority). A command or
  // direct-I/O worker keeps at most the 515 characters its record holds of the text.
  virtual StartedWorker makeJobWorker(const std::string& jobFile) = 0;
  virtual StartedWorker makeCommandWorker(uint32_t lockId, const std::string& line) = 0;
  virtual StartedWorker makeDirectIoWorker(uint32_t lockId, const std::string& text) = 0;
  // The id of the job the worker thread of that id runs (a worker serves one job after
  // another); 0 when none.
  virtual uint32_t jobOfWorkerThread(uint32_t threadId) = 0;

  // --- Execution on the core thread.
  // The in-line execution of one line for the lock (no output file, no client question).
  virtual int32_t executeInLine(uint32_t lockId, const std::string& line) = 0;
  // The command executor on one line: the result word.
  virtual uint32_t executeCommand(std::string_view line) = 0;
  // The extra information the last command left ("" when none).
  virtual std::string extraInfo() = 0;
  // The work session of the lock (the client's explicit request).
  virtual int32_t openWorkSession(uint32_t lockId) = 0;
  virtual int32_t closeWorkSession(uint32_t lockId) = 0;
  // The core sides of the workers' fiscal checks.
  virtual int32_t checkFiscalStatus() = 0;
  virtual int32_t openFiscalControl() = 0;

  // --- Devices.
  // Closes the peripherals' connections (and the box port).
  virtual void closeConnections() = 0;
  // Hands a direct-I/O text to the box: true when it took it.
  virtual bool directIo(std::string_view text) = 0;
  // Redoes the connections of every control; the summary of the component states afterwards
  // (0: all components work).
  virtual int32_t redoConnections() = 0;
  virtual void redoBoxConnection() = 0;
  // A control's connection is working again, or not.
  virtual void updateConnection(int control, bool working) = 0;
  // True when every component works.
  virtual bool componentsWorking() = 0;
  // The address of the component status list, for the main window's notice.
  virtual const void* componentStatusList() = 0;
  // Refreshes the register information (force: ask the register again).
  virtual void refreshRegisterInformation(bool force) = 0;

  // --- Libraries (at the core window's close).
  virtual void releaseLibraries() = 0;

 protected:
  ~CoreServices() = default;
};

}  // namespace vok::core
