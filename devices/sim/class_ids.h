// The classes of the simulated register's device controls, one per control slot in slot order
// (lib/codes/control_slots.h), as the installation registers them. Their class ids are fixed, so
// the plugin and the registry agree on them. Header-only.
#pragma once

#include <array>
#include <string_view>

#include "lib/codes/control_slots.h"
#include "platform/automation_create.h"

namespace vok::sim {

inline constexpr std::string_view kSimLibrary = "libvoksim.so";

// Index = the slot's number (CTRL0 .. CTRL15).
inline constexpr std::array<com::ClassRegistration, codes::kSlotCount> kSimControlClasses = {{
    {"VokSim.Box", "0185B1CC-5D2A-47E3-BDA0-A58EB15604CB", kSimLibrary},
    {"VokSim.Drawer", "77D790B6-E477-443B-8662-1052C510ADDC", kSimLibrary},
    {"VokSim.KeySwitch", "5AEF0B47-0BB2-4AC8-B9AF-01AAC339A663", kSimLibrary},
    {"VokSim.FiscalPrinter", "C1C3924A-CD74-4698-B979-83A97ACC373D", kSimLibrary},
    {"VokSim.CustomerDisplay", "AE6DE6AC-841B-4E7C-927D-85133E365970", kSimLibrary},
    {"VokSim.OperatorDisplay", "967DF29F-8A09-4F06-9AAE-F4837660763B", kSimLibrary},
    {"VokSim.Badge", "4293420F-9581-44A7-B6E0-9D8377A5D530", kSimLibrary},
    {"VokSim.Clock", "A7793C5F-99AE-40B4-ABFB-5BB5F5B4B93E", kSimLibrary},
    {"VokSim.Printer", "FC5BF1A5-9F63-4079-8354-D342CCFE250C", kSimLibrary},
    {"VokSim.Piggy", "13CA5A8F-16E9-41BD-BD06-E5EA95F63DF5", kSimLibrary},
    {"VokSim.Barcode", "F2F030F2-7BE4-4498-B877-3E97CDB056FC", kSimLibrary},
    {"VokSim.PhoneTopUp", "1519D105-7F14-4F78-BCD8-8C18A79940C3", kSimLibrary},
    {"VokSim.ChipCard", "74E824BA-9A23-417A-8E54-32FA6F6932C1", kSimLibrary},
    {"VokSim.Keyboard", "3C9A5CEC-7078-4D5D-8F7F-DE4F6BA94E9D", kSimLibrary},
    {"VokSim.Application", "AF3A284C-85FD-4B5B-A327-16A98484F96C", kSimLibrary},
    {"VokSim.EcrInfo", "D42DA278-5D5B-483D-B76C-80AD8F098252", kSimLibrary},
}};

}  // namespace vok::sim
