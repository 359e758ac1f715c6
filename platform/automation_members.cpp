/*
 * Checks and reads the arguments of a late-bound call. checkInvoke runs first and settles whether
 * flags, named arguments and count fit the member; for a method, invokeMember then builds a
 * CallArgs whose readers convert the parameters for the handler. A reader that fails returns its
 * default and records the error, so a handler can read everything and test hasError() once before
 * it acts. A recorded error reaches the caller even when the handler returned success.
 */
#include "platform/automation_members.h"

#include "platform/text.h"

namespace vok::com {

const Variant* CallArgs::param(uint32_t i) const {
  if (i >= params_.argCount || !params_.args) return nullptr;
  // With three arguments, parameter 0 is element 2. The bounds test above must come first, as
  // elementIndex would wrap around for i >= argCount.
  return &params_.args[elementIndex(i)];
}

bool CallArgs::given(uint32_t i) const {
  const Variant* v = param(i);
  return v && !valueOf(*v).isMissing();
}

void CallArgs::fail(HRESULT hr, uint32_t i) {
  // Keeping the first failure means the code and the element index belong to the same parameter.
  if (hasError()) return;
  status_ = hr;
  // An absent parameter has no element to report, so 0 is stored.
  failedElement_ = i < params_.argCount ? elementIndex(i) : 0;
}

void CallArgs::require(uint32_t i) {
  if (!given(i)) fail(DISP_E_PARAMNOTOPTIONAL, i);
}

std::string CallArgs::text(uint32_t i, std::string_view def) {
  if (!given(i)) return std::string(def);
  std::optional<std::string> v = asText(*param(i));
  if (!v) {
    fail(DISP_E_TYPEMISMATCH, i);
    return std::string(def);
  }
  return *v;
}

int32_t CallArgs::int32(uint32_t i, int32_t def) {
  if (!given(i)) return def;
  Variant out;
  HRESULT hr = changeType(out, *param(i), VT_I4);
  if (failed(hr)) {
    // Overflow keeps its own code; other conversion failures become a type mismatch.
    fail(hr == DISP_E_OVERFLOW ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH, i);
    return def;
  }
  return out.i4Value();
}

int16_t CallArgs::int16(uint32_t i, int16_t def) {
  if (!given(i)) return def;
  Variant out;
  HRESULT hr = changeType(out, *param(i), VT_I2);
  if (failed(hr)) {
    // For example, 40000 passed as VT_I4 does not fit VT_I2 and is recorded as DISP_E_OVERFLOW.
    fail(hr == DISP_E_OVERFLOW ? DISP_E_OVERFLOW : DISP_E_TYPEMISMATCH, i);
    return def;
  }
  return out.i2Value();
}

bool CallArgs::flag(uint32_t i, bool def) {
  if (!given(i)) return def;
  std::optional<bool> v = asBool(*param(i));
  if (!v) {
    fail(DISP_E_TYPEMISMATCH, i);
    return def;
  }
  return *v;
}

Date CallArgs::date(uint32_t i, Date def) {
  if (!given(i)) return def;
  std::optional<Date> v = asDate(*param(i));
  if (!v) {
    fail(DISP_E_TYPEMISMATCH, i);
    return def;
  }
  return *v;
}

bool CallArgs::setOut(uint32_t i, const Variant& value) {
  const Variant* p = param(i);
  // No error is recorded here, so a caller that does not want the output still gets a successful
  // call.
  if (!p || !p->isByRef()) return false;
  HRESULT hr = storeThroughRef(*p, value);
  if (failed(hr)) {
    fail(hr, i);
    return false;
  }
  return true;
}

HRESULT CallArgs::raise(uint16_t code, std::string_view source, std::string_view description) {
  if (excep_) {
    excep_->clear();
    excep_->code = code;
    excep_->source = Bstr(source);
    excep_->description = Bstr(description);
  }
  return DISP_E_EXCEPTION;
}

namespace detail {

bool sameName(std::string_view a, std::string_view b) { return text::equalsNoCase(a, b); }

HRESULT checkInvoke(uint16_t flags, MemberKind kind, bool hasPut, const DispParams& params,
                    uint8_t minArgs, uint8_t maxArgs, bool* isPut) {
  *isPut = false;
  // invokeMember reads args[0] for a put without a further test, so it relies on this one.
  if (params.argCount > 0 && !params.args) return E_POINTER;
  const bool wantsPut = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  if (wantsPut) {
    if (kind == MemberKind::Method || !hasPut) return DISP_E_MEMBERNOTFOUND;
    if (params.namedCount != 1 || !params.namedArgs || params.namedArgs[0] != DISPID_PROPERTYPUT)
      return DISP_E_PARAMNOTFOUND;
    if (params.argCount != 1) return DISP_E_BADPARAMCOUNT;
    *isPut = true;
    return S_OK;
  }
  if (kind == MemberKind::Method) {
    // Flags are tested as bits, so a call that sets both METHOD and PROPERTYGET reaches either
    // kind of member.
    if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
    if (params.namedCount != 0) return DISP_E_NONAMEDARGS;
    if (params.argCount < minArgs || params.argCount > maxArgs) return DISP_E_BADPARAMCOUNT;
    return S_OK;
  }
  if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
  if (params.namedCount != 0) return DISP_E_NONAMEDARGS;
  if (params.argCount != 0) return DISP_E_BADPARAMCOUNT;
  return S_OK;
}

}  // namespace detail

}  // namespace vok::com
