/*
 * Drives SinkContainer along two paths: fire() sends an event through the connection point of a
 * fake control, call() invokes a sink directly so that its HRESULT can be checked. Both end in
 * FakeServices, which records what the container passed on. Argument lists are written as a
 * control delivers them, with the event's last parameter as element 0. The reference variants
 * point at the fixture's own variables, so these must keep their values until the call returns.
 */
#include "server/core/events/sinks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vok::events {
namespace {

using namespace vok::com;
using devices::SinkKind;

// Holds copies, since the handlers pass views of temporary strings that end with the call.
struct Recorded {
  std::string keyword;
  uint32_t dwData;
  std::string text;
};

class FakeServices final : public EventServices {
 public:
  void notifyAllClients(const EventCode& e, std::string_view text) override {
    events.push_back({std::string(e.keyword), e.dwData, std::string(text)});
  }
  void setExtraInfo(std::string_view text) override { extraInfo = text; }
  // Fills two lists in step: the same index in ends and endedJobs describes one answer.
  void directIoEnded(uint32_t jobId, int32_t result) override {
    ends.push_back(result);
    endedJobs.push_back(jobId);
  }
  void keyPositionChanged() override { ++keyMoves; }
  void topUpNotification(int16_t command, int32_t rc, std::string_view d) override {
    // A top-up carries no card data, so the shared struct gets an empty card.
    topUps.push_back({command, rc, std::string(d), ""});
  }
  void chipCardNotification(int16_t command, int32_t rc, std::string_view d,
                            std::string_view card) override {
    chipCards.push_back({command, rc, std::string(d), std::string(card)});
  }
  struct Notification {
    int16_t command;
    int32_t code;
    std::string description, card;
  };

  std::vector<Recorded> events;
  std::string extraInfo;
  std::vector<int32_t> ends;
  std::vector<uint32_t> endedJobs;
  int keyMoves = 0;
  std::vector<Notification> topUps, chipCards;
};

// A control with one event interface that fires as the device controls do: texts as
// references to strings, numbers as references to 16- or 32-bit integers.
class FakeControl final : public DispatchObject, public ConnectionPointContainer {
 public:
  // Registers a single event interface; asking for another one finds no connection point, which
  // the last test relies on.
  explicit FakeControl(const Guid& iid) : events_(this) { events_.add(iid); }
  // Both bases bring the IUnknown methods. Forwarding them to DispatchObject gives the two
  // interfaces one identity and one reference count.
  HRESULT queryInterface(const Guid& iid, void** out) override {
    return DispatchObject::queryInterface(iid, out);
  }
  uint32_t addRef() override { return DispatchObject::addRef(); }
  uint32_t release() override { return DispatchObject::release(); }
  HRESULT findConnectionPoint(const Guid& iid, ConnectionPoint** out) override {
    return events_.find(iid, out);
  }
  HRESULT getIDsOfNames(const Guid&, const std::string_view*, uint32_t, Lcid, DispId*) override {
    return DISP_E_UNKNOWNNAME;
  }
  HRESULT invoke(DispId, const Guid&, Lcid, uint16_t, const DispParams&, Variant*, ExcepInfo*,
                 uint32_t*) override {
    // The fake has no methods of its own to call; it only sends events out.
    return DISP_E_MEMBERNOTFOUND;
  }
  size_t fire(DispId id, std::vector<Variant> args) {
    return events_.fire(0, id, args.data(), static_cast<uint32_t>(args.size()));
  }

 protected:
  // Lets a caller that holds the control as a Dispatch reach its connection points. The cast
  // matters because the result is a void pointer: it must address the ConnectionPointContainer
  // base, not the start of the object.
  void* answerInterface(const Guid& iid) override {
    return iid == IID_IConnectionPointContainer ? static_cast<ConnectionPointContainer*>(this)
                                                : nullptr;
  }

