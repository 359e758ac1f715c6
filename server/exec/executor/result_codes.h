// The result codes of command execution: the result word, the two rules that turn a device's
// return value into a code, and the code sets the execution decides on.
//
// Thread: any (constant data and pure functions).
#pragma once

#include <cstdint>

namespace vok::exec {

// Codes the executor answers itself.
inline constexpr int32_t kOk = 0;
inline constexpr int32_t kNoAnswer = 1001;     // -1 or 1 after the retry allowance
inline constexpr int32_t kNotHandled = 1002;   // the control has no such property
inline constexpr int32_t kWrongValues = 1003;  // the line's values allow no call
inline constexpr int32_t kCallFailed = 2000;   // the automation call failed
inline constexpr int32_t kTimeOut = 2002;
inline constexpr int32_t kReceiveFailed = 2003;
inline constexpr int32_t kSendFailed = 2004;
inline constexpr int32_t kWrongParameters = 2005;
inline constexpr int32_t kControlMissing = 2008;  // the control chosen for the call is not loaded
inline constexpr int32_t kRegisterBusy = 2009;
// What PHONECHARGE and the chip-card commands answer while their operation is in progress.
inline constexpr int32_t kOperationInProgress = 2;

// The result word: low 16 bits the code, high 16 bits 1 when ExtraInfo holds returned data.
inline constexpr uint32_t kDataFlag = 0x10000;
constexpr uint32_t resultWord(int32_t code, bool data) {
  return (static_cast<uint32_t>(code) & 0xFFFFu) | (data ? kDataFlag : 0u);
}
constexpr int32_t codeOf(uint32_t word) { return static_cast<int32_t>(word & 0xFFFFu); }
constexpr bool hasData(uint32_t word) { return (word >> 16) != 0; }

// A device's return value as a code: 0 stays; -1 to -5 are the call layer's codes; any other
// value below base is offset by base; base or more stays. The 1000 rule (base 1000) serves
// every control, the 3000 rule the application control's status.
constexpr int32_t mapDeviceValue(int32_t value, int32_t base) {
  switch (value) {
    case 0:
      return kOk;
    case -1:
      return kTimeOut;
    case -2:
      return kSendFailed;
    case -3:
      return kReceiveFailed;
    case -4:
      return kWrongParameters;
    case -5:
      return kRegisterBusy;
    default:
      return value < base ? value + base : value;
  }
}
constexpr int32_t map1000(int32_t value) { return mapDeviceValue(value, 1000); }
constexpr int32_t map3000(int32_t value) { return mapDeviceValue(value, 3000); }

// Codes that are worth repeating the line for: 1002, 1006, 1007, 1011, 1013, 1015 to 1025,
// 1050 to 1052, 1061, 1062, 2003, 2004, 2009.
constexpr bool isRetryable(int32_t code) {
  switch (code) {
    case 1002:
    case 1006:
    case 1007:
    case 1011:
    case 1013:
    case 1050:
    case 1051:
    case 1052:
    case 1061:
    case 1062:
    case 2003:
    case 2004:
    case 2009:
      return true;
    default:
      return code >= 1015 && code <= 1025;
  }
}

// Conditions an operator must remedy (cover open, paper, ink, key): 1006 to 1017, 1061, 1062,
// 1999.
constexpr bool isConfirmation(int32_t code) {
  return (code >= 1006 && code <= 1017) || code == 1061 || code == 1062 || code == 1999;
}

}  // namespace vok::exec
