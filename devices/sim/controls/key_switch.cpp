/*
 * Simulates a key switch whose position is kept in the register, not in the control. Clients read
 * the position or ask for a turn; the register's KeyTurned event then comes back to the control,
 * which fires it to clients with the new position.
 */
#include "devices/sim/controls/peripheral_controls.h"

#include "devices/sim/event_interfaces.h"

namespace vok::sim {

KeySwitch::KeySwitch() : SimDispatch(codes::Slot::KeySwitch) { addEvents(kKeyEvents); }

void KeySwitch::onRegisterEvent(const RegisterEvent& e) {
  if (e.kind != RegisterEvent::Kind::KeyTurned) return;
  // The event passes a reference to this local, so it must live until fire returns.
  int16_t position = static_cast<int16_t>(e.a);
  fire(event::kKeyPosition, {Variant::refI2(&position)});
}

HRESULT KeySwitch::getPosition(CallArgs& a, Variant& r) {
  a.setOut(0, Variant::i2(static_cast<int16_t>(reg().peripherals().keyPosition)));
  return answer(r, rc::kOk);
}

// Turns the key to a position (0 to 4); the key event follows.
HRESULT KeySwitch::rotate(CallArgs& a, Variant& r) {
  a.require(0);
  const int position = a.int16(0);
  if (a.hasError()) return a.error();
  if (position < 0 || position >= Peripherals::kKeyPositions) return answer(r, rc::kBadValues);
  // Answered before the turn, so a handler run during turnKey finds this call's result already
  // recorded.
  answer(r, rc::kOk);
  reg().turnKey(position);
  return com::S_OK;
}

namespace {
using K = KeySwitch;
constexpr auto kMembers = com::joinTables(
    std::array{
        com::method<K>("GetPosition", 50, &K::getPosition, 0, 1),
        com::method<K>("RotazioneChiave", 51, &K::rotate, 1, 1),
        readyStatusMember<K>(),
        com::property<K>("Positions", 1000, &K::getPositions, nullptr),
    },
    connectionMembers<K>());
}  // namespace

std::span<const com::Member<KeySwitch>> KeySwitch::members() { return kMembers; }

}  // namespace vok::sim