 private:
  // Private, so the object can end only through release().
  ~FakeControl() override = default;
  EventSources events_;
};

class SinksTest : public ::testing::Test {
 protected:
  // Connects the kind's sink to a new control of that kind and fires one event.
  void fire(SinkKind kind, DispId id, std::vector<Variant> args) {
    // adopt() takes over the reference the new object starts with, so the control is released when
    // the helper returns. A second fire() of the same kind makes a new control and replaces the
    // stored cookie.
    Ref<FakeControl> control =
        Ref<FakeControl>::adopt(new FakeControl(devices::sinkKindInfo(kind).eventIid));
    // ASSERT macros need a function returning void, so this helper cannot hand back a result as
    // call() does.
    ASSERT_TRUE(sinks.connect(kind, *control));
    // The control is new and has one sink advised, hence exactly one receiver.
    EXPECT_EQ(control->fire(id, std::move(args)), 1u);
  }
  HRESULT call(SinkKind kind, DispId id, std::vector<Variant> args, const Guid& iid = IID_NULL) {
    // Needs no connect() first: the container creates the sinks of all kinds in its constructor.
    DispParams p{args.data(), nullptr, static_cast<uint32_t>(args.size()), 0};
    return sinks.sink(kind).invoke(id, iid, 0, DISPATCH_METHOD, p, nullptr, nullptr, nullptr);
  }

