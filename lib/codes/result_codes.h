// Every result code the system answers, named once, with the rules that turn a device's return
// value into a code and the code sets the execution decides on. A code is a signed 32-bit
// number: 0 (or 1000 for a job) success, otherwise a code whose text the command catalogue
// holds. The texts themselves are the catalogue's (lib/catalogue/error_texts.cpp).
//
// Two public C headers spell codes for applications and keep them: the translator's own codes
// 30000 to 30010 exist only in lib/xmljob/vokxml.h (VOKXML_..., used by those names), and
// client/vokmi.h repeats 2005 as VOKMI_ERR_PARAM, tied to kWrongParameters by a static_assert
// in client/vokmi_c.cpp.
//
// Thread: any (constants and pure functions). Header-only.
#pragma once

#include <cstdint>

namespace vok::codes {

inline constexpr int32_t kOk = 0;

// --- 500 to 511: the translation of a job and the server's start-up.
inline constexpr int32_t kNoDescription = 500;        // the text of every code that has none
inline constexpr int32_t kXmlSupportFailed = 501;     // the XML support could not be loaded
inline constexpr int32_t kJobFileUnopened = 502;      // the job file cannot be opened (or named)
inline constexpr int32_t kNoCommandFile = 503;        // no command file could be made for the job
inline constexpr int32_t kJobFileUnreadable = 504;    // the job file cannot be read (not XML)
inline constexpr int32_t kUnknownCommand = 505;       // a command the command list does not hold
inline constexpr int32_t kBadConstant = 506;          // a command tag's constant is not foreseen
inline constexpr int32_t kControlsStartFailed = 507;  // device controls failed to load or start
inline constexpr int32_t kSocketStartFailed = 508;    // the datagram service failed to start
inline constexpr int32_t kCoreWindowFailed = 509;     // the core window could not be created
inline constexpr int32_t kSecondServer = 510;         // a server already runs
inline constexpr int32_t kNotEcrJob = 511;            // the document element is not ECR

// --- 1000 to 1140: the register's states and faults (1000 + the register's number).
inline constexpr int32_t kJobDone = 1000;            // a job ran to its end without error
inline constexpr int32_t kNoAnswer = 1001;           // the register does not answer (or lost)
inline constexpr int32_t kNotHandled = 1002;         // the register does not handle the command
inline constexpr int32_t kWrongValues = 1003;        // the line's values allow no call
inline constexpr int32_t kWrongState = 1005;         // the register is in the wrong state for it
inline constexpr int32_t kCoverOpen = 1006;          // the register's cover is open
inline constexpr int32_t kRollMisconfigured = 1007;  // a roll is not set up correctly
inline constexpr int32_t kNoReceiptRoll = 1011;      // the receipt roll is missing
inline constexpr int32_t kNoJournalRoll = 1013;      // the journal roll is missing
inline constexpr int32_t kReceiptEndingNoJournal = 1015;  // receipt roll ending, journal missing
inline constexpr int32_t kNoRolls = 1017;                 // both rolls are missing
inline constexpr int32_t kTransmitFault = 1050;           // physical error sending data
inline constexpr int32_t kReceiveFault = 1051;            // physical error receiving data
inline constexpr int32_t kModemSignals = 1052;            // wrong state of the modem signals
inline constexpr int32_t kInkOut = 1061;                  // the ink has run out
inline constexpr int32_t kNoCartridge = 1062;             // the cartridge is missing

// --- 1996 to 2009: the device call layer and the connection to the server.
inline constexpr int32_t kKeyInLocalMode = 1999;   // the key was turned to local; receipt void
inline constexpr int32_t kCallFailed = 2000;       // the automation call failed (or no control)
inline constexpr int32_t kTimeOut = 2002;          // the call timed out
inline constexpr int32_t kReceiveFailed = 2003;    // receiving from the serial device failed
inline constexpr int32_t kSendFailed = 2004;       // sending to the serial device failed
inline constexpr int32_t kWrongParameters = 2005;  // a request or call with wrong parameters
inline constexpr int32_t kStopped = 2006;          // the server stopped the job or the worker
inline constexpr int32_t kFiscalStateNotRestored = 2007;  // the fiscal state was not restored
inline constexpr int32_t kControlMissing = 2008;  // the control chosen for the call is not loaded
inline constexpr int32_t kRegisterBusy = 2009;    // the register is busy and does not answer

// --- 10000 and above: the server's own failures.
inline constexpr int32_t kNoAutomation = 10002;  // the core thread's automation cannot start
inline constexpr int32_t kNoBox = 10004;         // control 0, the connection box, cannot be made
inline constexpr int32_t kCommandFileUnopened = 10016;    // the command file does not open
inline constexpr int32_t kOutputFileUnopened = 10017;     // the output file does not open
inline constexpr int32_t kCommandFileUnreadable = 10018;  // a command line cannot be read

// What PHONECHARGE and the chip-card commands answer while their operation is in progress.
inline constexpr int32_t kOperationInProgress = 2;

// --- The result word of an executed command: the low 16 bits the code, the high 16 bits 1
// when ExtraInfo holds returned data.
inline constexpr uint32_t kDataFlag = 0x10000;
constexpr uint32_t resultWord(int32_t code, bool data) {
  return (static_cast<uint32_t>(code) & 0xFFFFu) | (data ? kDataFlag : 0u);
}
constexpr int32_t codeOf(uint32_t word) { return static_cast<int32_t>(word & 0xFFFFu); }
constexpr bool hasData(uint32_t word) { return (word >> 16) != 0; }

// --- Device return values the rules below read (a device control's method result).
namespace device {
inline constexpr int32_t kNoAnswer = -1;  // the line gave no answer
inline constexpr int32_t kNoReply = 1;    // the register gave no answer
inline constexpr int32_t kSendFailure = -2;
inline constexpr int32_t kReceiveFailure = -3;
inline constexpr int32_t kBadParameters = -4;
inline constexpr int32_t kBusy = -5;
inline constexpr int32_t kPrinterCondition = 7;      // the printer's status explains the refusal
inline constexpr int32_t kApplicationCondition = 8;  // the application's status explains it
inline constexpr int32_t kIntegrationRequired = 95;  // DevOpen asks for the integration string

constexpr bool isNoAnswer(int32_t value) { return value == kNoAnswer || value == kNoReply; }
}  // namespace device

// A device's return value as a code: 0 stays; -1 to -5 are the call layer's codes; any other
// value below base is offset by base; base or more stays. The 1000 rule (base 1000) serves
// every control, the 3000 rule the application control's status.
inline constexpr int32_t kRegisterCodeBase = 1000;
inline constexpr int32_t kApplicationCodeBase = 3000;
constexpr int32_t mapDeviceValue(int32_t value, int32_t base) {
  switch (value) {
    case kOk:
      return kOk;
    case device::kNoAnswer:
      return kTimeOut;
    case device::kSendFailure:
      return kSendFailed;
    case device::kReceiveFailure:
      return kReceiveFailed;
    case device::kBadParameters:
      return kWrongParameters;
    case device::kBusy:
      return kRegisterBusy;
    default:
      return value < base ? value + base : value;
  }
}
constexpr int32_t map1000(int32_t value) { return mapDeviceValue(value, kRegisterCodeBase); }
constexpr int32_t map3000(int32_t value) { return mapDeviceValue(value, kApplicationCodeBase); }

// The last of the paper codes 1015 to 1025 that are worth repeating (1018 to 1025 have no text).
inline constexpr int32_t kLastRetryablePaperCode = 1025;

// Codes that are worth repeating the line for: 1002, 1006, 1007, 1011, 1013, 1015 to 1025,
// 1050 to 1052, 1061, 1062, 2003, 2004, 2009.
constexpr bool isRetryable(int32_t code) {
  switch (code) {
    case kNotHandled:
    case kCoverOpen:
    case kRollMisconfigured:
    case kNoReceiptRoll:
    case kNoJournalRoll:
    case kTransmitFault:
    case kReceiveFault:
    case kModemSignals:
    case kInkOut:
    case kNoCartridge:
    case kReceiveFailed:
    case kSendFailed:
    case kRegisterBusy:
      return true;
    default:
      return code >= kReceiptEndingNoJournal && code <= kLastRetryablePaperCode;
  }
}

// Conditions an operator must remedy (cover open, paper, ink, key): 1006 to 1017, 1061, 1062,
// 1999.
constexpr bool isConfirmation(int32_t code) {
  return (code >= kCoverOpen && code <= kNoRolls) || code == kInkOut || code == kNoCartridge ||
         code == kKeyInLocalMode;
}

}  // namespace vok::codes
