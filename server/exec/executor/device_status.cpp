#include "server/exec/executor/device_status.h"

#include <array>

#include "lib/codes/result_codes.h"
#include "platform/text.h"
#include "server/exec/dispatch_call/dispatch_call.h"

namespace vok::exec {

namespace {

using com::Bstr;
using com::Variant;

// Calls the status method; the status is the number that starts the text of element
// textElement.
template <size_t N>
int32_t statusOf(com::Dispatch* control, std::string_view method, size_t textElement) {
  if (!control) return codes::kControlMissing;
  std::array<Bstr, N> texts;
  std::array<Variant, N> args;
  for (size_t i = 0; i < N; ++i) args[i] = Variant::refBstr(&texts[i]);
  const dispatch::CallResult r =
      dispatch::callMethod(*control, method, args, dispatch::kControlLookup);
  if (!r.ok()) {
    dispatch::reportCallError(r);
    return codes::kCallFailed;
  }
  // A status call without answer reports the register's own "no answer" (1001 by the 1000 rule).
  if (r.returnValue() == codes::device::kNoAnswer) return codes::device::kNoReply;
  return text::atoi32(texts[textElement].cText());
}

}  // namespace

int32_t printerStatus(com::Dispatch* printer) { return statusOf<1>(printer, "GetStatus", 0); }

// The second of the three parameters is element 1.
int32_t applicationStatus(com::Dispatch* application) {
  return statusOf<3>(application, "App_GetStatus", 1);
}

}  // namespace vok::exec
