/*
 * Drives the box control through automation and waits for its answer. The functions that return a
 * number give 1 for success and 0 for failure, and the reason for a failure reaches at most the
 * log. directIoCall only hands a text over; the answer arrives separately in a buffer, which
 * waitForBoxResponse watches while it pumps the calling thread's messages.
 */
#include "server/exec/device_manager/box_io.h"

#include <algorithm>
#include <string>

#include "platform/clock.h"
#include "platform/window.h"
#include "server/base/log/log.h"
#include "server/exec/dispatch_call/dispatch_call.h"

namespace vok::devices {

using namespace vok::com;
using log::kLevelRequest;
using log::WriteLogF;

namespace {

constexpr int32_t kDirectIoTaken = -1;
// How long the wait for the box's answer sleeps at most before looking at the queue again.
constexpr uint32_t kWaitSliceMs = 50;

const char* boolWord(bool b) { return b ? "TRUE" : "FALSE"; }

bool directIoOnce(Dispatch& box, std::string_view text) {
  // The text goes by reference, so the cell must outlive the call. A new cell for each attempt
  // means that a change the box makes to it cannot leak into a retry.
  Bstr cell(text);
  Variant arg = Variant::refBstr(&cell);
  dispatch::CallResult r =
      dispatch::callMethod(box, "DirectIO", std::span<Variant>(&arg, 1), dispatch::kCommandLookup);
  // A call that went through is not enough: the box must also return the value that says it took
  // the text.
  return r.ok() && r.returnValue() == kDirectIoTaken;
}

}  // namespace

int32_t setCommOpen(Dispatch* box, bool open) {
  WriteLogF(kLevelRequest, "-->SetCommOpen() ...");
  // Looking the name up first lets the log tell a control without CommOpen from one that fails to
  // set it. A null box is logged like the missing name.
  if (!box || !dispatch::lookupName(*box, "CommOpen", dispatch::kControlLookup)) {
    WriteLogF(kLevelRequest, "-->SetCommOpen() BoxControl->GetIDsOfNames failure");
    return 0;
  }
  WriteLogF(kLevelRequest, "-->SetCommOpen() Invoke CommOpen");
  const dispatch::CallResult r = dispatch::putProperty(*box, "CommOpen", Variant::boolean(open));
  if (!r.ok()) {
    WriteLogF(kLevelRequest, "CommOpen(%s) failure", boolWord(open));
    return 0;
  }
  WriteLogF(kLevelRequest, "CommOpen(%s) set whit success", boolWord(open));
  return 1;
}

int32_t directIoCall(Dispatch* box, std::string_view text, uint32_t retries, uint32_t pauseMs,
                     size_t maxChars) {
  // A text that does not fit the box's string is refused whole rather than sent cut.
  if (!box || text.size() > maxChars) return 0;
  // `retries` counts the attempts after the first: 2 allows three calls with two pauses, 0 allows
  // one call with none.
  for (uint32_t attempt = 0; attempt <= retries; ++attempt) {
    if (attempt > 0) clock::sleepMs(pauseMs);
    if (directIoOnce(*box, text)) return 1;
  }
  return 0;
}

int32_t waitForBoxResponse(const char* answer, uint32_t timeoutMs) {
  const uint32_t start = clock::tickCount();
  for (;;) {
    win::MSG msg;
    // The buffer is tested before each message, so once a handler has filled it the remaining
    // messages stay queued for the caller's own loop.
    while (answer[0] == '\0' && win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE)) {
      if (msg.message == win::WM_QUIT) {
        // PeekMessage has already removed the quit message, so it is posted again with its exit
        // code; otherwise the outer message loop would never see it.
        win::PostQuitMessage(static_cast<int>(msg.wParam));
        return 0;
      }
      win::TranslateMessage(&msg);
      win::DispatchMessage(&msg);
    }
    // Testing the answer before the time lets one that arrives in the last slice still count. A
    // timeout of 0 still pumps the queue once.
    if (answer[0] != '\0') return 1;
    const uint32_t elapsed = clock::ticksSince(start);
    if (elapsed >= timeoutMs) break;
    // With 120 ms allowed and 100 gone, the sleep is 20 ms and not 50. The subtraction cannot
    // wrap, because the test above has left the loop by then.
    win::WaitMessage(std::min(kWaitSliceMs, timeoutMs - elapsed));
  }
  WriteLogF(kLevelRequest, "WaitForBoxResponse() no answer from Box within %u ms", timeoutMs);
  return 0;
}

void writeAsyncMode(Dispatch& control, int16_t mode) {
  // The control receives a reference to this copy, so the log line below shows the mode requested
  // even if the control changes the cell.
  int16_t cell = mode;
  Variant arg = Variant::refI2(&cell);
  const dispatch::CallResult r = dispatch::callMethod(
      control, "AsyncMode", std::span<Variant>(&arg, 1), dispatch::kControlLookup);
  // A control without AsyncMode is accepted silently; only a call that was found and then failed
  // is reported.
  if (!r.found) return;
  if (!r.ok()) {
    dispatch::reportCallError(r, dispatch::ReportStyle::Connection);
    return;
  }
  WriteLogF(kLevelRequest, "AsyncMode (%d) set successfully ", mode);
}

}  // namespace vok::devices
