// Shared by the client's end-to-end tests: a real server for a suite, a recorder of one
// control's events with bounded waits, and the jobs they run.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/control/vokmi_control.h"
#include "lib/settings/config.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "tests/e2e/e2e_support.h"

namespace vok::client::e2e {

using vok::e2e::Installation;
using vok::e2e::ServerProcess;

// A short receipt paid in cash, as the client sends it (no XML declaration).
inline constexpr const char* kReceiptJob =
    "<ECR>\r\n"
    "  <CMD><FISCALOPEN/></CMD>\r\n"
    "  "
    "<CMD><SALE><DESCRIPTION>CAFFE</DESCRIPTION><AMOUNT>120</AMOUNT><DEPARTMENT>1</DEPARTMENT></"
    "SALE></CMD>\r\n"
    "  <CMD><SUBTOTAL/></CMD>\r\n"
    "  <CMD><PAYMENT><AMOUNT></AMOUNT><DESCRIPTION>Contati</DESCRIPTION></PAYMENT></CMD>\r\n"
    "  <CMD><FISCALCLOSE/></CMD>\r\n"
    "</ECR>\r\n";

struct Recorder : IVokmiEvents {
  struct Event {
    std::string kind;
    int32_t a = 0;
    int32_t b = 0;
    std::string text;
  };
  std::vector<Event> events;
  void NotifyJob(int32_t id, int32_t code) override { events.push_back({"job", id, code, {}}); }
  void NotifyError(int32_t id, int32_t code) override { events.push_back({"error", id, code, {}}); }
  void NotifyInputEvent(int32_t source, const std::string& data) override {
    events.push_back({"input", source, 0, data});
  }
  void NotifyCommand(int32_t id, int32_t code, const std::string& extra) override {
    events.push_back({"command", id, code, extra});
  }
  size_t count(const std::string& kind, int32_t a) const {
    size_t n = 0;
    for (const Event& e : events) n += e.kind == kind && e.a == a ? 1 : 0;
    return n;
  }
  // Runs the messages until an event of kind with a (any a when a is 0) is there.
  const Event* waitFor(const std::string& kind, int32_t a = 0, uint32_t timeoutMs = 30000) {
    const uint32_t start = clock::tickCount();
    for (;;) {
      for (const Event& e : events) {
        if (e.kind == kind && (a == 0 || e.a == a)) return &e;
      }
      if (clock::ticksSince(start) >= timeoutMs) return nullptr;
      VOKMI::Pump(50);
    }
  }
};

inline void pumpFor(uint32_t ms) {
  const uint32_t start = clock::tickCount();
  while (clock::ticksSince(start) < ms) VOKMI::Pump(ms - clock::ticksSince(start));
}

// Runs voksimctl while this thread runs its messages: the simulator raises its events inside
// voksimctl's request, and the server hands them to this process's listener at once, so the
// listener's thread must be running its messages meanwhile. The exit status of voksimctl.
inline int simctlPumping(const Installation& inst, const std::vector<std::string>& words) {
  std::atomic<int> status{-2};
  std::thread t([&] { status = inst.simctl(words); });
  while (status == -2) VOKMI::Pump(20);
  t.join();
  return status;
}

// The installation's client settings for a network client of its own server on loopback.
inline void useLoopbackServer(const Installation& inst) {
  config::setRemoteHostName("127.0.0.1");
  config::setRemotePortNumberText(std::to_string(inst.port()));
  config::setShareMount(inst.root());  // the installation's VOKIN and VOKOUT links
}

// One installation and one running server for a whole test suite; the installation's client
// settings name that server on loopback. Base: ::testing::Test or ::testing::TestWithParam<T>.
template <class Base>
class ServerSuite : public Base {
 protected:
  // configure: the settings wanted before the server starts.
  static void startServer(const std::function<void()>& configure = {}) {
    inst_ = new Installation();
    ASSERT_TRUE(inst_->ok());
    if (configure) configure();
    useLoopbackServer(*inst_);
    server_ = new ServerProcess(*inst_);
    ASSERT_TRUE(server_->start()) << server_->errors();
  }
  static void SetUpTestSuite() { startServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    delete inst_;
    inst_ = nullptr;
  }

  inline static Installation* inst_ = nullptr;
  inline static ServerProcess* server_ = nullptr;
};

}  // namespace vok::client::e2e
