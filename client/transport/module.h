// The control module: what all controls of one process share. It starts its connection at the
// first Initialize of the process (the listener window on the calling thread, the datagram
// socket and its receive thread, the client log, the instance counter ReferenceNumber), keeps
// the registration with the server, and sends the requests of every control: by window
// messages and copy-data to a server on this PC (ExecuteLocalCommand), by datagrams to a server
// on the network (ExecuteRemoteCommand). The server's notices come back to the listener window
// (posted messages and copy-data from a local server; from the receive thread for datagrams)
// and become the controls' events, always on the listener window's thread.
//
// Events are raised only while that thread runs its messages: in its own message loop (or
// pumpMessages), and inside the waits that dispatch messages (the query and piggy-back waits
// of SendCommand, the folder waits of a local Initialize). A network exchange or a local send
// runs only the messages sent to the thread, never the posted ones, so no event is raised
// inside a request and a request never starts inside another.
//
// Thread: the thread that made the first Initialize of the connection (the listener's
// thread), except where a member says otherwise.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/transport/client_log.h"
#include "client/transport/datagram_socket.h"
#include "client/transport/extra_info.h"
#include "client/transport/pending_list.h"
#include "client/transport/requests.h"
#include "lib/catalogue/vokgen.h"
#include "platform/sync.h"
#include "platform/window.h"

namespace vok::client {

class ModuleClient;

inline constexpr const char* kListenerClass = "VOKILISTNERCLASS1.0";
inline constexpr std::string_view kModuleMutexName = "VOKMI.Mutext.100";
inline constexpr uint32_t kBaseTimeoutMs = 5000;      // T
inline constexpr uint32_t kModuleMutexWaitMs = 2000;  // the instance counter's mutex
// The sends the server answers at once, made without a time-out by the original: bounded here.
inline constexpr uint32_t kUntimedSendBoundMs = 60000;
// The longest request datagram the server reads whole.
inline constexpr size_t kRequestDatagramMax = 255;
// Private listener messages (never sent by the server).
inline constexpr win::UINT kQueuedNoticeMessage = win::WM_APP + 0x100;   // one queued notice
inline constexpr win::UINT kPendingAddMessage = core::VOK_STARTEXECUTE;  // 1124: id, control
inline constexpr win::UINT kJobStatusMessage = win::WM_USER + 199;       // 1223: id -> status

// The arguments of one request. In: number (job id, lock id, id), number2 (the continue flag of
// SendToServer), text (job text, command line, direct I/O text). Out: number (the lock id of
// Lock, the time-out value of GetTimeout), text (the folders, the DTD path).
struct RequestArgs {
  int32_t number = 0;
  int32_t number2 = 0;
  std::string text;
};

class Module {
 public:
  static Module& instance();

  // --- The connection.
  // Starts the connection (once; true at once while started).
  [[nodiscard]] bool startConnection();
  // Tears it down (nothing when not started).
  void teardown();
  bool started() const { return started_; }
  win::HWND listener() const { return listener_; }
  bool hasSocket() const { return socket_.valid(); }
  // RegistertoVOKServer: registers the process with the server (once) in mode 1 or 2.
  [[nodiscard]] bool registerToServer(int32_t mode);
  int32_t registrationMode() const { return registration_; }
  // The instance number this connection took (ReferenceNumber after its increment); 0 when
  // not started.
  int32_t referenceNumber() const { return referenceNumber_; }
  // Overrides taking effect at the next start of the connection.
  void setServerNameOverride(std::string_view name);
  void setServerPortOverride(int32_t port) { portOverride_ = port; }

  // --- Requests (ExecuteLocalCommand / ExecuteRemoteCommand). core: the server's core window
  // found at Initialize. An unknown request gives isErrCommand.
  int32_t executeLocal(ModuleClient* control, win::HWND core, Request request, RequestArgs& args);
  int32_t executeRemote(ModuleClient* control, Request request, RequestArgs& args);

  // --- Shared state.
  ExtraInfo& extraInfo() { return extraInfo_; }
  const std::string& dtdPath() const { return dtdPath_; }
  void setDtdPath(std::string_view path) { dtdPath_ = std::string(path); }
  // The time-out multiplier M (0 until the first Initialize fetched it).
  uint32_t multiplier() const { return multiplier_; }
  void setTimeoutValue(uint32_t v) { multiplier_ = v / 65536u + 2u; }
  const CommandEntry* commands() const { return commands_.data(); }
  int32_t commandCount() const { return static_cast<int32_t>(commands_.size()); }
  // The XML translator set up with the command list (on first use); false when it cannot be.
  [[nodiscard]] bool translatorReady();
  ClientLog& log() { return log_; }
  PendingList& pending() { return pending_; }

