/*
 * Carries an operation to the register and its outcome back to the server. InviaComando returns
 * the register's immediate answer together with the data and number, while a TopUpDone register
 * event is passed on separately as an automation event. The text properties live in the register.
 */
#include "devices/sim/controls/peripheral_controls.h"

#include "devices/sim/event_interfaces.h"

namespace vok::sim {

PhoneTopUp::PhoneTopUp() : SimDispatch(codes::Slot::PhoneTopUp) { addEvents(kTopUpEvents); }

// Event 1: (command, description, return code).
void PhoneTopUp::onRegisterEvent(const RegisterEvent& e) {
  if (e.kind != RegisterEvent::Kind::TopUpDone) return;
  int16_t command = static_cast<int16_t>(e.a);
  com::Bstr description(e.text);
  int32_t code = e.code;
  // The parameters go in reverse, so the return code, which is the last one, is element 0. The
  // variants refer to locals of this handler.
  fire(event::kTopUpDone,
       {Variant::refI4(&code), Variant::refBstr(&description), Variant::refI2(&command)});
}

// InviaComando(operation, data, number), all by reference: 0 when the device took it.
HRESULT PhoneTopUp::command(CallArgs& a, Variant& r) {
  const int16_t op = a.int16(0);
  std::string data = a.text(1);
  int32_t number = a.int32(2);
  if (a.hasError()) return a.error();
  const int v = reg().topUpCommand(op, data, number);
  // Both values are written back whatever v is, so the caller gets them after a refusal too.
  a.setOutText(1, data);
  a.setOut(2, Variant::i4(number));
  return answer(r, v);
}

namespace {
using T = PhoneTopUp;
// Id 50 puts InviaComando behind the query gate; the connection methods at 301 and 302 pass
// without one.
constexpr auto kMembers = com::joinTables(
    boxConnectionMembers<T>(),
    std::array{
        com::method<T>("InviaComando", 50, &T::command, 3, 3),
        com::property<T>("RTNumeroComPort", 1000, &T::getProperty<0>, &T::putProperty<0>),
        com::property<T>("RTNumeroTelefonico", 1001, &T::getProperty<1>, &T::putProperty<1>),
        com::property<T>("RTMatricolaSerie", 1002, &T::getProperty<2>, &T::putProperty<2>),
        com::property<T>("RTAreaDisco", 1003, &T::getProperty<3>, &T::putProperty<3>),
        com::property<T>("RTDebugWindow", 1004, &T::getProperty<4>, &T::putProperty<4>),
        com::property<T>("TimeOut", 1005, &T::getProperty<5>, &T::putProperty<5>),
    });
}  // namespace

std::span<const com::Member<PhoneTopUp>> PhoneTopUp::members() { return kMembers; }

}  // namespace vok::sim
