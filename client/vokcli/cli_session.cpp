#include "client/vokcli/cli_session.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/text.h"

namespace vok::cli {

std::string eventLine(const Event& e) {
  switch (e.kind) {
    case Event::Job:
      return "job " + std::to_string(e.a) + " " + std::to_string(e.b);
    case Event::Error:
      return "error " + std::to_string(e.a) + " " + std::to_string(e.b);
    case Event::Input:
      return "input " + std::to_string(e.a) + " " + e.text;
    case Event::Command:
      return "command " + std::to_string(e.a) + " " + std::to_string(e.b) + " " + e.text;
  }
  return {};
}

Session::Session() { control_.SetEventListener(this); }

Session::~Session() {
  // A clean end: the lock and the session are given back, the module unregisters.
  control_.Release(1);
}

void Session::useNetwork(const std::string& host, int32_t port) {
  mode_ = client::NetworkActivation;
  control_.SetCurrentServerName(text::utf8ToCp1252(host));
  control_.SetCurrentServerPort(port);
}

std::string Session::describe(int32_t status) {
  return text::cp1252ToUtf8(control_.GetErrorDescription(status)) + " (codice " +
         std::to_string(status) + ")";
}

void Session::fail(const std::string& what, int32_t status) {
  std::fprintf(stderr, "vokcli: %s: %s\n", what.c_str(), describe(status).c_str());
}

bool Session::initialize() {
  const int32_t rc = control_.Initialize(mode_);
  if (rc == 0) return true;
  fail(mode_ == client::NetworkActivation ? "collegamento al server in rete"
                                          : "collegamento al server locale",
       rc);
  return false;
}

bool Session::lock() {
  const int32_t rc = control_.LockPeriphericals();
  if (rc == 0) return true;
  fail("accesso esclusivo alle periferiche rifiutato", rc);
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

bool Session::serverGone() {
  constexpr uint32_t kLocalCheckMs = 1000;
  constexpr uint32_t kNetworkCheckMs = 3000;
  if (serverGone_) return true;
  const uint32_t every = mode_ == client::NetworkActivation ? kNetworkCheckMs : kLocalCheckMs;
  if (serverAsked_ && clock::ticksSince(serverAskedAt_) < every) return false;
  serverAsked_ = true;
  serverAskedAt_ = clock::tickCount();
  serverGone_ = !control_.ServerRunning();
  return serverGone_;
}

void Session::add(Event e) {
  if (e.kind == Event::Input && e.a == client::SourceServer && e.text == "END-APPSERVER")
    serverClosed_ = true;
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
