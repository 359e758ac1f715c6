// The control module: what all controls of one process share, in one object that lives until
// the process ends. It starts its connection at the first Initialize of the process and tears
// it down at a Release with a non-zero ModuleReference (or at process end). Its parts, each
// owning its own state:
//  - Connection (connection.h): the datagram socket and its receive thread, the client log,
//    the instance counter, the registration, the server overrides and the DTD path;
//  - Notices (notices.h): the listener window on the thread of the first Initialize, the
//    queue of notices for it, the pending list, the extra information, the piggy-back wait;
//  - Requests (requests.h): ExecuteLocalCommand and ExecuteRemoteCommand, the registration
//    requests and the time-out multiplier;
//  - ControlList (control_list.h): the live and the active controls.
// The module itself keeps the command list from vokgen and the XML translator set up with it.
//
// Thread: the thread that made the first Initialize of the connection (the listener's
// thread), except where a part says otherwise; at process end the exit helper thread, while
// that thread waits for it.
#pragma once

#include <cstdint>
#include <vector>

#include "client/transport/connection.h"
#include "client/transport/control_list.h"
#include "client/transport/notices.h"
#include "client/transport/requests.h"
#include "lib/catalogue/vokgen.h"

namespace vok::client {

class ModuleClient;

class Module {
 public:
  static Module& instance();

  // Starts the connection: the listener window on the calling thread, then the connection's
  // socket and receive thread (once; true at once while started).
  [[nodiscard]] bool startConnection();
  // Tears it down (nothing when not started): unregistration, receive thread and socket,
  // instance counter, listener window.
  void teardown();
  bool started() const { return connection_.started(); }

  Connection& connection() { return connection_; }
  Notices& notices() { return notices_; }
  Requests& requests() { return requests_; }
  ControlList& controls() { return controls_; }
  // A control goes away: it leaves the lists and its pending entries are dropped.
  void forgetControl(ModuleClient* control);

  const CommandEntry* commands() const { return commands_.data(); }
  int32_t commandCount() const { return static_cast<int32_t>(commands_.size()); }
  // The XML translator set up with the command list (on first use); false when it cannot be.
  [[nodiscard]] bool translatorReady();

  // Process end: every control still active closes its session and gives its lock back, the
  // translator is released and the connection torn down, on a thread of its own.
  void processExit();

 private:
  Module();
  ~Module() = delete;  // lives until the process ends

  // destroyListener false: the listener window's thread is ending (process end), the window
  // is left to it.
  void teardown(bool destroyListener);

  std::vector<CommandEntry> commands_;  // from vokgen at construction, read-only afterwards
  bool translatorReady_ = false;        // InitVOKXML succeeded
  uint32_t translatorThread_ = 0;       // the thread that set the translator up
  ControlList controls_;
  Notices notices_{controls_};
  Connection connection_;
  Requests requests_{connection_, notices_, commands_};
};

}  // namespace vok::client