  // --- Controls.
  void addLive(ModuleClient* control);
  void removeLive(ModuleClient* control);  // also drops its pending entries
  void addActive(ModuleClient* control);
  void removeActive(ModuleClient* control);
  std::vector<ModuleClient*> activeControls() const;

  // --- Piggy-back commands (SendCommand): the event, the command waited for, its result.
  void createPiggyEvent();
  const sync::Handle& piggyEvent() const { return piggyEvent_; }
  void beginPiggyWait(int32_t commandId);
  void endPiggyWait();
  int32_t lastCommandResult() const { return lastCommandResult_; }
  // True once the end notice of the command waited for has been handled.
  bool piggyEnded() const { return piggyEnded_; }

  // Runs the calling thread's messages (sent and posted) until done() or timeoutMs; wake is
  // an extra object whose signal ends a wait early (may be empty). False on time-out. A WM_QUIT
  // met on the way is put back for the caller's own loop.
  bool waitDispatching(const std::function<bool()>& done, uint32_t timeoutMs,
                       const sync::Handle& wake = {});

  // Process end: every control still active closes its session and gives its lock back, the
  // translator is released and the connection torn down.
  void processExit();

 private:
  Module();
  ~Module() = delete;  // lives until the process ends

  // The listener window.
  win::LRESULT listenerProc(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam);
  win::LRESULT onCopyData(win::LPARAM lParam);
  void onNotice(win::UINT msg, int32_t id, int32_t value, const std::string* extra);
  void onInputEvent(win::UINT msg, const std::string& text);
  void onQueuedNotice();
  bool isLive(ModuleClient* control) const;
  bool isActive(ModuleClient* control) const;

  // The receive thread's handling of one datagram; false ends the thread.
  bool onDatagram(const char* bytes, size_t n);
  struct QueuedNotice {
    win::UINT message = 0;
    int32_t a = 0;
    int32_t b = 0;
    std::string text;
    bool hasExtra = false;
    std::string extra;
  };
  void queueNotice(QueuedNotice notice);

  // Instance counter under the mutex "VOKMI.Mutext.100": adds delta, answers the new value.
  int32_t changeReferenceNumber(int32_t delta);
  void unregister();

  // Request forms (tables in local_requests.cpp and remote_requests.cpp).
  friend struct LocalForms;
  friend struct RemoteForms;
  int32_t localCopyData(win::HWND core, uint32_t dwData, std::string_view bytes, uint32_t timeoutMs,
                        win::LRESULT* answer);
  int32_t localMessage(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam,
                       uint32_t timeoutMs, win::LRESULT* answer);
  int32_t localFolderText(win::HWND core, Request request, RequestArgs& args);
  int32_t remote(std::string_view text, std::string_view replyKeyword, uint32_t timeoutMs,
                 std::string* reply);
  uint32_t commandTimeoutMs(std::string_view line, uint32_t added) const;
  void addPending(int32_t id, ModuleClient* control);

  bool started_ = false;
  int32_t registration_ = 0;
  win::HWND listener_ = 0;
  uint32_t listenerThread_ = 0;
  DatagramSocket socket_;
  ClientLog log_;
  ExtraInfo extraInfo_;
  std::string dtdPath_;
  std::string nameOverride_;
  int32_t portOverride_ = 0;
  int32_t referenceNumber_ = 0;
  uint32_t multiplier_ = 0;
  std::vector<CommandEntry> commands_;
  bool translatorReady_ = false;
  uint32_t translatorThread_ = 0;
  PendingList pending_;

  mutable std::mutex controlsMutex_;
  std::vector<ModuleClient*> active_;
  std::set<ModuleClient*> live_;

  std::mutex noticesMutex_;
  std::deque<QueuedNotice> notices_;

  sync::Handle piggyEvent_;
  bool piggyWaiting_ = false;
  int32_t piggyId_ = 0;
  bool piggyEnded_ = false;
  int32_t lastCommandResult_ = 0;
};

}  // namespace vok::client
