// The component list file (registry value ListIni): [COMPONENT] NUMBER gives the number of
// components, [NAME] CpName0, CpName1, ... their names. Components are numbered as the device
// controls (CpNameN names control N); the last one is the network listener.
//
// Thread: any.
#pragma once

#include <string>
#include <vector>

namespace vok::config {

// A component's name is at most this long (longer names are cut).
inline constexpr size_t kComponentNameMax = 64;

// The names of the file's components, CP1252 as stored, in their numbers' order; empty when
// the file is missing or holds no count.
std::vector<std::string> componentNames(const std::string& listFile);

}  // namespace vok::config
