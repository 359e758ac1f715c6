// The enumerations of the client control VOKMI: activation modes, send types, the kinds of
// release information, comparison results, the command enumeration and the control's own
// statuses (VokInterfaceStatus, with -5021 that IsEcrConnected returns).
//
// Thread: any (constants).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vok::client {

enum ActivationType : int32_t { NoActive = 0, NetworkActivation = 1, LocalActivation = 2 };

enum SendTypeValue : int32_t { SendSync = 0, SendAsync = 1 };

enum ReleaseInfo : int32_t { ClientRelease = 1, ServerRelease = 2 };

enum CompareType : int32_t { Equal = 0, Less = 1, Great = 2 };

enum VokCommand : int32_t {
  cmdSale = 1,
  cmdCoupon = 2,
  cmdPayment = 3,
  cmdCancel = 4,
  cmdCorrection = 5,
  cmdDiscount = 6,
  cmdIncrease = 7,
  cmdNopayment = 8,
  cmdNoFiscalOpen = 9,
  cmdNoFiscalClose = 10,
  cmdGetInfo = 11,
  cmdShowOperator = 12,
  cmdShowClient = 13,
  cmdPrint = 14,
  cmdOpenDrawner = 15,
  cmdPresetting = 16,
  cmdSetCode = 17,
  cmdSetCoupon = 18,
  cmdSetVoid = 19,
  cmdSetFont = 20,
  cmdFiscalReport = 21,
  cmdFZReport = 22,
  cmdDateReport = 23,
  cmdAppendixOpen = 24,
  cmdAppendixClose = 25,
};

enum VokInterfaceStatus : int32_t {
  isSuccess = 0,
  isErrCtrlNoActive = -5000,
  isErrInitOcx = -5001,
  isErrServerNoRun = -5002,
  isErrListener = -5003,
  isErrSocket = -5004,
  isErrTooManyInit = -5005,
  isErrRegister = -5006,
  isErrCommand = -5007,
  isErrRemoteTimeOut = -5008,
  isErrFileExsist = -5009,
  isErrFileNoExsist = -5010,
  isErrOpenFile = -5011,
  isErrAccessDenied = -5012,
  isErrSendFile = -5013,
  isErrPeriphericalsLocked = -5014,
  isErrPeriphericalsNoLocked = -5015,
  isErrWorkOpened = -5016,
  isErrWorkNotOpen = -5017,
  isErrServerInitializing = -5018,
  isErrTimeOut = -5019,
  isErrServerBusy = -5020,
};
// Not a member of the enumeration: IsEcrConnected's "server running, register not connected".
inline constexpr int32_t isErrEcrNotConnected = -5021;

// The result code of a command called with wrong parameters (ieErrorParam).
inline constexpr int32_t ieErrorParam = 2005;

// SendCommand's command string and DirectIO's text must be shorter than this; an empty or a
// longer one is answered with ieErrorParam.
inline constexpr size_t kCommandTextLimit = 556;

// NotifyInputEvent sources.
enum InputEventSource : int32_t {
  SourceKeySwitch = 1,
  SourceBadge = 2,
  SourceServer = 3,
  SourceDrawer = 4,
  SourceFiscalPrinter = 5,
  SourceKeyboard = 6,
  SourceBarcode = 7,
};

}  // namespace vok::client
