// VARIANT, EXCEPINFO and DISPPARAMS as the automation calls pass them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation_bstr.h"
#include "platform/automation_date.h"
#include "platform/automation_ref.h"
#include "platform/automation_types.h"

namespace vok::com {

class Dispatch;

enum VarType : uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R8 = 5,
  VT_DATE = 7,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_BYREF = 0x4000,
  VT_TYPEMASK = 0x0FFF,
};

using VariantBool = int16_t;
inline constexpr VariantBool VARIANT_TRUE = -1;
inline constexpr VariantBool VARIANT_FALSE = 0;

// One automation value. A value variant owns its string or its object reference; a reference
// variant (VT_BYREF) points to a cell owned by whoever built it, and copying it copies the
// pointer, as on Windows.
class Variant {
 public:
  Variant() = default;
  ~Variant();
  Variant(const Variant& o);
  Variant(Variant&& o) noexcept;
  Variant& operator=(const Variant& o);
  Variant& operator=(Variant&& o) noexcept;

  static Variant i2(int16_t v);
  static Variant i4(int32_t v);
  static Variant boolean(bool v);
  static Variant r8(double v);
  static Variant date(Date v);
  static Variant bstr(Bstr v);
  static Variant text(std::string_view ansi) { return bstr(Bstr(ansi)); }
  // Adds a reference to d (null gives a VT_DISPATCH holding nothing).
  static Variant dispatch(Dispatch* d);
  static Variant error(SCODE code);
  // A missing optional argument: VT_ERROR carrying DISP_E_PARAMNOTFOUND.
  static Variant missing() { return error(DISP_E_PARAMNOTFOUND); }
  static Variant null();

  static Variant refI2(int16_t* cell);
  static Variant refI4(int32_t* cell);
  static Variant refBool(VariantBool* cell);
  static Variant refR8(double* cell);
  static Variant refDate(Date* cell);
  static Variant refBstr(Bstr* cell);
  static Variant refDispatch(Ref<Dispatch>* cell);
  static Variant refVariant(Variant* cell);

  uint16_t vt() const { return vt_; }
  bool isByRef() const { return (vt_ & VT_BYREF) != 0; }
  uint16_t baseType() const { return static_cast<uint16_t>(vt_ & ~VT_BYREF); }
  bool isEmpty() const { return vt_ == VT_EMPTY; }
  bool isMissing() const { return vt_ == VT_ERROR && u_.scode == DISP_E_PARAMNOTFOUND; }

  // Raw readings of the value this variant holds; the caller has checked vt().
  int16_t i2Value() const { return u_.i2; }
  int32_t i4Value() const { return u_.i4; }
  VariantBool boolValue() const { return u_.b; }
  double r8Value() const { return u_.r8; }
  Date dateValue() const { return u_.r8; }
  SCODE errorValue() const { return u_.scode; }
  const Bstr& bstrValue() const { return bstr_; }
  Dispatch* dispatchValue() const { return u_.disp; }

  // The cells of a reference variant; the caller has checked vt().
  int16_t* i2Ref() const { return static_cast<int16_t*>(u_.ref); }
  int32_t* i4Ref() const { return static_cast<int32_t*>(u_.ref); }
  VariantBool* boolRef() const { return static_cast<VariantBool*>(u_.ref); }
  double* r8Ref() const { return static_cast<double*>(u_.ref); }
  Date* dateRef() const { return static_cast<Date*>(u_.ref); }
  Bstr* bstrRef() const { return static_cast<Bstr*>(u_.ref); }
  Ref<Dispatch>* dispatchRef() const { return static_cast<Ref<Dispatch>*>(u_.ref); }
  Variant* variantRef() const { return static_cast<Variant*>(u_.ref); }

  // Back to VT_EMPTY, releasing what the variant owns (VariantClear).
  void clear();

 private:
  static Variant byRef(uint16_t type, void* cell);
  void copyFrom(const Variant& o);
  void moveFrom(Variant& o) noexcept;

  uint16_t vt_ = VT_EMPTY;
  union {
    int16_t i2;
    int32_t i4;
    VariantBool b;
    SCODE scode;
    double r8;
    Dispatch* disp;
    void* ref;
  } u_{};
  Bstr bstr_;
};

// The value a variant stands for, its references followed (VariantCopyInd).
Variant valueOf(const Variant& v);

// VariantChangeType with default flags: converts the value of src (references followed) to the
// plain type vt (VT_I2, VT_I4, VT_BOOL, VT_R8, VT_DATE, VT_BSTR, VT_EMPTY, VT_DISPATCH).
// DISP_E_TYPEMISMATCH when src cannot be read as that type, DISP_E_OVERFLOW when the number
// does not fit, DISP_E_BADVARTYPE for a target type it does not know.
HRESULT changeType(Variant& dest, const Variant& src, uint16_t vt);

// Writes value into the cell that ref points to, converted to the cell's type (a VARIANT cell
// takes the value as it is). DISP_E_TYPEMISMATCH when ref is no reference or the value does
// not convert.
HRESULT storeThroughRef(const Variant& ref, const Variant& value);

// Short readings through changeType; nullopt when the conversion fails.
std::optional<int32_t> asInt32(const Variant& v);
std::optional<int16_t> asInt16(const Variant& v);
std::optional<bool> asBool(const Variant& v);
std::optional<std::string> asText(const Variant& v);  // CP1252
std::optional<Date> asDate(const Variant& v);

// The exception record of a failed call (DISP_E_EXCEPTION).
struct ExcepInfo {
  uint16_t code = 0;
  Bstr source;
  Bstr description;
  Bstr helpFile;
  uint32_t helpContext = 0;
  SCODE scode = 0;

  void clear() { *this = ExcepInfo{}; }
};

// The arguments of one call. args[0] is the member's LAST parameter; the caller owns both
// arrays. A property write passes its value as the one named argument DISPID_PROPERTYPUT.
struct DispParams {
  Variant* args = nullptr;
  DispId* namedArgs = nullptr;
  uint32_t argCount = 0;
  uint32_t namedCount = 0;
};

}  // namespace vok::com
