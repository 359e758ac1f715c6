#include "client/vokcli/cli_session.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstdio>

#include "client/control/interface_texts.h"
#include "lib/wire/event_codes.h"
#include "platform/clock.h"
#include "platform/i18n.h"
#include "platform/text.h"

namespace vok::cli {

namespace {

// The control's statuses that GetErrorDescription looks up in the command catalogue (which
// does not know them); their own texts are in the control's string table.
bool tableOnlyStatus(int32_t status) {
  return status == client::isErrServerBusy || status == client::isErrEcrNotConnected;
}

// Whether host names an IPv4 address (a dotted one, or a name the resolver knows); else the
// resolver's reason.
std::optional<std::string> unresolvable(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (rc == 0) {
    ::freeaddrinfo(found);
    return std::nullopt;
  }
  return std::string(::gai_strerror(rc));
}

}  // namespace

Session::Session() { control_.SetEventListener(this); }

Session::~Session() {
  // A clean end: the lock and the session are given back, the module unregisters.
  control_.Release(1);
}

void Session::useNetwork(const std::string& host, int32_t port) {
  mode_ = client::NetworkActivation;
  host_ = host;
  control_.SetCurrentServerName(text::utf8ToCp1252(host));
  control_.SetCurrentServerPort(port);
}

std::string Session::describe(int32_t status) {
  const std::string text = tableOnlyStatus(status) ? client::stringTableText(-status).value_or("")
                                                   : control_.GetErrorDescription(status);
  return i18n::format(_("%s (code %d)"), text::cp1252ToUtf8(text).c_str(), status);
}

void Session::fail(const std::string& what, int32_t status) {
  std::fprintf(stderr, "vokcli: %s: %s\n", what.c_str(), describe(status).c_str());
}

bool Session::initialize() {
  if (network()) {
    if (const std::optional<std::string> why = unresolvable(host_)) {
      std::fprintf(stderr, _("vokcli: the host name %s does not resolve: %s\n"), host_.c_str(),
                   why->c_str());
      return false;
    }
  }
  const int32_t rc = control_.Initialize(mode_);
  if (rc == 0) return true;
  fail(network() ? i18n::format(_("cannot reach the server at %s"), host_.c_str())
                 : std::string(_("cannot reach the server on this PC")),
       rc);
  return false;
}

bool Session::lock() {
  const int32_t rc = control_.LockPeriphericals();
  if (rc == 0) return true;
  fail(_("the exclusive use of the peripherals was refused"), rc);
  return false;
}

std::optional<Event> Session::waitFor(const std::function<bool(const Event&)>& match,
                                      uint32_t timeoutMs, const std::function<bool()>& stop) {
  const uint32_t start = clock::tickCount();
  for (;;) {
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      if (!match(*it)) continue;
      Event e = *it;
      events_.erase(it);
      return e;
    }
    if (stop && stop()) return std::nullopt;
    const uint32_t elapsed = clock::ticksSince(start);
    if (elapsed >= timeoutMs) return std::nullopt;
    constexpr uint32_t kSliceMs = 200;  // how often stop() is asked
    if (client::VOKMI::Pump(std::min(kSliceMs, timeoutMs - elapsed)) < 0) return std::nullopt;
  }
}

void Session::add(Event e) {
  if (e.kind == Event::Input) {
    if (e.a == client::SourceServer && e.text == events::kEndAppServer) serverClosed_ = true;
    // As the control's own rule: the text alone, whatever the source.
    if (e.text == events::kKillSession) sessionKilled_ = true;
  }
  events_.push_back(std::move(e));
}

void Session::NotifyJob(int32_t id, int32_t code) { add({Event::Job, id, code, {}}); }
void Session::NotifyError(int32_t id, int32_t code) { add({Event::Error, id, code, {}}); }
void Session::NotifyInputEvent(int32_t source, const std::string& data) {
  add({Event::Input, source, 0, text::cp1252ToUtf8(data)});
}
void Session::NotifyCommand(int32_t id, int32_t code, const std::string& extra) {
  add({Event::Command, id, code, text::cp1252ToUtf8(extra)});
}

}  // namespace vok::cli
