// Automation basics with their Windows values: result codes, class and interface identifiers,
// member identifiers, invoke flags and locales.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vok::com {

using HRESULT = int32_t;
using SCODE = int32_t;
using DispId = int32_t;
using Lcid = uint32_t;

// Result codes are written as unsigned bit patterns but held as signed numbers. The cast keeps the
// bits, so 0x80004005 becomes -2147467259, and the top bit turns into the sign that failed()
// tests.
constexpr HRESULT makeResult(uint32_t bits) { return static_cast<HRESULT>(bits); }
// The sign alone decides, so codes without a name here are classified too.
constexpr bool failed(HRESULT hr) { return hr < 0; }
constexpr bool succeeded(HRESULT hr) { return hr >= 0; }

// Result codes.
inline constexpr HRESULT S_OK = 0;
// Positive, so succeeded() accepts it. A caller that must tell it from S_OK has to compare the
// value itself.
inline constexpr HRESULT S_FALSE = 1;
// The failure codes go through makeResult because their literals exceed the int32_t range.
inline constexpr HRESULT E_NOTIMPL = makeResult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = makeResult(0x80004002);
inline constexpr HRESULT E_POINTER = makeResult(0x80004003);
inline constexpr HRESULT E_FAIL = makeResult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = makeResult(0x8000FFFF);
inline constexpr HRESULT E_OUTOFMEMORY = makeResult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = makeResult(0x80070057);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = makeResult(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = makeResult(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = makeResult(0x80020004);
// changeType returns this when the source value cannot become the requested type, for example the
// text "abc" as a number.
inline constexpr HRESULT DISP_E_TYPEMISMATCH = makeResult(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = makeResult(0x80020006);
inline constexpr HRESULT DISP_E_NONAMEDARGS = makeResult(0x80020007);
// changeType returns this when the requested target type itself is not one it handles, in contrast
// to DISP_E_TYPEMISMATCH.
inline constexpr HRESULT DISP_E_BADVARTYPE = makeResult(0x80020008);
inline constexpr HRESULT DISP_E_EXCEPTION = makeResult(0x80020009);
// Also the answer of changeType for NaN as an integer and for a number that dateToParts rejects as
// a date.
inline constexpr HRESULT DISP_E_OVERFLOW = makeResult(0x8002000A);
inline constexpr HRESULT DISP_E_BADINDEX = makeResult(0x8002000B);
inline constexpr HRESULT DISP_E_UNKNOWNLCID = makeResult(0x8002000C);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = makeResult(0x8002000E);
inline constexpr HRESULT DISP_E_PARAMNOTOPTIONAL = makeResult(0x8002000F);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = makeResult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = makeResult(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = makeResult(0x80040154);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = makeResult(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = makeResult(0x80040201);
inline constexpr HRESULT CONNECT_E_CANNOTCONNECT = makeResult(0x80040202);
inline constexpr HRESULT CO_E_CLASSSTRING = makeResult(0x800401F3);
inline constexpr HRESULT CO_E_DLLNOTFOUND = makeResult(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = makeResult(0x800401F9);

// Invoke flags.
inline constexpr uint16_t DISPATCH_METHOD = 1;
// Each flag is a separate bit, so a caller can combine them, as in DISPATCH_METHOD |
// DISPATCH_PROPERTYGET, which is 3. Test them with a mask, not with equality.
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;

// Special member identifiers.
inline constexpr DispId DISPID_UNKNOWN = -1;
inline constexpr DispId DISPID_VALUE = 0;
// In Automation property puts, this identifies the named argument that carries the new value.
inline constexpr DispId DISPID_PROPERTYPUT = -3;

// Locales.
inline constexpr Lcid LOCALE_NEUTRAL = 0;
inline constexpr Lcid LOCALE_USER_DEFAULT = 1024;
inline constexpr Lcid LOCALE_SYSTEM_DEFAULT = 2048;

// A class or interface identifier, laid out as the Windows GUID.
struct Guid {
  // The first three fields are numbers, so their byte order in memory is that of the machine,
  // while data4 holds its bytes in the order they appear in the text. Compare or print by field
  // rather than by raw bytes.
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};

  // Being constexpr, this also works in compile-time checks, and C++20 derives != from it.
  friend constexpr bool operator==(const Guid& a, const Guid& b) {
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.data4[i] != b.data4[i]) return false;
    return true;
  }
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional, hex digits of either case).
std::optional<Guid> parseGuid(std::string_view text);
// The braced upper-case form.
std::string guidText(const Guid& g);

// Parses a literal at compile time; a malformed literal does not compile.
consteval Guid guidLiteral(std::string_view s) {
  // Reaching a throw during constant evaluation is an error, which is how a bad digit stops the
  // build instead of raising an exception at run time.
  auto hex = [](char c) -> uint32_t {
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
    throw "not a hex digit";
  };
  // The same shape rules as parseGuid, so both accept the same texts; change them together.
  if (s.size() == 38 && s.front() == '{' && s.back() == '}') s = s.substr(1, 36);
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-')
    throw "malformed GUID literal";
  // Captures s by reference after the braces are gone, so positions count from the first hex
  // digit. For "C000" at offset 19, field(19, 2) gives 0xC0 and field(21, 2) gives 0.
  auto field = [&](size_t pos, size_t len) {
    uint32_t v = 0;
    for (size_t i = 0; i < len; ++i) v = v * 16 + hex(s[pos + i]);
    return v;
  };
  Guid g;
  g.data1 = field(0, 8);
  g.data2 = static_cast<uint16_t>(field(9, 4));
  g.data3 = static_cast<uint16_t>(field(14, 4));
  g.data4[0] = static_cast<uint8_t>(field(19, 2));
  g.data4[1] = static_cast<uint8_t>(field(21, 2));
  // Reads the last group from offset 24 (i = 0) to 34 (i = 5), filling data4[2] to data4[7].
  for (size_t i = 0; i < 6; ++i) g.data4[2 + i] = static_cast<uint8_t>(field(24 + 2 * i, 2));
  return g;
}

inline constexpr Guid IID_NULL{};
// For this literal data4[0] is 0xC0, data4[7] is 0x46 and the other bytes and fields are zero.
inline constexpr Guid IID_IUnknown = guidLiteral("{00000000-0000-0000-C000-000000000046}");
inline constexpr Guid IID_IClassFactory = guidLiteral("{00000001-0000-0000-C000-000000000046}");
inline constexpr Guid IID_IDispatch = guidLiteral("{00020400-0000-0000-C000-000000000046}");
inline constexpr Guid IID_IConnectionPointContainer =
    guidLiteral("{B196B284-BAB4-101A-B69C-00AA00341D07}");
inline constexpr Guid IID_IConnectionPoint = guidLiteral("{B196B286-BAB4-101A-B69C-00AA00341D07}");

// The text of a result code's Windows name ("DISP_E_TYPEMISMATCH"), or "0x%08X".
std::string resultName(HRESULT hr);

}  // namespace vok::com
