// The sixteen device control slots: control number n (the setting CTRLn) always has the same
// role. The server's control manager fills them, the call table addresses its calls to them,
// the simulated register provides one class for each.
//
// Thread: any (constants). Header-only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vok::codes {

enum class Slot : uint8_t {
  Box = 0,              // the connection box
  Drawer = 1,           // the cash drawer
  KeySwitch = 2,        // the key switch
  FiscalPrinter = 3,    // the fiscal printer
  CustomerDisplay = 4,  // the customer display
  OperatorDisplay = 5,  // the operator display
  Badge = 6,            // the badge reader
  Clock = 7,            // the clock
  Printer = 8,          // the printer (and its sub-devices)
  Piggy = 9,            // the piggy-back unit
  Barcode = 10,         // the barcode scanner
  PhoneTopUp = 11,      // the phone top-up device
  ChipCard = 12,        // the chip-card reader
  Keyboard = 13,        // the keyboard
  Application = 14,     // the register's application
  EcrInfo = 15,         // the register's information
};

inline constexpr int kSlotCount = static_cast<int>(Slot::EcrInfo) + 1;

constexpr int slotNumber(Slot s) { return static_cast<int>(s); }
constexpr size_t slotIndex(Slot s) { return static_cast<size_t>(s); }
constexpr bool validSlot(int n) { return n >= 0 && n < kSlotCount; }
// The slot of control number n; n must be valid.
constexpr Slot slotOf(int n) { return static_cast<Slot>(n); }

static_assert(kSlotCount == 16, "sixteen control slots");

}  // namespace vok::codes
