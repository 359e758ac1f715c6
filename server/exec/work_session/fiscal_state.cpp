/*
 * Reads the register's status before a job, closes or cancels a receipt found open, and reopens
 * the fiscal state, by calling methods of the device controls by name. The two functions for
 * messages pick the controls by working mode and lead to CheckApplicationStatus, CheckFiscalStatus
 * or ReopenFiscalState. CheckFiscalStatus looks the status up in kStatusActions, which gives
 * either a fixed result or the closing to perform. Closing and reopening share callWithRepeats,
 * which does the retrying and maps return values to result codes, while the status query that
 * starts a check is sent once.
 */
#include "server/exec/work_session/fiscal_state.h"

#include <array>
#include <optional>

#include "lib/codes/control_slots.h"
#include "lib/codes/register_states.h"
#include "lib/codes/result_codes.h"
#include "platform/text.h"
#include "server/base/log/log.h"
#include "server/exec/dispatch_call/dispatch_call.h"
#include "server/exec/executor/device_status.h"

namespace vok::exec {

namespace {

using codes::RegisterStatus;
using codes::Slot;
using codes::statusNumber;
using com::Bstr;
using com::Dispatch;
using com::Variant;
using log::kLevelRequest;

// GetStatus with its optional argument omitted: the status value, or nullopt when the call
// failed (logged).
std::optional<int32_t> fiscalStatusValue(Dispatch& fiscalPrinter) {
  std::array<Variant, 1> args{Variant::missing()};
  const dispatch::CallResult r =
      dispatch::callMethod(fiscalPrinter, "GetStatus", args, dispatch::kControlLookup);
  if (!r.ok()) {
    dispatch::reportCallError(r);
    // No number could stand for a failed call, since -1 and 1 are themselves status values with
    // rows in the table below.
    return std::nullopt;
  }
  return r.returnValue();
}

// What the register does for a status value found before a job.
enum class Close { None, CancelThenClose, NonFiscal, Fiscal };
struct StatusAction {
  int32_t value;
  // Read only when close is None. For a closing row the closing call's code is returned instead,
  // so its kOk has no effect.
  int32_t result;  // when nothing is closed
  Close close;
};
// The search stops at the first match, so a value should have one row. A status without a row goes
// to the 1000 rule; a new register state needs a row only if it must be closed or have a fixed
// result.
constexpr auto kStatusActions = std::to_array<StatusAction>({
    {codes::device::kNoAnswer, codes::kNoAnswer, Close::None},
    {codes::device::kNoReply, codes::kNoAnswer, Close::None},
    {statusNumber(RegisterStatus::FiscalReport), codes::kFiscalStateNotRestored, Close::None},
    {statusNumber(RegisterStatus::AwaitingPayment), codes::kFiscalStateNotRestored, Close::None},
    {statusNumber(RegisterStatus::Ready), codes::kOk, Close::None},
    {statusNumber(RegisterStatus::Document), codes::kOk, Close::None},
    {statusNumber(RegisterStatus::FiscalOpen), codes::kOk, Close::CancelThenClose},
    {statusNumber(RegisterStatus::Appendix), codes::kOk, Close::CancelThenClose},
    {statusNumber(RegisterStatus::NonFiscalOpen), codes::kOk, Close::NonFiscal},
    {statusNumber(RegisterStatus::AwaitingClose), codes::kOk, Close::Fiscal},
});

int32_t closeFiscal(Dispatch* box, Dispatch& fiscalPrinter, Dispatch* printer) {
  log::WriteLog("Chiusura scontrino fiscale", kLevelRequest);
  return CloseReceiptCall(box, fiscalPrinter, printer, "Fisc_Chiusura");
}

// The mapping of a close-receipt call's or the reopening's return value, repeated as long as
// the code is retryable and the repetitions allow.
template <class Call>
int32_t callWithRepeats(Dispatch& control, Dispatch* printer, Call call) {
  // The limit counts repetitions, not calls: with 2, the checks after the three calls compare 1, 2
  // and 3 with it and the third ends the loop. With 0 the first code is returned.
  const uint32_t allowed = devices::DeviceManager::retryLimit();
  int32_t code = codes::kOk;
  for (uint32_t count = 0;; ++count) {
    const dispatch::CallResult r = call();
    if (!r.ok()) {
      // A call that fails as such ends the loop at once; repeating is for return values only.
      dispatch::reportCallError(r);
      return codes::kCallFailed;
    }
    const int32_t v = r.returnValue();
    if (v == 0) return codes::kOk;
    if (codes::device::isNoAnswer(v)) {
      // On a repetition the previous code stands. It was retryable, or the loop would have ended,
      // so a register that first reports a condition and then stops answering is still reported
      // with that condition.
      if (count == 0) code = codes::kNoAnswer;
    } else if (v == codes::device::kPrinterCondition) {  // ask the printer control's status
      code = codes::map1000(printerStatus(printer));
    } else if (v == codes::device::kApplicationCondition) {  // ask the control's own status
      // A failed query gives 2000 but, unlike a failure of the main call, still passes through the
      // retry test below.
      const std::optional<int32_t> own = fiscalStatusValue(control);
      code = own ? codes::map1000(*own) : codes::kCallFailed;
    } else {
      code = codes::map1000(v);
    }
    if (!codes::isRetryable(code) || count + 1 > allowed) return code;
  }
}

}  // namespace

int32_t CloseReceiptCall(Dispatch* box, Dispatch& control, Dispatch* printer,
                         std::string_view method) {
  (void)box;  // the box is not called: the register answers through the control
  const bool slip = method == "SlipPrinter_Chiusura";
  return callWithRepeats(control, printer, [&] {
    // Made anew for each attempt, so that text written through the reference by one call is not
    // handed to the next. The text and the array must live until callMethod returns, because the
    // span only points to them.
    Bstr empty;
    std::array<Variant, 1> slipArgs{Variant::refBstr(&empty)};
    std::span<Variant> args = slip ? std::span<Variant>(slipArgs) : std::span<Variant>();
    return dispatch::callMethod(control, method, args, dispatch::kControlLookup);
  });
}

// Does at most one closing sequence and does not read the status again: 0 after a closing means
// that the closing call returned 0. The box may be null, as it is only passed on to
// CloseReceiptCall, which does not use it.
int32_t CheckFiscalStatus(Dispatch* fiscalPrinter, Dispatch* printer, Dispatch* box) {
  if (fiscalPrinter == nullptr || printer == nullptr) return codes::kControlMissing;
  const std::optional<int32_t> value = fiscalStatusValue(*fiscalPrinter);
  if (!value) return codes::kCallFailed;
  log::WriteLogF(kLevelRequest, "Richiesta dello status Fiscale: %d", *value);
  for (const StatusAction& a : kStatusActions) {
    if (a.value != *value) continue;
    switch (a.close) {
      case Close::None:
        return a.result;
      case Close::CancelThenClose:
        // The cancelling's code is dropped and the closing follows even if the cancelling failed,
        // so the closing alone decides the result.
        log::WriteLog("Annullo scontrino", kLevelRequest);
        (void)CloseReceiptCall(box, *fiscalPrinter, printer, "Fisc_Annullamento");
        return closeFiscal(box, *fiscalPrinter, printer);
      case Close::NonFiscal:
        log::WriteLog("Chiusura scontrino non fiscale", kLevelRequest);
        return CloseReceiptCall(box, *fiscalPrinter, printer, "NoFisc_Chiusura");
      case Close::Fiscal:
        return closeFiscal(box, *fiscalPrinter, printer);
    }
  }
  // Reached only by a value without a row, such as 47.
  return codes::map1000(*value);
}

int32_t CheckApplicationStatus(Dispatch* application) {
  if (application == nullptr) return codes::kControlMissing;
  // The call fills these through the references below, so they must stay in scope until the status
  // has been read from them.
  std::array<Bstr, 3> texts;
  // Element 0 is the last parameter: the first text is element 2.
  std::array<Variant, 3> args{Variant::refBstr(&texts[0]), Variant::refBstr(&texts[1]),
                              Variant::refBstr(&texts[2])};
  const dispatch::CallResult r =
      dispatch::callMethod(*application, "App_GetStatus", args, dispatch::kControlLookup);
  if (!r.ok()) {
    dispatch::reportCallError(r);
    return codes::kCallFailed;
  }
  // The texts are read only after a return value of 0; otherwise the return value alone gives the
  // code.
  if (r.returnValue() != 0) return codes::map3000(r.returnValue());
  const int32_t status = text::atoi32(texts[2].cText());
  log::WriteLogF(kLevelRequest, "%s: %d",
                 text::ansi("Richiesta dello status in modalità gestionale").c_str(), status);
  // A fiscal report, or a receipt from its opening to its appendix (42 to 46), is open work.
  const bool openWork = status == statusNumber(RegisterStatus::FiscalReport) ||
                        (status >= statusNumber(RegisterStatus::FiscalOpen) &&
                         status <= statusNumber(RegisterStatus::Appendix));
  // Nothing is closed here: status 45 gives 2007, while CheckFiscalStatus would close that
  // receipt. Status 48 lies outside the range and gives 0.
  if (openWork) return codes::kFiscalStateNotRestored;
  return codes::kOk;
}

// The box must exist although the call goes to the fiscal printer only. The printer control comes
// into play when the return value is 7 and its status has to be asked.
int32_t ReopenFiscalState(Dispatch* fiscalPrinter, Dispatch* printer, Dispatch* box) {
  if (fiscalPrinter == nullptr || box == nullptr) return codes::kControlMissing;
  return callWithRepeats(*fiscalPrinter, printer, [&] {
    return dispatch::callMethod(*fiscalPrinter, "Fisc_Apertura", {}, dispatch::kControlLookup);
  });
}

int32_t SessionStatusForMessage(const devices::ControlLookup& controls, int32_t workingMode) {
  if (workingMode == devices::kModeManagement) {
    return CheckApplicationStatus(controls.control(Slot::Application));
  }
  return CheckFiscalStatus(controls.control(Slot::FiscalPrinter), controls.control(Slot::Printer),
                           controls.control(Slot::Box));
}

int32_t ReopenFiscalForMessage(const devices::ControlLookup& controls, int32_t workingMode) {
  // Decided before the controls are looked up, so management mode gets 0 even when they do not
  // exist.
  if (workingMode == devices::kModeManagement) return codes::kOk;
  return ReopenFiscalState(controls.control(Slot::FiscalPrinter), controls.control(Slot::Printer),
                           controls.control(Slot::Box));
}

}  // namespace vok::exec
