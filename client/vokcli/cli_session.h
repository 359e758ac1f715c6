// One vokcli run: a control, the events it received (kept in order until taken), and the
// texts of the control's statuses.
//
// Thread: the program's main thread (the control's thread).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "client/control/vokmi_control.h"
#include "client/vokcli/cli_output.h"

namespace vok::cli {

class Session : private client::IVokmiEvents {
 public:
  Session();
  ~Session() override;

  client::VOKMI& control() { return control_; }
  // Network: the server's host and port (0 keeps the setting).
  void useNetwork(const std::string& host, int32_t port);
  bool network() const { return mode_ == client::NetworkActivation; }
  const std::string& host() const { return host_; }
  // Initialize in the chosen mode; false (and the reason printed) on failure. Over the network
  // a host name that does not resolve is told as such.
  [[nodiscard]] bool initialize();
  // Locks the peripherals; false (and the reason printed) on failure.
  [[nodiscard]] bool lock();
  // The status's text (the control's or the catalogue's, as the system has it), UTF-8:
  // "<description> (code N)".
  std::string describe(int32_t status);
  // Prints "vokcli: <what>: <description> (code N)" to standard error.
  void fail(const std::string& what, int32_t status);

  // Runs the messages until an event matches (taken and returned) or timeoutMs passed or
  // stop() returns true.
  std::optional<Event> waitFor(const std::function<bool(const Event&)>& match, uint32_t timeoutMs,
                               const std::function<bool()>& stop = {});
  // The server announced its end (END-APPSERVER).
  bool serverClosed() const { return serverClosed_; }
  // The server ended this client's lock and work session (KILL-SESSION).
  bool sessionKilled() const { return sessionKilled_; }

 private:
  void add(Event e);
  void NotifyJob(int32_t id, int32_t code) override;
  void NotifyError(int32_t id, int32_t code) override;
  void NotifyInputEvent(int32_t source, const std::string& data) override;
  void NotifyCommand(int32_t id, int32_t code, const std::string& extra) override;

  client::VOKMI control_;
  int32_t mode_ = client::LocalActivation;
  std::string host_;
  std::deque<Event> events_;
  bool serverClosed_ = false;
  bool sessionKilled_ = false;
};

}  // namespace vok::cli
