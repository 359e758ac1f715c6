/*
 * Presents the register's version details as five read-only properties, next to the shared ready
 * status and connection members.
 */
#include "devices/sim/controls/peripheral_controls.h"

namespace vok::sim {

EcrInfo::EcrInfo() : SimDispatch(codes::Slot::EcrInfo) {}

namespace {
using E = EcrInfo;
// Every property has a null setter, so callers can read the versions but not assign them.
constexpr auto kMembers = com::joinTables(
    std::array{
        readyStatusMember<E>(),
        com::property<E>("VOKVersion", 1000, &E::getVok, nullptr),
        com::property<E>("VOKFiscVersion", 1001, &E::getFiscal, nullptr),
        com::property<E>("VOKGestVersion", 1002, &E::getManagement, nullptr),
        com::property<E>("VOKDBVersion", 1003, &E::getDatabase, nullptr),
        com::property<E>("SWVersion", 1004, &E::getFirmware, nullptr),
    },
    connectionMembers<E>());
}  // namespace

std::span<const com::Member<EcrInfo>> EcrInfo::members() { return kMembers; }

}  // namespace vok::sim
