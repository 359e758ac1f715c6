// The components the status monitor and the start-up report show: the names of the component
// list file (registry value ListIni: [COMPONENT] NUMBER, [NAME] CpName0, CpName1, ...), the order
// in which the report's results fill the tiles, and the explanation of the report's status from
// the message file.
//
// The list file numbers its components as the device controls (CpNameN is control N) and names
// the network listener last. The tile column shows the controls 1 to 15 in the report's order
// (1, 6, 2, 3, 5, 4, 8, 10, 7, 9, 11, 12, 13, 14, 15), so that the listener is the sixteenth
// tile; the connection box, whose state the report's status tells, has no tile.
//
// Thread: any.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/codes/control_slots.h"
#include "server/exec/device_manager/control_table.h"

namespace vok::ui {

inline constexpr int kTileOrder[] = {1, 6, 2, 3, 5, 4, 8, 10, 7, 9, 11, 12, 13, 14, 15};
inline constexpr int kListenerTile = 15;
inline constexpr int kLastControl = codes::kSlotCount - 1;  // a higher index is taken as it
inline constexpr int kNoControl = -1;                       // the listener's tile
inline constexpr size_t kTileNameMax = 64;
inline constexpr size_t kReportNameMax = 32;

using devices::kStatusConnected, devices::kStatusConnectFailed, devices::kStatusNotUsed,
    devices::kStatusCreateFailed;

// The names of the list file (UTF-8, each at most 64 bytes of CP1252); empty without a file.
std::vector<std::string> componentNames(const std::string& listFile);

struct Tile {
  std::string name;  // UTF-8
  int control;       // the device control it shows; kNoControl for the listener
};
// The tiles of the column for those names (none without names).
std::vector<Tile> tilesFor(const std::vector<std::string>& names);

// The explanation of status s: the lines after the one holding "//MSG<s>" up to the one holding
// "//END", each at most 255 characters, joined with CR LF, at most 2048 bytes (CP1252); or
// "Impossibile reperire il messaggio per lo Status: %d" when the file cannot be read.
std::string startUpMessage(const std::string& messageFile, int32_t status);

}  // namespace vok::ui
