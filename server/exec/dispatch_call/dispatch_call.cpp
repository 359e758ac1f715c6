#include "server/exec/dispatch_call/dispatch_call.h"

#include <array>
#include <cstdio>

#include "server/base/log/log.h"

namespace vok::dispatch {

namespace {

using namespace vok::com;

struct ErrorLine {
  HRESULT hr;
  const char* text;
};

// The first line of a failed call's report, by call result.
constexpr std::array kErrorLines{
    ErrorLine{DISP_E_BADPARAMCOUNT, "Invoke() error: DISP_E_BADPARAMCOUNT"},
    ErrorLine{DISP_E_BADVARTYPE, "Invoke() error: DISP_E_BADVARTYPE"},
    ErrorLine{DISP_E_EXCEPTION, "Invoke() error: DISP_E_EXCEPTION"},
    ErrorLine{DISP_E_MEMBERNOTFOUND, "Invoke() error: DISP_E_MEMBERNOTFOUND"},
    ErrorLine{DISP_E_NONAMEDARGS, "Invoke() error: DISP_E_NONAMEDARGS"},
    ErrorLine{DISP_E_OVERFLOW, "Invoke() error: DISP_E_OVERFLOW"},
    ErrorLine{DISP_E_PARAMNOTFOUND, "Invoke() error: DISP_E_PARAMNOTFOUND"},
    ErrorLine{DISP_E_TYPEMISMATCH, "Invoke() error: DISP_E_TYPEMISMATCH: "},
    ErrorLine{DISP_E_UNKNOWNINTERFACE, "Invoke() error: DISP_E_UNKNOWNINTERFACE"},
    ErrorLine{DISP_E_UNKNOWNLCID, "Invoke() error: DISP_E_UNKNOWNLCID"},
    ErrorLine{DISP_E_PARAMNOTOPTIONAL, "Invoke() error: DISP_E_PARAMNOTOPTIONAL"},
};
constexpr const char* kUnknownErrorLine = "Invoke() error: Unknow error code";

constexpr size_t kExceptionTextMax = 255;

// Shorter texts pass whole; 400 bytes with a limit of 255 give the first 255. The label before the
// text is not counted.
std::string cut(std::string_view s, size_t max) {
  return std::string(s.substr(0, std::min(s.size(), max)));
}

HRESULT invokeOnce(Dispatch& control, DispId id, uint16_t flags, DispParams& params,
                   CallResult& r) {
  // Set before the call, so a failed Invoke still differs from a name that was not found.
  r.found = true;
  r.hr = control.invoke(id, IID_NULL, kInvokeLocale, flags, params, &r.value, &r.excep, &r.argErr);
  return r.hr;
}

// The lookup's failure as the outcome of a call that was not made.
CallResult notFound(HRESULT lookupResult) {
  CallResult r;
  // A lookup can succeed and still leave the id unknown; its S_OK would make reportCallError
  // silent, so DISP_E_UNKNOWNNAME replaces it.
  r.hr = failed(lookupResult) ? lookupResult : DISP_E_UNKNOWNNAME;
  return r;
}

}  // namespace

std::optional<DispId> lookupName(Dispatch& control, std::string_view name, Lcid lcid) {
  DispId id = DISPID_UNKNOWN;
  HRESULT hr = control.getIDsOfNames(IID_NULL, &name, 1, lcid, &id);
  if (hr != S_OK || id == DISPID_UNKNOWN) return std::nullopt;
  return id;
}

// An empty value also reads as 0, so 0 alone does not prove that the call succeeded; check ok() as
// well.
int32_t CallResult::returnValue() const { return asInt32(value).value_or(0); }

CallResult callMethod(Dispatch& control, std::string_view name, std::span<Variant> args,
                      Lcid lookupLcid) {
  DispId id = DISPID_UNKNOWN;
  HRESULT lookup = control.getIDsOfNames(IID_NULL, &name, 1, lookupLcid, &id);
  if (lookup != S_OK || id == DISPID_UNKNOWN) return notFound(lookup);
  CallResult r;
  // The caller's array is passed without a copy and must stay alive until Invoke returns.
  DispParams params{args.data(), nullptr, static_cast<uint32_t>(args.size()), 0};
  invokeOnce(control, id, DISPATCH_METHOD, params, r);
  return r;
}

namespace {

// The property write of a member already looked up.
CallResult putPropertyOf(Dispatch& control, DispId id, const Variant& value) {
  CallResult r;
  Variant arg = value;
  DispId named = DISPID_PROPERTYPUT;
  DispParams params{&arg, &named, 1, 1};
  invokeOnce(control, id, DISPATCH_PROPERTYPUT, params, r);
  return r;
}

}  // namespace

CallResult putProperty(Dispatch& control, std::string_view name, const Variant& value,
                       Lcid lookupLcid) {
  DispId id = DISPID_UNKNOWN;
  HRESULT lookup = control.getIDsOfNames(IID_NULL, &name, 1, lookupLcid, &id);
  if (lookup != S_OK || id == DISPID_UNKNOWN) return notFound(lookup);
  return putPropertyOf(control, id, value);
}

CallResult getProperty(Dispatch& control, std::string_view name, Lcid lookupLcid) {
  DispId id = DISPID_UNKNOWN;
  HRESULT lookup = control.getIDsOfNames(IID_NULL, &name, 1, lookupLcid, &id);
  if (lookup != S_OK || id == DISPID_UNKNOWN) return notFound(lookup);
  CallResult r;
  DispParams params{};
  invokeOnce(control, id, DISPATCH_PROPERTYGET, params, r);
  return r;
}

int writeProperty(Dispatch& control, std::string_view name, const Variant& value) {
  // One look-up: the member found is the one written.
  const std::optional<DispId> id = lookupName(control, name, kControlLookup);
  if (!id) return 0;
  const uint16_t vt = value.vt();
  const bool passesAsItIs = vt == VT_I2 || vt == VT_I4 || vt == VT_BOOL;
  CallResult r = putPropertyOf(control, *id, passesAsItIs ? value : Variant());
  (void)r;  // the writer's callers rely on the member existing, not on the write
  return 1;
}

std::vector<std::string> invokeErrorLines(HRESULT hr, const ExcepInfo& excep, uint32_t argErr,
                                          ReportStyle style) {
  std::vector<std::string> lines;
  if (hr == S_OK) return lines;
  // Stays in place for codes outside the table, such as DISP_E_UNKNOWNNAME after a failed lookup.
  const char* first = kUnknownErrorLine;
  for (const ErrorLine& e : kErrorLines)
    if (e.hr == hr) first = e.text;
  std::string line = first;
  // The argument index follows the text's final colon and space: argErr 2 ends the line with
  // "DISP_E_TYPEMISMATCH: 2".
  if (hr == DISP_E_TYPEMISMATCH) line += std::to_string(static_cast<int32_t>(argErr));
  if (hr == DISP_E_EXCEPTION && style == ReportStyle::Connection) line += '.';
  lines.push_back(std::move(line));
  if (hr != DISP_E_EXCEPTION) return lines;
  lines.push_back("Exception code: " + std::to_string(excep.code));
  if (!excep.source.empty())
    lines.push_back("Exception source: " + cut(excep.source.cText(), kExceptionTextMax));
  if (!excep.description.empty())
    lines.push_back("Exception reason: " + cut(excep.description.cText(), kExceptionTextMax));
  return lines;
}

void reportCallError(HRESULT hr, const ExcepInfo& excep, uint32_t argErr, ReportStyle style) {
  if (hr == S_OK || !log::LogActive()) return;
  for (const std::string& line : invokeErrorLines(hr, excep, argErr, style))
    log::WriteLog(line, log::kLevelRequest);
}

bool callLoggedCommand(Dispatch& control, std::string_view name, std::span<Variant> args,
                       Lcid lookupLcid, CallResult* out) {
  if (log::LogActive())
    log::WriteLog("Esecuzione comando: " + std::string(name), log::kLevelRequest);
  // The command's name is already logged here, so it precedes any error lines of the call.
  CallResult r = callMethod(control, name, args, lookupLcid);
  reportCallError(r);
  // Must be read before the result is moved into out.
  const int32_t value = r.returnValue();
  if (value != 0 && log::LogActive())
    log::WriteLog("Errore: " + std::to_string(value), log::kLevelRequest);
  // A return value of 12 fails the command even when Invoke gave S_OK.
  const bool success = r.ok() && value == 0;
  if (out) *out = std::move(r);
  return success;
}

}  // namespace vok::dispatch
