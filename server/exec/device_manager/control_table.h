// The sixteen device control slots: their numbers and roles, the component statuses and the
// result codes of the control manager, and the notices it posts. Header-only.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace vok::devices {

inline constexpr int kControlCount = 16;

// Control numbers and their fixed roles.
enum class Control : int {
  Box = 0,     // connection box
  Drawer = 1,  // cash drawer
  KeySwitch = 2,
  FiscalPrinter = 3,
  CustomerDisplay = 4,
  OperatorDisplay = 5,
  Badge = 6,
  Clock = 7,
  Printer = 8,
  Piggy = 9,  // piggy-back unit
  Barcode = 10,
  PhoneTopUp = 11,
  ChipCard = 12,
  Keyboard = 13,
  Application = 14,
  EcrInfo = 15,
};

constexpr int number(Control c) { return static_cast<int>(c); }
constexpr bool validControl(int n) { return n >= 0 && n < kControlCount; }

// Component status of one control.
inline constexpr int32_t kStatusConnected = 100;
inline constexpr int32_t kStatusConnectFailed = 101;
inline constexpr int32_t kStatusNotUsed = 102;
inline constexpr int32_t kStatusCreateFailed = 103;

// Working mode of the register.
inline constexpr int32_t kModeFiscal = 0;
inline constexpr int32_t kModeManagement = 1;
inline constexpr int32_t kModeMixed = 2;

// Notices the manager posts. To the core window: the outcome of a reconnection (wParam the
// control number, lParam non-zero when it works). To the main window: the component states
// changed (wParam the address of the component status list, lParam 0).
inline constexpr win::UINT VOK_TH_UPDATECONNECTION = win::WM_USER + 208;  // 1232
inline constexpr win::UINT kComponentStatesChanged = win::WM_USER + 300;  // 1324

}  // namespace vok::devices
