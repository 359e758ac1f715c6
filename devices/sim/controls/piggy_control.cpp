/*
 * Presents a display, a key switch and drawers as one device. Drawer calls run in SimControl, text
 * goes to the register under the Piggy slot, and the key position is read from the shared
 * peripherals. Key turns and drawer changes reported by the register come out as this unit's own
 * events; other kinds are ignored.
 */
#include "devices/sim/controls/peripheral_controls.h"

#include "devices/sim/event_interfaces.h"

namespace vok::sim {

PiggyControl::PiggyControl() : SimDispatch(codes::Slot::Piggy) { addEvents(kPiggyEvents); }

// Key turns (1: position) and drawer changes (2: parameters state, drawer, so that the
// server's "%d:%d" of elements 0 and 1 reads "drawer:state").
void PiggyControl::onRegisterEvent(const RegisterEvent& e) {
  if (e.kind == RegisterEvent::Kind::KeyTurned) {
    int16_t position = static_cast<int16_t>(e.a);
    fire(event::kPiggyKey, {Variant::refI2(&position)});
  } else if (e.kind == RegisterEvent::Kind::DrawerChanged) {
    int16_t drawer = static_cast<int16_t>(e.a);
    int16_t state = static_cast<int16_t>(e.b);
    // For drawer 2 with state 1, element 0 is 2 and element 1 is 1, which the server prints as
    // "2:1".
    fire(event::kPiggyDrawer, {Variant::refI2(&drawer), Variant::refI2(&state)});
  }
}

HRESULT PiggyControl::writeText(CallArgs& a, Variant& r) {
  const std::string text = a.text(0);
  const int line = a.int16(1);
  if (a.hasError()) return a.error();
  return answer(r, reg().writeDisplay(codes::Slot::Piggy, text, line));
}

HRESULT PiggyControl::keyPosition(CallArgs& a, Variant& r) {
  // Read from the register and not remembered from the last event, so a control created after the
  // key was turned still answers with the current position.
  a.setOut(0, Variant::i2(static_cast<int16_t>(reg().peripherals().keyPosition)));
  return answer(r, rc::kOk);
}

namespace {
using P = PiggyControl;
// The drawer ids 51 and 52 lie between 1 and 99, so gateOf puts opening a drawer under the query
// gate here.
constexpr auto kMembers =
    com::joinTables(drawerMembers<P>(51, "GetDrawerStatus", 52),
                    com::joinTables(
                        std::array{
                            com::method<P>("WriteText", 50, &P::writeText, 1, 2),
                            com::method<P>("GetKeyPosition", 53, &P::keyPosition, 0, 1),
                            readyStatusMember<P>(),
                            com::property<P>("Positions", 1000, &P::getPositions, nullptr),
                            com::property<P>("DisplayType", 1001, &P::getType, nullptr),
                            com::property<P>("Rows", 1002, &P::getRows, nullptr),
                            com::property<P>("Columns", 1003, &P::getColumns, nullptr),
                            com::property<P>("BrightCapable", 1004, &P::getBright, nullptr),
                            com::property<P>("BlinkCapale", 1005, &P::getBlink, nullptr),
                            com::property<P>("Drawers", 1006, &P::getDrawers, nullptr),
                        },
                        connectionMembers<P>()));
}  // namespace

std::span<const com::Member<PiggyControl>> PiggyControl::members() { return kMembers; }

}  // namespace vok::sim
