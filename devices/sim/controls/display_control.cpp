/*
 * One implementation serves both the customer and the operator display, and role() decides which
 * one a call concerns. Text goes to the register together with the role, while the call method is
 * kept in the state of the selected display.
 */
#include "devices/sim/controls/peripheral_controls.h"

namespace vok::sim {

// A role other than CustomerDisplay selects the operator display. The result is a reference into
// the register's state, so putCallMethod changes the stored value and not a copy.
Display& DisplayControl::display() {
  return role() == codes::Slot::CustomerDisplay ? reg().peripherals().customer
                                                : reg().peripherals().operatorDisplay;
}

// (text, line: 0 clears and writes from the first row, 1 or 2 that row)
HRESULT DisplayControl::writeText(CallArgs& a, Variant& r) {
  const std::string text = a.text(0);
  const int line = a.int16(1);
  if (a.hasError()) return a.error();
  return answer(r, reg().writeDisplay(role(), text, line));
}

HRESULT DisplayControl::clear(CallArgs&, Variant& r) {
  return answer(r, reg().writeDisplay(role(), "", 0));
}

HRESULT DisplayControl::getCallMethod(Variant& v) { return showInt(v, display().callMethod); }

HRESULT DisplayControl::putCallMethod(const Variant& v) {
  std::optional<int32_t> n = com::asInt32(v);
  if (!n) return com::DISP_E_TYPEMISMATCH;
  display().callMethod = *n;
  reg().save();
  return com::S_OK;
}

namespace {
using D = DisplayControl;
// A null setter makes a property read-only; here only CallMethod can be written.
constexpr auto kMembers = com::joinTables(
    std::array{
        com::method<D>("WriteText", 50, &D::writeText, 1, 2),
        com::method<D>("ClearText", 51, &D::clear, 0, 0),
        readyStatusMember<D>(),
        com::property<D>("CallMethod", 1000, &D::getCallMethod, &D::putCallMethod),
        com::property<D>("DisplayType", 1001, &D::getType, nullptr),
        com::property<D>("Rows", 1002, &D::getRows, nullptr),
        com::property<D>("Columns", 1003, &D::getColumns, nullptr),
        com::property<D>("BrightCapable", 1004, &D::getBright, nullptr),
        com::property<D>("BlinkCapale", 1005, &D::getBlink, nullptr),
    },
    connectionMembers<D>());
}  // namespace

std::span<const com::Member<DisplayControl>> DisplayControl::members() { return kMembers; }

}  // namespace vok::sim
