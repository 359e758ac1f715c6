// The connection box's own calls: CommOpen, the direct input/output call, the wait for the
// box's answer, and the asynchronous-mode write of the badge reader and the barcode scanner.
//
// Thread: core only (the thread that created the controls).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/automation.h"

namespace vok::devices {

// Writes CommOpen (a boolean) on the box, with its log lines. 1 when the write was made and
// succeeded; 0 when the box is missing, has no CommOpen, or refused the value.
[[nodiscard]] int32_t setCommOpen(com::Dispatch* box, bool open);

// Hands text to the box's DirectIO (a string by reference): 1 when it answered -1 (taken).
// Any other answer, a failed call or a box without DirectIO is tried again after
// pauseMs, at most retries more times; 0 when the text was never taken. A text of more than
// maxChars characters, or a missing box, gives 0 without a call. Writes nothing to the log.
[[nodiscard]] int32_t directIoCall(com::Dispatch* box, std::string_view text, uint32_t retries,
                                   uint32_t pauseMs, size_t maxChars);

// Runs the calling thread's messages (so the box's answer event can arrive) until the first
// character of answer is not NUL, at most timeoutMs. 1 when the answer came; 0 on time-out,
// which is logged, or when the thread is asked to quit (the quit is posted again).
int32_t waitForBoxResponse(const char* answer, uint32_t timeoutMs);

// Sets a control's AsyncMode (method, one 16-bit argument by reference). A control without the
// member is not called. Logs "AsyncMode (%d) set successfully " or the call's error lines.
void writeAsyncMode(com::Dispatch& control, int16_t mode);

}  // namespace vok::devices
