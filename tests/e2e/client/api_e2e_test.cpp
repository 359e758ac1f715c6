// VOKMI through its C API and its automation form ("VOKMI.VOKMIControl", created by ProgID
// from the installation's registration) against a real vokserver.
#include <gtest/gtest.h>

#include "client/control/vokmi_automation.h"
#include "platform/automation.h"
#include "tests/e2e/client/capi_scenario.h"
#include "tests/e2e/client/client_e2e_support.h"

namespace vok::client::e2e {
namespace {

// Drives the VOKMI client against a running server by two routes that share one installation. The
// first runs a whole scenario through the C API, once per activation mode, and checks the output
// file it leaves. The second creates the automation object by ProgID and calls it by DISPID
// through a small invoke helper, while an advised sink turns each event into a line of text. Calls
// that start work return an id, and the test then pumps messages until a line beginning with that
// event and id turns up.
class ApiE2E : public ServerSuite<::testing::Test> {
 protected:
  void TearDown() override { simctlPumping(*inst_, {"clear"}); }
  // A failed write is reported but doesn't stop the test, so the path comes back either way.
  std::string writeJob(const std::string& name) {
    const std::string path = inst_->root() + "/" + name;
    EXPECT_TRUE(fs::writeFileAtomic(path, kReceiptJob));
    return path;
  }
  std::string outDir(const std::string& name) {
    const std::string dir = inst_->root() + "/" + name;
    fs::makeDirs(dir);
    return dir;
  }
};

TEST_F(ApiE2E, CApiLocalAndNetwork) {
  for (const int32_t mode : {LocalActivation, NetworkActivation}) {
    const std::string name = "capi-" + std::to_string(mode) + ".xml";
    char report[512] = {};
    // The strings made by writeJob and outDir are temporaries that live until this whole
    // expression ends, so their c_str() pointers hold for the duration of the call. The report
    // buffer is printed only when the result isn't 0.
    EXPECT_EQ(capi_scenario(mode, writeJob(name).c_str(), name.c_str(), outDir("capi-out").c_str(),
                            report, sizeof report),
              0)
        << report;
    std::string out;
    EXPECT_TRUE(
        fs::readFile(inst_->root() + "/capi-out/capi-" + std::to_string(mode) + ".out", out));
    EXPECT_NE(out.find("ECR      : 1000"), std::string::npos) << out;
  }
}

// An event sink: records each event's DISPID and arguments as text.
class Sink final : public com::DispatchObject {
 public:
  std::vector<std::string> calls;
  // Events reach a sink by DISPID alone, so name lookup is refused.
  com::HRESULT getIDsOfNames(const com::Guid&, const std::string_view*, uint32_t, com::Lcid,
                             com::DispId*) override {
    return com::DISP_E_UNKNOWNNAME;
  }
  com::HRESULT invoke(com::DispId id, const com::Guid&, com::Lcid, uint16_t,
                      const com::DispParams& p, com::Variant*, com::ExcepInfo*,
                      uint32_t*) override {
    std::string line = std::to_string(id);
    // Automation passes arguments last first, so counting down restores the declared order: with
    // three arguments the indexes are 2, 1, 0. With none, the test fails before the first pass and
    // the line is just the DISPID.
    for (uint32_t i = p.argCount; i-- > 0;) {  // in call order
      const com::Variant& a = p.args[i];
      line += " ";
      // Strings passed by reference are read through the reference; a value that has no integer
      // form is recorded as -1.
      line += a.vt() == (com::VT_BSTR | com::VT_BYREF)
                  ? a.bstrRef()->ansi()
                  : std::to_string(com::asInt32(a).value_or(-1));
    }
    calls.push_back(line);
    return com::S_OK;
  }
  // Matches by prefix, so trailing arguments may be left out. Recorded calls are kept, which means
  // an event that came before the wait began is found too. Pumping between looks lets new events
  // be delivered on this thread.
  bool waitFor(const std::string& prefix, uint32_t ms = 30000) {
    const uint32_t start = clock::tickCount();
    for (;;) {
      for (const std::string& c : calls) {
        if (c.rfind(prefix, 0) == 0) return true;
      }
      if (clock::ticksSince(start) >= ms) return false;
      VOKMI::Pump(50);
    }
  }
};

// The caller lists args in reverse, last parameter first, as DispParams expects.
com::Variant call(com::Dispatch* d, com::DispId id, std::vector<com::Variant> args,
                  uint16_t flags = com::DISPATCH_METHOD, com::HRESULT* hr = nullptr) {
  com::DispParams p;
  p.args = args.data();
  p.argCount = static_cast<uint32_t>(args.size());
  com::DispId named = com::DISPID_PROPERTYPUT;
  // A property put must name its value argument DISPID_PROPERTYPUT; the other kinds of call pass
  // no named arguments.
  if (flags == com::DISPATCH_PROPERTYPUT) {
    p.namedArgs = &named;
    p.namedCount = 1;
  }
  com::Variant r;
  const com::HRESULT result =
      d->invoke(id, com::IID_NULL, com::LOCALE_USER_DEFAULT, flags, p, &r, nullptr, nullptr);
  if (hr) *hr = result;
  return r;
}

TEST_F(ApiE2E, AutomationForm) {
  (void)com::initializeThread();
  com::Ref<com::Dispatch> vokmi;
  ASSERT_EQ(com::createObject("VOKMI.VOKMIControl", &vokmi), com::S_OK) << com::lastLoadError();
  com::Dispatch* d = vokmi.get();

  // Names and DISPIDs.
  const std::pair<std::string_view, com::DispId> names[] = {
      {"RemoteHostName", 1},  {"SendType", 6},       {"Initialize", 7},       {"SendCommand", 17},
      {"IsEcrConnected", 25}, {"GetJobOutcome", 26}, {"GetRefusedCount", 27}, {"aboutbox", -552}};
  for (const auto& [name, id] : names) {
    com::DispId got = 0;
    ASSERT_EQ(d->getIDsOfNames(com::IID_NULL, &name, 1, com::LOCALE_USER_DEFAULT, &got), com::S_OK);
    EXPECT_EQ(got, id) << name;
  }

  EXPECT_EQ(com::asInt32(call(d, 7, {com::Variant::i4(LocalActivation)})), 0);
  EXPECT_EQ(com::asInt32(call(d, 3, {}, com::DISPATCH_PROPERTYGET)), LocalActivation);
  com::HRESULT hr = com::S_OK;
  // Property 3 can be read but not set: the put must fail with this code.
  call(d, 3, {com::Variant::i4(1)}, com::DISPATCH_PROPERTYPUT, &hr);
  EXPECT_EQ(hr, CTL_E_SETNOTSUPPORTED);
  call(d, 6, {com::Variant::i4(SendSync)}, com::DISPATCH_PROPERTYPUT, &hr);
  EXPECT_EQ(hr, com::S_OK);
  EXPECT_EQ(com::asText(call(d, 4, {}, com::DISPATCH_PROPERTYGET)), inst_->ioRoot() + "/IN");

  // Events to an advised sink.
  auto* sink = new Sink();
  com::Ref<Sink> sinkRef = com::Ref<Sink>::adopt(sink);
  com::Ref<com::ConnectionPointContainer> container =
      com::queryRef<com::ConnectionPointContainer>(d, com::IID_IConnectionPointContainer);
  ASSERT_TRUE(container);
  com::ConnectionPoint* point = nullptr;
  ASSERT_EQ(container->findConnectionPoint(IID_IVokmiEvents, &point), com::S_OK);
  // The connection point comes back with a reference the caller owns; adopting it releases that
  // reference at the end of the scope.
  com::Ref<com::ConnectionPoint> pointRef = com::Ref<com::ConnectionPoint>::adopt(point);
  uint32_t cookie = 0;
  ASSERT_EQ(point->advise(sink, &cookie), com::S_OK);

  EXPECT_EQ(com::asInt32(call(d, 15, {})), 0);  // LockPeriphericals
  com::Bstr cmd("<GETFISSTATUS></GETFISSTATUS>");
  com::Bstr extra;
  // Reversed order again: cmd is the first parameter and extra the second, which the call fills
  // with the reply.
  EXPECT_EQ(com::asInt32(call(d, 17, {com::Variant::refBstr(&extra), com::Variant::refBstr(&cmd)})),
            0);
  EXPECT_EQ(extra.ansi().substr(0, 2), "41");
  com::Bstr io("ABC");
  // A result that isn't an integer becomes 0, so the assertion below stops the test before it
  // waits for a meaningless id.
  const int32_t ioId = com::asInt32(call(d, 20, {com::Variant::refBstr(&io)})).value_or(0);
  ASSERT_GT(ioId, 0);
  // For an id of 7 the expected line begins "4 7 0 ACK ABC": event 4, then its arguments.
  EXPECT_TRUE(sink->waitFor("4 " + std::to_string(ioId) + " 0 ACK ABC"));
  EXPECT_EQ(com::asInt32(call(d, 16, {})), 0);  // UnlockPeriphericals

  const std::string jobPath = writeJob("automation.xml");
  com::Bstr file(jobPath);
  EXPECT_EQ(com::asInt32(call(d, 13, {com::Variant::refBstr(&file)})), 0);
  com::Bstr name("automation.xml");
  const int32_t job = com::asInt32(call(d, 9, {com::Variant::refBstr(&name)})).value_or(0);
  ASSERT_GT(job, 0);
  EXPECT_TRUE(sink->waitFor("1 " + std::to_string(job) + " 0"));
  // GetJobOutcome(JobID, JobState*, JobCode*): the ended job's state and code in the cells.
  int32_t state = -1;
  // Both cells start at -1, which differs from the expected 4 and 0, so the checks prove that the
  // call wrote them.
  int32_t code = -1;
  EXPECT_EQ(
      com::asInt32(call(
          d, 26, {com::Variant::refI4(&code), com::Variant::refI4(&state), com::Variant::i4(job)})),
      0);
  EXPECT_EQ(state, 4);
  EXPECT_EQ(code, 0);
  // Key 3 on the simulator must arrive as event 3 with the arguments 1 and 3.
  ASSERT_EQ(simctlPumping(*inst_, {"key", "3"}), 0);
  EXPECT_TRUE(sink->waitFor("3 1 3")) << ::testing::PrintToString(sink->calls);

  // The release objects.
  const com::Variant mine = call(d, 22, {com::Variant::i4(ClientRelease)});
  const com::Variant theirs = call(d, 22, {com::Variant::i4(ServerRelease)});
  ASSERT_EQ(mine.vt(), com::VT_DISPATCH);
  ASSERT_EQ(theirs.vt(), com::VT_DISPATCH);
  EXPECT_EQ(com::asInt32(call(mine.dispatchValue(), 2, {}, com::DISPATCH_PROPERTYGET)), 81);
  // (1, 81, 0) against (0, 1, 8): each number alone, and 0 < 8 makes it Less.
  EXPECT_EQ(com::asInt32(call(mine.dispatchValue(), 4, {theirs})), Less);
  EXPECT_EQ(com::asInt32(call(mine.dispatchValue(), 4, {mine})), Equal);
  EXPECT_EQ(com::asText(call(d, 10, {com::Variant::i4(-5019)})),
            std::string("Timeout error. Comando non eseguito"));

  // The cookie from advise identifies this connection, so the sink is detached before the control
  // is released.
  EXPECT_EQ(point->unadvise(cookie), com::S_OK);
  EXPECT_EQ(com::asInt32(call(d, 8, {com::Variant::i4(1)})), 0);  // Release(1)
}

}  // namespace
}  // namespace vok::client::e2e
