/*
 * Hands typed texts to the server in two ways: as an event when the register reports one, and
 * through a queue in the register's peripherals that keyPressed empties one entry per call. The
 * buzzer values and the asynchronous flag are kept in the same shared state, and the handlers save
 * the register after changing it. SimDispatch finds the handlers by name and id in the table that
 * members returns.
 */
#include "devices/sim/controls/peripheral_controls.h"

#include "devices/sim/event_interfaces.h"

namespace vok::sim {

KeyboardControl::KeyboardControl() : SimDispatch(codes::Slot::Keyboard) {
  addEvents(kKeyboardEvents);
}

void KeyboardControl::onRegisterEvent(const RegisterEvent& e) {
  if (e.kind != RegisterEvent::Kind::KeyboardText) return;
  com::Bstr text(e.text);
  // The variant refers to the local text, which lasts only until this handler returns.
  fire(event::kKeyboardText, {Variant::refBstr(&text)});
}

// The oldest text typed and not read yet; the empty text when there is none.
HRESULT KeyboardControl::keyPressed(CallArgs& a, Variant& r) {
  std::deque<std::string>& keys = reg().peripherals().keys;
  std::string key;
  if (!keys.empty()) {
    key = keys.front();
    keys.pop_front();
    reg().save();
  }
  a.setOutText(0, key);
  return answer(r, rc::kOk);
}

// (tone, length, repetitions, pause)
HRESULT KeyboardControl::buzzer(CallArgs& a, Variant& r) {
  int values[4];
  for (uint32_t i = 0; i < 4; ++i) values[i] = a.int16(i);
  if (a.hasError()) return a.error();
  // The four values are checked before the first is stored: 5, 10, -1, 2 answers kBadValues and
  // leaves the previous buzzer settings whole.
  for (int v : values)
    if (v < 0) return answer(r, rc::kBadValues);
  for (int i = 0; i < 4; ++i) reg().peripherals().buzzer[i] = values[i];
  reg().save();
  return answer(r, rc::kOk);
}

HRESULT KeyboardControl::asyncMode(CallArgs& a, Variant& r) {
  const bool on = a.flag(0);
  if (a.hasError()) return a.error();
  reg().peripherals().keyboardAsync = on;
  reg().save();
  return answer(r, rc::kOk);
}

namespace {
using K = KeyboardControl;
constexpr auto kMembers = com::joinTables(
    std::array{
        com::method<K>("GetKeyPressed", 50, &K::keyPressed, 0, 1),
        com::method<K>("SetKBuzzer", 51, &K::buzzer, 4, 4),
        com::method<K>("SetAsyncMode", 52, &K::asyncMode, 1, 1),
        readyStatusMember<K>(),
    },
    connectionMembers<K>());
}  // namespace

std::span<const com::Member<KeyboardControl>> KeyboardControl::members() { return kMembers; }

}  // namespace vok::sim
