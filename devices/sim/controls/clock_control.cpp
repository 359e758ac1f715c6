/*
 * Reads and sets the register's date; the register holds the clock, so this control keeps no time
 * of its own.
 */
#include "devices/sim/controls/peripheral_controls.h"

namespace vok::sim {

ClockControl::ClockControl() : SimDispatch(codes::Slot::Clock) {}

HRESULT ClockControl::getDate(CallArgs& a, Variant& r) {
  a.setOut(0, Variant::date(reg().now()));
  return answer(r, rc::kOk);
}

HRESULT ClockControl::setDate(CallArgs& a, Variant& r) {
  // Marks the date as mandatory before it is read, so that a call without one ends at the error
  // check.
  a.require(0);
  const com::Date d = a.date(0);
  if (a.hasError()) return a.error();
  return answer(r, reg().setDate(d));
}

namespace {
using C = ClockControl;
constexpr auto kMembers = com::joinTables(
    std::array{
        com::method<C>("GetDate", 50, &C::getDate, 0, 1),
        com::method<C>("SetDate", 51, &C::setDate, 1, 1),
        readyStatusMember<C>(),
    },
    connectionMembers<C>());
}  // namespace

std::span<const com::Member<ClockControl>> ClockControl::members() { return kMembers; }

}  // namespace vok::sim
