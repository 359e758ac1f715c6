// The enumerations of the client control VOKMI: activation modes, send types, the kinds of
// release information, comparison results, the command enumeration and the control's own
// statuses (VokInterfaceStatus, with -5021 that IsEcrConnected returns).
//
// Thread: any (constants).
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/codes/command_list.h"
#include "lib/codes/result_codes.h"

namespace vok::client {

enum ActivationType : int32_t { NoActive = 0, NetworkActivation = 1, LocalActivation = 2 };

enum SendTypeValue : int32_t { SendSync = 0, SendAsync = 1 };

enum ReleaseInfo : int32_t { ClientRelease = 1, ServerRelease = 2 };

enum CompareType : int32_t { Equal = 0, Less = 1, Great = 2 };

enum VokCommand : int32_t {
  cmdSale = codes::indexOf(codes::Cmd::SALE),
  cmdCoupon = codes::indexOf(codes::Cmd::COUPON),
  cmdPayment = codes::indexOf(codes::Cmd::PAYMENT),
  cmdCancel = codes::indexOf(codes::Cmd::CANCEL),
  cmdCorrection = codes::indexOf(codes::Cmd::CORRECTION),
  cmdDiscount = codes::indexOf(codes::Cmd::DISCOUNT),
  cmdIncrease = codes::indexOf(codes::Cmd::INCREASE),
  cmdNopayment = codes::indexOf(codes::Cmd::NOPAYMENT),
  cmdNoFiscalOpen = codes::indexOf(codes::Cmd::NOFISCALOPEN),
  cmdNoFiscalClose = codes::indexOf(codes::Cmd::NOFISCALCLOSE),
  cmdGetInfo = codes::indexOf(codes::Cmd::GETINFO),
  cmdShowOperator = codes::indexOf(codes::Cmd::SHOWOPERATOR),
  cmdShowClient = codes::indexOf(codes::Cmd::SHOWCLIENT),
  cmdPrint = codes::indexOf(codes::Cmd::PRINT),
  cmdOpenDrawner = codes::indexOf(codes::Cmd::OPENDRAWER),
  cmdPresetting = codes::indexOf(codes::Cmd::PRESETTING),
  cmdSetCode = codes::indexOf(codes::Cmd::SETCODE),
  cmdSetCoupon = codes::indexOf(codes::Cmd::SETCOUPON),
  cmdSetVoid = codes::indexOf(codes::Cmd::SETVOID),
  cmdSetFont = codes::indexOf(codes::Cmd::SETFONT),
  cmdFiscalReport = codes::indexOf(codes::Cmd::FISCALREPORT),
  cmdFZReport = codes::indexOf(codes::Cmd::FZREPORT),
  cmdDateReport = codes::indexOf(codes::Cmd::DATEREPORT),
  cmdAppendixOpen = codes::indexOf(codes::Cmd::APPENDIXOPEN),
  cmdAppendixClose = codes::indexOf(codes::Cmd::APPENDIXCLOSE),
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
inline constexpr int32_t ieErrorParam = codes::kWrongParameters;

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
