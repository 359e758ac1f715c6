// The automation call layer: every call the server makes into a device control goes through
// the control's Dispatch interface, the member name being looked up right before the call.
// Three forms: method call, property write, property read. Failed calls are reported in the
// server log with the "Invoke() error: ..." lines.
//
// Thread: core only (the thread that created the controls).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation.h"

namespace vok::dispatch {

using com::Dispatch;
using com::DispId;
using com::ExcepInfo;
using com::HRESULT;
using com::Lcid;
using com::Variant;

// Names are looked up with the user default locale for the executor's method calls, the chip
// card's begin and end calls and the box's DirectIO, with the system default everywhere else.
// Every Invoke is made with the user default locale.
inline constexpr Lcid kCommandLookup = com::LOCALE_USER_DEFAULT;    // 1024
inline constexpr Lcid kControlLookup = com::LOCALE_SYSTEM_DEFAULT;  // 2048
inline constexpr Lcid kInvokeLocale = com::LOCALE_USER_DEFAULT;

// One name, IID_NULL; nullopt when the control has no member of that name.
std::optional<DispId> lookupName(Dispatch& control, std::string_view name, Lcid lcid);

struct CallResult {
  bool found = false;      // the name was found and the call made
  HRESULT hr = com::S_OK;  // the call's result; the lookup's when the name was not found
  Variant value;           // the return value (method call, property read)
  ExcepInfo excep;
  uint32_t argErr = 0;

  // The call was made and its result is 0.
  bool ok() const { return found && hr == com::S_OK; }
  // The return value read as a 32-bit integer (0 when it holds no number).
  int32_t returnValue() const;
};

// Method call (DISPATCH_METHOD): args in automation order (element 0 = the last parameter), no
// named arguments. Output arguments are references to cells the caller owns.
CallResult callMethod(Dispatch& control, std::string_view name, std::span<Variant> args,
                      Lcid lookupLcid = kCommandLookup);

// The property writer of TimeOut, CallMethod, StampaDifferita and OnOffRispostaImmediata:
// 0 when the control has no member of that name (nothing is written); otherwise the value is
// written (a 16-bit or 32-bit integer or a boolean with its own type, any other value as an
// empty VARIANT) and the result is 1 whatever the write's outcome.
[[nodiscard]] int writeProperty(Dispatch& control, std::string_view name, const Variant& value);

// The property-write form with the value as given (strings and references included), for the
// writes whose callers decide what a failure means (CommPort, CommSettings, printAlignLogo,
// the set-up properties).
CallResult putProperty(Dispatch& control, std::string_view name, const Variant& value,
                       Lcid lookupLcid = kControlLookup);

// Property read (DISPATCH_PROPERTYGET, no arguments).
CallResult getProperty(Dispatch& control, std::string_view name, Lcid lookupLcid = kControlLookup);

// How the DISP_E_EXCEPTION line ends: the connection calls write it with a final full stop.
enum class ReportStyle { Command, Connection };

// The lines the error reporting routine writes for a call result: none for 0; else the
// "Invoke() error: ..." line and, after DISP_E_EXCEPTION, "Exception code: %d" and the source
// and reason lines when those texts are present (each at most 255 bytes).
std::vector<std::string> invokeErrorLines(HRESULT hr, const ExcepInfo& excep, uint32_t argErr,
                                          ReportStyle style = ReportStyle::Command);
// Writes those lines to the server log at level 1.
void reportCallError(HRESULT hr, const ExcepInfo& excep, uint32_t argErr,
                     ReportStyle style = ReportStyle::Command);
inline void reportCallError(const CallResult& r, ReportStyle style = ReportStyle::Command) {
  reportCallError(r.hr, r.excep, r.argErr, style);
}

// A command call of the phone top-up and chip-card controls: logs "Esecuzione comando: %s"
// before the call, the error lines of a failed call, and "Errore: %d" when the return value is
// not 0. True only when the call result and the return value are both 0.
bool callLoggedCommand(Dispatch& control, std::string_view name, std::span<Variant> args,
                       Lcid lookupLcid, CallResult* out = nullptr);

}  // namespace vok::dispatch
