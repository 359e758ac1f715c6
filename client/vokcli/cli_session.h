// One vokcli run: a control, the events it received (kept in order until taken), and the
// Italian messages for the control's statuses.
//
// Thread: the program's main thread (the control's thread).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "client/control/vokmi_control.h"

namespace vok::cli {

struct Event {
  enum Kind { Job, Error, Input, Command } kind;
  int32_t a = 0;     // job, command id; or the input source
  int32_t b = 0;     // code
  std::string text;  // input data or extra information (UTF-8)
};

// "job 12 0", "error 12 1004", "input 1 3", "command 7 0 41;0".
std::string eventLine(const Event& e);

class Session : private client::IVokmiEvents {
 public:
  Session();
  ~Session() override;

  client::VOKMI& control() { return control_; }
  // Network: the server's host and port (0 keeps the setting).
  void useNetwork(const std::string& host, int32_t port);
  // Initialize in the chosen mode; false (and the reason printed) on failure.
  [[nodiscard]] bool initialize();
  // Locks the peripherals; false (and the reason printed) on failure.
  [[nodiscard]] bool lock();
  // The status's text, UTF-8: "<description> (codice N)".
  std::string describe(int32_t status);
  // Prints "vokcli: <what>: <description> (codice N)" to standard error.
  void fail(const std::string& what, int32_t status);

  // Runs the messages until an event matches (taken and returned) or timeoutMs passed or
  // stop() returns true.
  std::optional<Event> waitFor(const std::function<bool(const Event&)>& match, uint32_t timeoutMs,
                               const std::function<bool()>& stop = {});
  bool serverClosed() const { return serverClosed_; }
  // True once the server is found gone (it died without END-APPSERVER). Asks it at most every
  // second on this PC, every three seconds across the network (a query there waits up to 5 s
  // for its answer), so it may be called on every turn of a wait.
  bool serverGone();

 private:
  void add(Event e);
  void NotifyJob(int32_t id, int32_t code) override;
  void NotifyError(int32_t id, int32_t code) override;
  void NotifyInputEvent(int32_t source, const std::string& data) override;
  void NotifyCommand(int32_t id, int32_t code, const std::string& extra) override;

  client::VOKMI control_;
  int32_t mode_ = client::LocalActivation;
  std::deque<Event> events_;
  bool serverClosed_ = false;
  bool serverGone_ = false;
  bool serverAsked_ = false;    // serverGone() has asked at least once
  uint32_t serverAskedAt_ = 0;  // tick count of its last question
};

}  // namespace vok::cli
