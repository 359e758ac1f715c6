#include "devices/sim/controls/peripheral_controls.h"

namespace vok::sim {

DrawerControl::DrawerControl() : SimDispatch(Role::Drawer, "VokSim.Drawer") {}

HRESULT DrawerControl::openDrawer(CallArgs& a, Variant& r) {
  const int drawer = a.int16(0, 1);
  if (a.hasError()) return a.error();
  return answer(r, reg().openDrawer(drawer));
}

// (drawer, state by reference: 1 open, 0 closed)
HRESULT DrawerControl::drawerStatus(CallArgs& a, Variant& r) {
  const int drawer = a.int16(0, 1);
  if (a.hasError()) return a.error();
  int16_t state = 0;
  const int v = reg().drawerStatus(drawer, state);
  if (v == rc::kOk) a.setOut(1, Variant::i2(state));
  return answer(r, v);
}

namespace {
using D = DrawerControl;
constexpr auto kMembers = com::joinTables(
    std::array{
        com::method<D>("OpenDrawer", 50, &D::openDrawer, 0, 1),
        com::method<D>("GetDRWStatus", 51, &D::drawerStatus, 1, 2),
        readyStatusMember<D>(),
        com::property<D>("Drawers", 1000, &D::getDrawers, nullptr),
    },
    connectionMembers<D>());
}  // namespace

std::span<const com::Member<DrawerControl>> DrawerControl::members() { return kMembers; }

}  // namespace vok::sim
