/*
 * Sends chip card commands to the register and reports their completion as an event. The call
 * itself returns the register's number straight away; description, return code and card data come
 * with the event. The eight settings share one getter and one setter template, told apart by
 * index.
 */
#include "devices/sim/controls/peripheral_controls.h"

#include "devices/sim/event_interfaces.h"

namespace vok::sim {

ChipCardReader::ChipCardReader() : SimDispatch(codes::Slot::ChipCard) {
  addEvents(kChipCardEvents);
}

// Event 2: (command, description, return code, card data).
void ChipCardReader::onRegisterEvent(const RegisterEvent& e) {
  if (e.kind != RegisterEvent::Kind::ChipCardDone) return;
  int16_t command = static_cast<int16_t>(e.a);
  com::Bstr description(e.text);
  // Copied because the event is const and the argument needs a variable it can refer to.
  int32_t code = e.code;
  com::Bstr data(e.text2);
  // Automation passes arguments last parameter first, so this list is the reverse of the order
  // listeners see.
  fire(event::kChipCardDone, {Variant::refBstr(&data), Variant::refI4(&code),
                              Variant::refBstr(&description), Variant::refI2(&command)});
}

HRESULT ChipCardReader::command(CallArgs& a, Variant& r) {
  const int16_t op = a.int16(0);
  std::string data = a.text(1);
  int32_t number = a.int32(2);
  if (a.hasError()) return a.error();
  const int v = reg().chipCardCommand(op, data, number);
  // The number goes both in and out: its value after the command is written back whatever v is.
  a.setOut(2, Variant::i4(number));
  return answer(r, v);
}

namespace {
using C = ChipCardReader;
// The template index is the property's id minus 1000, so ChipTrace, id 1007, uses index 7.
constexpr auto kMembers = com::joinTables(
    std::array{
        com::method<C>("InviaComando", 50, &C::command, 3, 3),
        com::property<C>("TipoLettore", 1000, &C::getProperty<0>, &C::putProperty<0>),
        com::property<C>("TipoCarta", 1001, &C::getProperty<1>, &C::putProperty<1>),
        com::property<C>("ChipNumeroComPort", 1002, &C::getProperty<2>, &C::putProperty<2>),
        com::property<C>("ChipParametriComPort", 1003, &C::getProperty<3>, &C::putProperty<3>),
        com::property<C>("ChipChiaveCarta", 1004, &C::getProperty<4>, &C::putProperty<4>),
        com::property<C>("ChipChiaveBorsellino", 1005, &C::getProperty<5>, &C::putProperty<5>),
        com::property<C>("ChipChiaveConcessionario", 1006, &C::getProperty<6>, &C::putProperty<6>),
        com::property<C>("ChipTrace", 1007, &C::getProperty<7>, &C::putProperty<7>),
    },
    connectionMembers<C>());
}  // namespace

std::span<const com::Member<ChipCardReader>> ChipCardReader::members() { return kMembers; }

}  // namespace vok::sim
