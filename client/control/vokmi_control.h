// VOKMI, the client control, as a C++ class: what an application uses to drive the register
// through the server vokserver, on this PC (LocalActivation) or across the network
// (NetworkActivation). Every method returns at once with a status, or after a bounded wait
// for the server's answer; the ends of jobs, commands and direct I/O requests, the questions
// of jobs and every peripheral event reach the application through IVokmiEvents.
//
// Texts are single-byte Windows-1252 (the system's own encoding), as the server sends them.
//
// Events and threads. The controls of a process share one control module. Its listener
// window belongs to the thread that made the process's first Initialize (the control's
// thread); every method is called on that thread, and every event is raised there, from its
// message loop:
//  - an application with a loop of the platform layer (GetMessage/DispatchMessage) gets its
//    events from that loop;
//  - an application with another loop (poll, epoll, Qt's QSocketNotifier) watches
//    VOKMI::EventFd() and calls VOKMI::Pump(0) when it becomes readable;
//  - an application without a loop calls VOKMI::Pump(timeout) whenever it is ready for events
//    (for instance in its own "wait for the job's end" loop), or VOKMI::Run() to do nothing else.
//
// Reconnection. When Initialize succeeds, the jobs this control started before (still waiting
// for their end) are asked for their outcome; those that ended while the control was away raise
// NotifyJob from the loop, once, as if their END had come.
// SendCommand (query and piggy-back waits) and a local Initialize run the thread's messages
// while they wait, so events may be raised inside them; no event is raised inside any other
// method. A listener may call the control's methods from an event.
//
// Thread: the control's thread (see above).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/vokmi_types.h"

#define VOKMI_API __attribute__((visibility("default")))

namespace vok::client {

// The events of the control (the automation form's IVokmiEvents). Defaults do nothing.
class VOKMI_API IVokmiEvents {
 public:
  virtual ~IVokmiEvents();
  // The server reports the end of a job of this control.
  virtual void NotifyJob(int32_t jobId, int32_t jobCode);
  // A job asks how to go on after an error: answer with ResumeJob.
  virtual void NotifyError(int32_t jobId, int32_t errorCode);
  // A peripheral or server event (sources 1 to 7); every active control of the process gets it.
  virtual void NotifyInputEvent(int32_t controlSource, const std::string& data);
  // The end of an asynchronous command or of a direct I/O request.
  virtual void NotifyCommand(int32_t cmdId, int32_t cmdError, const std::string& extraInfo);
};

// A release triple (the automation form's VOKMInfo object).
struct VOKMI_API VOKMInfo {
  int32_t relMajor = 0;
  int32_t relMinor = 0;
  int32_t verNumber = 0;
  // Equal when all three are equal; else Less when any of the three is smaller than other's
  // (each compared alone); else Great.
  CompareType CompareRelease(const VOKMInfo& other) const;
  // The triple of a server build number such as 18201 (1, 82, 0).
  static VOKMInfo fromBuild(int32_t build);
};

class VOKMI_API VOKMI {
 public:
  VOKMI();
  // An active control is released (Release(0)).
  ~VOKMI();
  VOKMI(const VOKMI&) = delete;
  VOKMI& operator=(const VOKMI&) = delete;

  // The listener of this control's events (not owned; nullptr for none).
  void SetEventListener(IVokmiEvents* listener);

  // --- Properties.
  std::string RemoteHostName() const;  // the registry value, read at construction
  int32_t RemotePortNumber() const;    // the registry value, read at construction
  int32_t ActivationMode() const;
  std::string FolderInput() const;
  std::string FolderOutput() const;
  int32_t SendType() const;
  void SetSendType(int32_t sendType);

  // --- Methods.
  int32_t Initialize(int32_t mode);
  int32_t Release(int32_t moduleReference);
  int32_t Execute(const std::string& exchangeFile);
  std::string GetErrorDescription(int32_t errorCode);
  int32_t ResumeJob(int32_t jobId, int32_t doContinue);
  int32_t GetJobStatus(int32_t jobId);
  int32_t SendFileToINFolder(const std::string& fileName);
  int32_t GetFileFromOUTFolder(const std::string& fileIn, const std::string& fileOut);
  int32_t LockPeriphericals();
  int32_t UnlockPeriphericals();
  int32_t SendCommand(const std::string& cmdString, std::string& extraInfo);
  int32_t BeginWorkSession();
  int32_t EndWorkSession();
  int32_t DirectIO(const std::string& vokString);
  int32_t RemoveAllJob();
  VOKMInfo GetReleaseInfo(int32_t appInfo);
  int32_t SetCurrentServerName(const std::string& remoteServerName);
  int32_t SetCurrentServerPort(int32_t serverPort);
  int32_t IsEcrConnected();
  // Whether the server this control was connected to by Initialize still runs: on this PC a
  // question to the process of its core window, answered at once and failing at once when that
  // process has gone (a server started again since is another one); across the network a state
  // query (CHECKSTATUS, up to 5 s without an answer). False when the control is not active.
  // No event tells that a server died: a wait for an end notice asks this every few seconds.
  bool ServerRunning();
  // The outcome the server keeps of a job file, also after this process or the server
  // restarted: *state 0 unknown (never had, or forgotten), 1 queued, 2 waiting for its client,
  // 3 running, 4 ended, 6 interrupted by a server that stopped meanwhile; *code the end code
  // once ended (2006 when interrupted), else 0. Returns the status (0, or the request's error);
  // state and code are set only on 0.
  int32_t GetJobOutcome(int32_t jobId, int32_t& state, int32_t& code);
  // How many datagrams the server dropped since it started because their sender is not among
  // its AllowedClients. Returns the status; count is set only on 0.
  int32_t GetRefusedCount(int32_t& count);
  // Shows the about box: without a display of its own the library writes the box's texts to
  // the client log.
  void AboutBox();
  // The about box's texts (caption, name and release), CP1252.
  static std::string AboutText();

  // --- The control's thread.
  // Runs the calling thread's messages (the events included) for at most timeoutMs, returning
  // as soon as some were run: 1 when messages ran, 0 on time-out, -1 when WM_QUIT was met
  // (it is left for the caller's loop).
  static int32_t Pump(uint32_t timeoutMs);
  // Runs the calling thread's messages until WM_QUIT is posted to it.
  static void Run();
  // A descriptor that becomes readable when the calling thread has messages to run (then
  // call Pump(0)); -1 when there is none.
  static int EventFd();
  // The instance number of this process's control module (ReferenceNumber after its start),
  // 0 while it is not started.
  static int32_t ModuleReferenceNumber();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vok::client
