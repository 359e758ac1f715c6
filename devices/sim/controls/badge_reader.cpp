#include "devices/sim/controls/peripheral_controls.h"

#include "devices/sim/event_interfaces.h"

namespace vok::sim {

BadgeReader::BadgeReader() : SimDispatch(codes::Slot::Badge) { addEvents(kBadgeEvents); }

// Tracks in parameter order 3, 2, 1 (element 0 is track 1), as ReadBadge gives them.
void BadgeReader::onRegisterEvent(const RegisterEvent& e) {
  if (e.kind != RegisterEvent::Kind::BadgeSwiped) return;
  com::Bstr t1(e.text), t2(e.text2), t3(e.text3);
  fire(event::kBadge, {Variant::refBstr(&t1), Variant::refBstr(&t2), Variant::refBstr(&t3)});
}

// (track 3, track 2, track 1, by reference): 1 when no badge has been swiped.
HRESULT BadgeReader::readBadge(CallArgs& a, Variant& r) {
  std::optional<Swipe>& badge = reg().peripherals().badge;
  if (!badge) {
    for (uint32_t i = 0; i < 3; ++i) a.setOutText(i, "");
    return answer(r, 1);
  }
  a.setOutText(0, badge->track3);
  a.setOutText(1, badge->track2);
  a.setOutText(2, badge->track1);
  badge.reset();
  reg().save();
  return answer(r, rc::kOk);
}

// (mode by reference: 1 swipes raise events, 0 they wait for ReadBadge)
HRESULT BadgeReader::asyncMode(CallArgs& a, Variant& r) {
  const int mode = a.int16(0);
  if (a.hasError()) return a.error();
  reg().peripherals().badgeAsync = mode != 0;
  reg().save();
  return answer(r, rc::kOk);
}

// The status number is the return value: 0 ready, 2 a badge is waiting to be read (1 and -1
// would read as no answer).
HRESULT BadgeReader::getStatus(CallArgs& a, Variant& r) {
  const bool waiting = reg().peripherals().badge.has_value();
  a.setOutText(0, waiting ? "2 Badge in attesa" : "0 Pronto");
  return answer(r, waiting ? 2 : 0);
}

HRESULT BadgeReader::putPort(const Variant& v) {
  std::optional<int16_t> n = com::asInt16(v);
  if (!n || *n < 0) return com::DISP_E_TYPEMISMATCH;
  reg().peripherals().badgePort = *n;
  reg().save();
  return com::S_OK;
}

namespace {
using B = BadgeReader;
constexpr auto kMembers = com::joinTables(
    std::array{
        com::method<B>("ReadBadge", 50, &B::readBadge, 0, 3),
        com::method<B>("AsyncMode", 51, &B::asyncMode, 1, 1),
        com::method<B>("GetStatus", 2, &B::getStatus, 0, 1),
        com::property<B>("CommPort", 1000, &B::getPort, &B::putPort),
    },
    connectionMembers<B>());
}  // namespace

std::span<const com::Member<BadgeReader>> BadgeReader::members() { return kMembers; }

}  // namespace vok::sim
