/*
 * Puts the drawer control together from shared member groups, adding only the read-only drawer
 * count of its own.
 */
#include "devices/sim/controls/peripheral_controls.h"

namespace vok::sim {

DrawerControl::DrawerControl() : SimDispatch(codes::Slot::Drawer) {}

namespace {
using D = DrawerControl;
// The shared drawer members receive ids 50 and 51 here, so further entries need other numbers.
constexpr auto kMembers =
    com::joinTables(drawerMembers<D>(50, "GetDRWStatus", 51),
                    com::joinTables(
                        std::array{
                            readyStatusMember<D>(),
                            com::property<D>("Drawers", 1000, &D::getDrawers, nullptr),
                        },
                        connectionMembers<D>()));
}  // namespace

std::span<const com::Member<DrawerControl>> DrawerControl::members() { return kMembers; }

}  // namespace vok::sim