  // Declared before sinks, which keeps a reference to it; destruction runs in reverse, so the
  // container goes first.
  FakeServices services;
  SinkContainer sinks{services};
  Bstr b0, b1, b2, b3;
  int16_t s0 = 0, s1 = 0, s2 = 0;
  int32_t l0 = 0, l1 = 0;
};

TEST_F(SinksTest, DeviceEventsReachTheClientsInTheirForms) {
  s0 = 3;
  fire(SinkKind::Key, 1, {Variant::refI2(&s0)});
  // Element 0 is the last parameter, so track 3 comes first. The handler joins elements 0, 1 and 2
  // in that order, giving "TRACK3-TRACK2-TRACK1".
  b0 = Bstr("TRACK3");
  b1 = Bstr("TRACK2");
  b2 = Bstr("TRACK1");
  fire(SinkKind::Badge, 1, {Variant::refBstr(&b0), Variant::refBstr(&b1), Variant::refBstr(&b2)});
  s0 = 1;
  s1 = 2;
  fire(SinkKind::Piggy, 2, {Variant::refI2(&s0), Variant::refI2(&s1)});
  s0 = 4;
  fire(SinkKind::Piggy, 1, {Variant::refI2(&s0)});
  b0 = Bstr("CARTA IN ESAURIMENTO");
  fire(SinkKind::Fiscal, 1, {Variant::refBstr(&b0)});
  // The table reads no arguments for this event: the extra one is accepted, and the clients get
  // the fixed text.
  b0 = Bstr("whatever the journal says");
  fire(SinkKind::Fiscal, 2, {Variant::refBstr(&b0)});
  b0 = Bstr("F1");
  fire(SinkKind::Kbd, 1, {Variant::refBstr(&b0)});
  b0 = Bstr("8001234567890");
  fire(SinkKind::Brc, 1, {Variant::refBstr(&b0)});

  const std::vector<std::tuple<std::string, uint32_t, std::string>> expected = {
      {"KEYEVENT", 1133, "3"},
      {"BADGEEVENT", 1134, "TRACK3-TRACK2-TRACK1"},
      {"DRAWEREVENT", 1136, "1:2"},
      {"KEYEVENT", 1133, "4"},
      {"FISCALEVENT", 1155, "CARTA IN ESAURIMENTO"},
      {"FISCALEVENT", 1155, "EJ END READ"},
      {"KBDEVENT", 1156, "F1"},
      {"BARCODEEVENT", 1158, "8001234567890"},
  };
  // Stops here on a wrong count, since the loop indexes both lists.
  ASSERT_EQ(services.events.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(services.events[i].keyword, std::get<0>(expected[i])) << i;
    EXPECT_EQ(services.events[i].dwData, std::get<1>(expected[i])) << i;
    EXPECT_EQ(services.events[i].text, std::get<2>(expected[i])) << i;
  }
  EXPECT_EQ(services.keyMoves, 1);  // the key switch, not the piggy-back key
}

TEST_F(SinksTest, TextsAreCutToTheirLimits) {
  // 300 exceeds the limits of all four events. Different letters show that each track is cut on
  // its own before joining: 127 + 1 + 127 + 1 + 127 = 383 characters.
  b0 = Bstr(std::string(300, 'a'));
  b1 = Bstr(std::string(300, 'b'));
  b2 = Bstr(std::string(300, 'c'));
  EXPECT_EQ(call(SinkKind::Badge, 1,
                 {Variant::refBstr(&b0), Variant::refBstr(&b1), Variant::refBstr(&b2)}),
            S_OK);
  EXPECT_EQ(call(SinkKind::Kbd, 1, {Variant::refBstr(&b0)}), S_OK);
  EXPECT_EQ(call(SinkKind::Brc, 1, {Variant::refBstr(&b0)}), S_OK);
  EXPECT_EQ(call(SinkKind::Fiscal, 1, {Variant::refBstr(&b0)}), S_OK);
  ASSERT_EQ(services.events.size(), 4u);
  EXPECT_EQ(services.events[0].text,
            std::string(127, 'a') + "-" + std::string(127, 'b') + "-" + std::string(127, 'c'));
  EXPECT_EQ(services.events[1].text.size(), 63u);
  EXPECT_EQ(services.events[2].text.size(), 255u);
  EXPECT_EQ(services.events[3].text.size(), 255u);
}

TEST_F(SinksTest, BoxAnswersEndTheDirectIoRequests) {
  // Three requests reach kDirectIoLimit, and 3 < 3 is false, so no further one may be sent.
  for (uint32_t job : {71u, 72u, 73u}) sinks.directIoSent(job);
  EXPECT_FALSE(sinks.directIoMaySend());

  b0 = Bstr(std::string(600, 'z'));
  // The data answer ends job 71 with result 0 and leaves two waiting, which opens a place again.
  // Its 600 characters are cut to 511.
  fire(SinkKind::Box, 300, {Variant::refBstr(&b0)});
  EXPECT_EQ(services.extraInfo.size(), 511u);
  EXPECT_TRUE(sinks.directIoMaySend());

  struct Case {
    int16_t status;
    int32_t result;
  };
  // Status 1, 2, 3 have their codes; another keeps the last result.
  for (const Case c : {Case{2, 2005}, Case{1, 2002}, Case{3, 2004}, Case{9, 2004}}) {
    // The order of the cases counts: status 9 follows status 3 and so repeats 2004. The first two
    // cases end jobs 72 and 73; the last two find the queue empty and report job 0.
    s0 = c.status;
    EXPECT_EQ(call(SinkKind::Box, 301, {Variant::refI2(&s0)}), S_OK);
    EXPECT_EQ(sinks.lastDirectIoResult(), c.result) << c.status;
  }
  // The leading 0 comes from the data answer, the other four from the status cases.
  EXPECT_EQ(services.ends, (std::vector<int32_t>{0, 2005, 2002, 2004, 2004}));
  // Each answer ends the request that waited longest; an answer nobody awaited ends no job.
  EXPECT_EQ(services.endedJobs, (std::vector<uint32_t>{71, 72, 73, 0, 0}));
  EXPECT_EQ(sinks.directIoPending(), 0);  // never below zero
}

TEST_F(SinksTest, TopUpAndChipCardNotificationsGoToTheirService) {
  s0 = 7;
  b0 = Bstr("Ricarica eseguita");
  l0 = -3;
  // Reversed again: return code, description, then the command id, which is the event's first
  // parameter.
  fire(SinkKind::Rct, 1, {Variant::refI4(&l0), Variant::refBstr(&b0), Variant::refI2(&s0)});
  ASSERT_EQ(services.topUps.size(), 1u);
  EXPECT_EQ(services.topUps[0].command, 7);
  EXPECT_EQ(services.topUps[0].code, -3);
  EXPECT_EQ(services.topUps[0].description, "Ricarica eseguita");

  b0 = Bstr("CARD-DATA");
  l1 = 12;
  b2 = Bstr(std::string(400, 'd'));
  s0 = 2;
  // Card data is element 0, followed by return code, description and command id. The 400-character
  // description is cut to 255, while the short card data passes whole.
  fire(SinkKind::Ccr, 2,
       {Variant::refBstr(&b0), Variant::refI4(&l1), Variant::refBstr(&b2), Variant::refI2(&s0)});
  ASSERT_EQ(services.chipCards.size(), 1u);
  EXPECT_EQ(services.chipCards[0].command, 2);
  EXPECT_EQ(services.chipCards[0].code, 12);
  EXPECT_EQ(services.chipCards[0].description, std::string(255, 'd'));
  EXPECT_EQ(services.chipCards[0].card, "CARD-DATA");
  EXPECT_TRUE(services.events.empty());  // not device events for the clients
}

TEST_F(SinksTest, UnknownCallsAreAnsweredWithoutAction) {
  s0 = 1;
  EXPECT_EQ(call(SinkKind::Key, 99, {Variant::refI2(&s0)}), S_OK);
  // No table entry matches, so the empty argument list is never examined.
  EXPECT_EQ(call(SinkKind::Box, 1, {}), S_OK);
  // The interface id must be IID_NULL. It is checked before the event table, so this otherwise
  // valid key event reaches no client.
  EXPECT_EQ(call(SinkKind::Key, 1, {Variant::refI2(&s0)}, IID_IDispatch), DISP_E_UNKNOWNINTERFACE);
  // Fewer arguments than the event has: not one of the controls' events.
  EXPECT_EQ(call(SinkKind::Badge, 1, {Variant::text("only one")}), DISP_E_BADPARAMCOUNT);
  // Plain values instead of references are read too.
  EXPECT_EQ(call(SinkKind::Kbd, 1, {Variant::text("plain")}), S_OK);
  // Of the five calls, only the plain keyboard text has left an event.
  ASSERT_EQ(services.events.size(), 1u);
  EXPECT_EQ(services.events[0].text, "plain");
  EXPECT_TRUE(services.ends.empty());
}

TEST_F(SinksTest, SinksAnswerTheirInterfacesOnly) {
  for (const devices::SinkKindInfo& k : devices::kSinkKinds) {
    void* out = nullptr;
    EXPECT_EQ(sinks.sink(k.kind).queryInterface(k.eventIid, &out), S_OK);
    // Gives back the reference that queryInterface added; the container still holds its own.
    static_cast<Unknown*>(out)->release();
    EXPECT_EQ(sinks.sink(k.kind).queryInterface(IID_IConnectionPointContainer, &out),
              E_NOINTERFACE);
    // Starts at a value other than 0 to prove that the call writes its answer.
    uint32_t n = 5;
    EXPECT_EQ(sinks.sink(k.kind).getTypeInfoCount(&n), S_OK);
    EXPECT_EQ(n, 0u);
  }
  // A control without the kind's connection point stays unconnected.
  Ref<FakeControl> keyControl =
      Ref<FakeControl>::adopt(new FakeControl(devices::sinkKindInfo(SinkKind::Key).eventIid));
  // A failed connect returns before storing a cookie, so the kind still reads as unconnected.
  EXPECT_FALSE(sinks.connect(SinkKind::Fiscal, *keyControl));
  EXPECT_FALSE(sinks.connected(SinkKind::Fiscal));
  EXPECT_TRUE(sinks.connect(SinkKind::Key, *keyControl));
  // connected() treats cookie 0 as no connection, so a successful one must differ from it.
  EXPECT_NE(sinks.cookie(SinkKind::Key), 0u);
}

}  // namespace
}  // namespace vok::events
