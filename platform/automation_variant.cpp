/*
 * Implements a tagged value that holds a number, date, text, object pointer or a reference to a
 * caller's cell, and converts between those kinds. Copying, moving and clearing keep the object
 * reference count balanced. Conversion goes through changeType, which first resolves references
 * with valueOf, then takes most numeric targets through a double. storeThroughRef converts before
 * writing to a cell, and the as... helpers wrap changeType and reduce its failure codes to an
 * empty optional.
 */
#include "platform/automation_variant.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/automation_dispatch.h"
#include "platform/text.h"

namespace vok::com {

// --- Variant value semantics ---------------------------------------------------------------

Variant::~Variant() { clear(); }

Variant::Variant(const Variant& o) { copyFrom(o); }

Variant::Variant(Variant&& o) noexcept { moveFrom(o); }

Variant& Variant::operator=(const Variant& o) {
  // Without this test, self-assignment would clear the value before copying it.
  if (this != &o) {
    clear();
    copyFrom(o);
  }
  return *this;
}

Variant& Variant::operator=(Variant&& o) noexcept {
  if (this != &o) {
    clear();
    moveFrom(o);
  }
  return *this;
}

// Overwrites the fields without releasing anything, so the target must be new or just cleared. A
// by-reference variant carries the VT_BYREF bit, fails the VT_DISPATCH test and shares the cell
// pointer without taking an object reference.
void Variant::copyFrom(const Variant& o) {
  vt_ = o.vt_;
  u_ = o.u_;
  bstr_ = o.bstr_;
  if (vt_ == VT_DISPATCH && u_.disp) u_.disp->addRef();
}

// Hands the object reference over without addRef. The source is then reset to empty so that its
// destructor does not release the same reference.
void Variant::moveFrom(Variant& o) noexcept {
  vt_ = o.vt_;
  u_ = o.u_;
  bstr_ = std::move(o.bstr_);
  o.vt_ = VT_EMPTY;
  o.u_.r8 = 0;
  o.bstr_.clear();
}

void Variant::clear() {
  // Releases only an object held directly; a cell behind a reference belongs to someone else.
  if (vt_ == VT_DISPATCH && u_.disp) u_.disp->release();
  vt_ = VT_EMPTY;
  u_.r8 = 0;
  bstr_.clear();
}

Variant Variant::i2(int16_t v) {
  Variant r;
  r.vt_ = VT_I2;
  r.u_.i2 = v;
  return r;
}

Variant Variant::i4(int32_t v) {
  Variant r;
  r.vt_ = VT_I4;
  r.u_.i4 = v;
  return r;
}

Variant Variant::boolean(bool v) {
  Variant r;
  r.vt_ = VT_BOOL;
  // VARIANT_TRUE is -1 in Automation, not 1, and numberOf yields the same -1 for true.
  r.u_.b = v ? VARIANT_TRUE : VARIANT_FALSE;
  return r;
}

Variant Variant::r8(double v) {
  Variant r;
  r.vt_ = VT_R8;
  r.u_.r8 = v;
  return r;
}

Variant Variant::date(Date v) {
  Variant r;
  r.vt_ = VT_DATE;
  // Dates share the r8 slot with plain doubles; only the type tag tells them apart.
  r.u_.r8 = v;
  return r;
}

Variant Variant::bstr(Bstr v) {
  Variant r;
  r.vt_ = VT_BSTR;
  r.bstr_ = std::move(v);
  return r;
}

// Takes a reference of its own, so the caller keeps and must still release its own. A null pointer
// is allowed and still gives a VT_DISPATCH variant.
Variant Variant::dispatch(Dispatch* d) {
  Variant r;
  r.vt_ = VT_DISPATCH;
  r.u_.disp = d;
  if (d) d->addRef();
  return r;
}

Variant Variant::error(SCODE code) {
  Variant r;
  r.vt_ = VT_ERROR;
  r.u_.scode = code;
  return r;
}

// Not the same as a default Variant: changeType turns an empty one into 0, False or "", but
// refuses to convert null to another type.
Variant Variant::null() {
  Variant r;
  r.vt_ = VT_NULL;
  return r;
}

// The variant does not own the cell, which must outlive it and its copies. The void pointer drops
// the C++ type, so type has to match what cell points to; the typed ref functions below keep each
// pair together.
Variant Variant::byRef(uint16_t type, void* cell) {
  Variant r;
  r.vt_ = static_cast<uint16_t>(type | VT_BYREF);
  r.u_.ref = cell;
  return r;
}

Variant Variant::refI2(int16_t* cell) { return byRef(VT_I2, cell); }
Variant Variant::refI4(int32_t* cell) { return byRef(VT_I4, cell); }
Variant Variant::refBool(VariantBool* cell) { return byRef(VT_BOOL, cell); }
Variant Variant::refR8(double* cell) { return byRef(VT_R8, cell); }
Variant Variant::refDate(Date* cell) { return byRef(VT_DATE, cell); }
Variant Variant::refBstr(Bstr* cell) { return byRef(VT_BSTR, cell); }
Variant Variant::refDispatch(Ref<Dispatch>* cell) { return byRef(VT_DISPATCH, cell); }
Variant Variant::refVariant(Variant* cell) { return byRef(VT_VARIANT, cell); }

// --- Conversions ---------------------------------------------------------------------------

Variant valueOf(const Variant& v) {
  // Returns an independent plain value. In the cases below, a null cell reads as an empty variant
  // rather than as an error.
  if (!v.isByRef()) return v;
  switch (v.baseType()) {
    case VT_I2:
      return v.i2Ref() ? Variant::i2(*v.i2Ref()) : Variant();
    case VT_I4:
      return v.i4Ref() ? Variant::i4(*v.i4Ref()) : Variant();
    case VT_BOOL:
      // Normalises on the way: a cell holding 1 comes back as VARIANT_TRUE.
      return v.boolRef() ? Variant::boolean(*v.boolRef() != 0) : Variant();
    case VT_R8:
      return v.r8Ref() ? Variant::r8(*v.r8Ref()) : Variant();
    case VT_DATE:
      return v.dateRef() ? Variant::date(*v.dateRef()) : Variant();
    case VT_BSTR:
      return v.bstrRef() ? Variant::bstr(*v.bstrRef()) : Variant();
    case VT_DISPATCH:
      return v.dispatchRef() ? Variant::dispatch(v.dispatchRef()->get()) : Variant();
    case VT_VARIANT:
      // Recurses because the inner variant may itself be a reference, for example one to an
      // int32_t cell.
      return v.variantRef() ? valueOf(*v.variantRef()) : Variant();
    default:
      return Variant();
  }
}

namespace {

// A number written as text: blanks, a sign, digits, an optional fraction after '.' or ','.
std::optional<double> numberFromText(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  s = s.substr(b, e - b);
  if (s.empty()) return std::nullopt;
  std::string normal(s);
  // A comma counts as the decimal mark, never as a group separator: "1,5" is 1.5 and "1,234" is
  // 1.234, while "1,234.5" becomes "1.234.5" and fails the end check below.
  for (char& c : normal)
    if (c == ',') c = '.';
  // std::from_chars accepts a leading minus but not a plus. A lone "+" becomes empty here and
  // fails to parse.
  if (normal.front() == '+') normal.erase(0, 1);
  double value = 0;
  auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  // The whole text must be consumed, so "12abc" is refused rather than read as 12. Exponent forms
  // such as "1e3" do pass.
  if (ec != std::errc() || end != normal.data() + normal.size()) return std::nullopt;
  return value;
}

std::optional<bool> boolFromText(std::string_view s) {
  if (text::equalsNoCase(s, "true") || text::equalsNoCase(s, "#TRUE#")) return true;
  if (text::equalsNoCase(s, "false") || text::equalsNoCase(s, "#FALSE#")) return false;
  // Any other text counts by its number: "0" is false, "2" is true, and "yes" gives no result.
  if (std::optional<double> n = numberFromText(s)) return *n != 0;
  return std::nullopt;
}

std::string textOfNumber(double v) {
  char buf[40];
  // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3.
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

// The numeric value of a plain variant, or the failure to report.
HRESULT numberOf(const Variant& v, double& out) {
  switch (v.vt()) {
    case VT_EMPTY:
      out = 0;
      return S_OK;
    case VT_I2:
      out = v.i2Value();
      return S_OK;
    case VT_I4:
      out = v.i4Value();
      return S_OK;
    case VT_BOOL:
      out = v.boolValue() ? -1 : 0;
      return S_OK;
    case VT_R8:
    case VT_DATE:
      out = v.r8Value();
      return S_OK;
    case VT_BSTR:
      if (std::optional<double> n = numberFromText(v.bstrValue().ansi())) {
        out = *n;
        return S_OK;
      }
      return DISP_E_TYPEMISMATCH;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// Rounds half to even, as automation conversions do.
HRESULT integerOf(double v, double lo, double hi, int64_t& out) {
  // NaN compares false with both bounds, so it would slip past the range test and reach a cast
  // with undefined behaviour.
  if (std::isnan(v)) return DISP_E_OVERFLOW;
  // With the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. Rounding comes before the
  // range test, so for 16 bits 32767.4 fits, while 32767.5 rounds to 32768 and overflows.
  const double r = std::nearbyint(v);
  if (r < lo || r > hi) return DISP_E_OVERFLOW;
  out = static_cast<int64_t>(r);
  return S_OK;
}

}  // namespace

HRESULT changeType(Variant& dest, const Variant& srcIn, uint16_t vt) {
  // Works on a resolved copy, so dest and srcIn may be the same variant. The failure returns below
  // come before any assignment, which leaves dest unchanged on error.
  const Variant src = valueOf(srcIn);
  const uint16_t from = src.vt();
  // Null and error values convert only to their own type. Testing this before the switch also
  // keeps them from being accepted by the VT_EMPTY case.
  if (from == VT_NULL || from == VT_ERROR) {
    if (from == vt) {
      dest = src;
      return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
  }
  double n = 0;
  switch (vt) {
    case VT_EMPTY:
      dest.clear();
      return S_OK;
    case VT_I2:
    case VT_I4: {
      if (HRESULT hr = numberOf(src, n); failed(hr)) return hr;
      int64_t i = 0;
      if (vt == VT_I2) {
        if (HRESULT hr = integerOf(n, -32768, 32767, i); failed(hr)) return hr;
        dest = Variant::i2(static_cast<int16_t>(i));
      } else {
        if (HRESULT hr = integerOf(n, -2147483648.0, 2147483647.0, i); failed(hr)) return hr;
        dest = Variant::i4(static_cast<int32_t>(i));
      }
      return S_OK;
    }
    case VT_R8:
      if (HRESULT hr = numberOf(src, n); failed(hr)) return hr;
      dest = Variant::r8(n);
      return S_OK;
    case VT_BOOL:
      // Text needs its own path because numberOf would refuse words such as "True".
      if (from == VT_BSTR) {
        std::optional<bool> b = boolFromText(src.bstrValue().ansi());
        if (!b) return DISP_E_TYPEMISMATCH;
        dest = Variant::boolean(*b);
        return S_OK;
      }
      if (HRESULT hr = numberOf(src, n); failed(hr)) return hr;
      // No rounding takes place, so 0.4 is true; an empty source counts as 0 and gives false.
      dest = Variant::boolean(n != 0);
      return S_OK;
    case VT_DATE:
      if (from == VT_BSTR) {
        std::optional<Date> d = dateFromText(src.bstrValue().ansi());
        if (!d) return DISP_E_TYPEMISMATCH;
        dest = Variant::date(*d);
        return S_OK;
      }
      if (HRESULT hr = numberOf(src, n); failed(hr)) return hr;
      // Used only as a validity test; the parts are discarded and the number is stored as it is.
      if (!dateToParts(n)) return DISP_E_OVERFLOW;
      dest = Variant::date(n);
      return S_OK;
    case VT_BSTR:
      switch (from) {
        case VT_EMPTY:
          dest = Variant::text("");
          return S_OK;
        case VT_BSTR:
          dest = src;
          return S_OK;
        case VT_I2:
          dest = Variant::text(std::to_string(src.i2Value()));
          return S_OK;
        case VT_I4:
          dest = Variant::text(std::to_string(src.i4Value()));
          return S_OK;
        case VT_BOOL:
          // boolFromText reads these words back, so the conversion round-trips.
          dest = Variant::text(src.boolValue() ? "True" : "False");
          return S_OK;
        case VT_R8:
          dest = Variant::text(textOfNumber(src.r8Value()));
          return S_OK;
        case VT_DATE:
          dest = Variant::text(dateToText(src.dateValue()));
          return S_OK;
        default:
          return DISP_E_TYPEMISMATCH;
      }
    case VT_DISPATCH:
      if (from != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
      dest = src;
      return S_OK;
    default:
      // Also reached for VT_NULL or VT_ERROR as the target when the source is an ordinary value.
      return DISP_E_BADVARTYPE;
  }
}

HRESULT storeThroughRef(const Variant& ref, const Variant& value) {
  if (!ref.isByRef() || !ref.variantRef()) return DISP_E_TYPEMISMATCH;
  const uint16_t type = ref.baseType();
  // A variant cell takes any type without conversion. Resolving value first means the cell
  // receives the value itself, not a reference to another cell.
  if (type == VT_VARIANT) {
    *ref.variantRef() = valueOf(value);
    return S_OK;
  }
  // Converting into a temporary leaves the cell untouched on failure. Text "12,5" stored through
  // an int16_t reference becomes 12.5, then 12, and only then is written.
  Variant converted;
  if (HRESULT hr = changeType(converted, value, type); failed(hr)) return hr;
  switch (type) {
    case VT_I2:
      *ref.i2Ref() = converted.i2Value();
      return S_OK;
    case VT_I4:
      *ref.i4Ref() = converted.i4Value();
      return S_OK;
    case VT_BOOL:
      *ref.boolRef() = converted.boolValue();
      return S_OK;
    case VT_R8:
      *ref.r8Ref() = converted.r8Value();
      return S_OK;
    case VT_DATE:
      *ref.dateRef() = converted.dateValue();
      return S_OK;
    case VT_BSTR:
      *ref.bstrRef() = converted.bstrValue();
      return S_OK;
    case VT_DISPATCH:
      *ref.dispatchRef() = Ref<Dispatch>(converted.dispatchValue());
      return S_OK;
    default:
      return DISP_E_TYPEMISMATCH;
  }
}

// An empty variant gives 0, not an empty optional; true gives -1 and 2.5 gives 2. Callers that
// need the reason for a failure should call changeType.
std::optional<int32_t> asInt32(const Variant& v) {
  Variant out;
  if (failed(changeType(out, v, VT_I4))) return std::nullopt;
  return out.i4Value();
}

std::optional<int16_t> asInt16(const Variant& v) {
  Variant out;
  // The 16-bit range applies, so 40000 gives an empty optional instead of wrapping.
  if (failed(changeType(out, v, VT_I2))) return std::nullopt;
  return out.i2Value();
}

std::optional<bool> asBool(const Variant& v) {
  Variant out;
  if (failed(changeType(out, v, VT_BOOL))) return std::nullopt;
  return out.boolValue() != 0;
}

std::optional<std::string> asText(const Variant& v) {
  Variant out;
  // An empty variant yields "", whereas null, error and object values yield no text.
  if (failed(changeType(out, v, VT_BSTR))) return std::nullopt;
  return out.bstrValue().ansi();
}

std::optional<Date> asDate(const Variant& v) {
  Variant out;
  // Numbers are accepted as well as text, provided that dateToParts accepts them.
  if (failed(changeType(out, v, VT_DATE))) return std::nullopt;
  return out.dateValue();
}

}  // namespace vok::com
