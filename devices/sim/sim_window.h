// The simulator's window, through which voksimctl drives a running register: class
// "VOKSIMCLASS1.0", titled with the simulator's folder; a command is WM_COPYDATA with dwData
// kSimCommandData and its words separated by 0x1F.
#pragma once

#include <cstdint>

namespace vok::sim {

inline constexpr const char* kSimWindowClass = "VOKSIMCLASS1.0";
inline constexpr uintptr_t kSimCommandData = 0x56534D31;
inline constexpr char kWordSeparator = '\x1f';

}  // namespace vok::sim
