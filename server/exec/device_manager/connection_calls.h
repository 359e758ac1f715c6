// How each control's connection is opened and closed (the control table's last column), and
// the calls themselves.
//
// Thread: core only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "lib/codes/control_slots.h"
#include "platform/automation.h"
#include "server/exec/device_manager/control_table.h"
#include "server/exec/dispatch_call/dispatch_call.h"

namespace vok::devices {

// What the open call is given.
enum class OpenArg : uint8_t {
  BoxPort,   // control 0: its port properties and CommOpen, not an open call
  Box,       // a reference to the slot holding the box control
  None,      // no argument (badge reader)
  EmptyRef,  // a reference to an empty slot (piggy-back unit)
  Setup,     // the chip-card set-up instead of an open call
};

struct ConnectionCall {
  std::string_view open;
  std::string_view close;
  OpenArg arg;
};

inline constexpr std::array<ConnectionCall, codes::kSlotCount> kConnectionCalls{{
    {"", "", OpenArg::BoxPort},                   // 0 box
    {"DevOpen", "DevClose", OpenArg::Box},        // 1 drawer
    {"DevOpen", "DevClose", OpenArg::Box},        // 2 key switch
    {"DevOpen", "DevClose", OpenArg::Box},        // 3 fiscal printer
    {"DevOpen", "DevClose", OpenArg::Box},        // 4 customer display
    {"DevOpen", "DevClose", OpenArg::Box},        // 5 operator display
    {"DevOpen", "DevClose", OpenArg::None},       // 6 badge reader
    {"DevOpen", "DevClose", OpenArg::Box},        // 7 clock
    {"DevOpen", "DevClose", OpenArg::Box},        // 8 printer
    {"DevOpen", "DevClose", OpenArg::EmptyRef},   // 9 piggy-back
    {"DevOpen", "DevClose", OpenArg::Box},        // 10 barcode scanner
    {"BoxDevOpen", "BoxDevClose", OpenArg::Box},  // 11 phone top-up
    {"DevOpen", "DevClose", OpenArg::Setup},      // 12 chip-card reader
    {"DevOpen", "DevClose", OpenArg::Box},        // 13 keyboard
    {"DevOpen", "DevClose", OpenArg::Box},        // 14 application
    {"DevOpen", "DevClose", OpenArg::Box},        // 15 ECR information
}};

constexpr const ConnectionCall& connectionOf(int n) {
  return kConnectionCalls[static_cast<size_t>(n)];
}

// Calls member on control with at most one argument: none, or a reference to slot (which may
// be empty). Call errors are written to the log in the connection calls' form.
dispatch::CallResult connectionCall(com::Dispatch& control, std::string_view member,
                                    com::Ref<com::Dispatch>* slot);

// Writes the badge reader's CommPort from BadgeCOMM and logs the outcome.
void setBadgePort(com::Dispatch& badge);

// The call succeeded and answered 0.
inline bool connected(const dispatch::CallResult& r) { return r.ok() && r.returnValue() == 0; }

}  // namespace vok::devices
