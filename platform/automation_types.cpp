/*
 * Turns GUIDs and result codes into text and reads GUIDs back from text at run time. The parser
 * fixes the shape of the input first, then hands fixed offsets to a hex reader that does no bounds
 * checking of its own, so that order matters. Result names come from a constant table searched
 * from the top, with a hex fallback. There is no shared mutable state.
 */
#include "platform/automation_types.h"

#include <array>
#include <cstdio>

namespace vok::com {

namespace {

// Yields 0 to 15, or -1 as the marker that makes readHex stop.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The caller must ensure that pos + len lies within s and that len is at most 8, the digits a
// uint32_t can hold. After a failure, out holds the digits read so far and must not be used.
bool readHex(std::string_view s, size_t pos, size_t len, uint32_t& out) {
  out = 0;
  for (size_t i = 0; i < len; ++i) {
    int v = hexValue(s[pos + i]);
    if (v < 0) return false;
    out = out * 16 + static_cast<uint32_t>(v);
  }
  return true;
}

struct NamedResult {
  HRESULT hr;
  const char* name;
};

// A code missing from this table is still reported, but as hex digits, so a new constant in the
// header needs an entry here to be shown by name.
constexpr std::array kResultNames{
    NamedResult{S_OK, "S_OK"},
    NamedResult{S_FALSE, "S_FALSE"},
    NamedResult{E_NOTIMPL, "E_NOTIMPL"},
    NamedResult{E_NOINTERFACE, "E_NOINTERFACE"},
    NamedResult{E_POINTER, "E_POINTER"},
    NamedResult{E_FAIL, "E_FAIL"},
    NamedResult{E_UNEXPECTED, "E_UNEXPECTED"},
    NamedResult{E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    NamedResult{E_INVALIDARG, "E_INVALIDARG"},
    NamedResult{DISP_E_UNKNOWNINTERFACE, "DISP_E_UNKNOWNINTERFACE"},
    NamedResult{DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND"},
    NamedResult{DISP_E_PARAMNOTFOUND, "DISP_E_PARAMNOTFOUND"},
    NamedResult{DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH"},
    NamedResult{DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME"},
    NamedResult{DISP_E_NONAMEDARGS, "DISP_E_NONAMEDARGS"},
    NamedResult{DISP_E_BADVARTYPE, "DISP_E_BADVARTYPE"},
    NamedResult{DISP_E_EXCEPTION, "DISP_E_EXCEPTION"},
    NamedResult{DISP_E_OVERFLOW, "DISP_E_OVERFLOW"},
    NamedResult{DISP_E_BADINDEX, "DISP_E_BADINDEX"},
    NamedResult{DISP_E_UNKNOWNLCID, "DISP_E_UNKNOWNLCID"},
    NamedResult{DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT"},
    NamedResult{DISP_E_PARAMNOTOPTIONAL, "DISP_E_PARAMNOTOPTIONAL"},
    NamedResult{CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
    NamedResult{CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
    NamedResult{REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
    NamedResult{CONNECT_E_NOCONNECTION, "CONNECT_E_NOCONNECTION"},
    NamedResult{CONNECT_E_ADVISELIMIT, "CONNECT_E_ADVISELIMIT"},
    NamedResult{CONNECT_E_CANNOTCONNECT, "CONNECT_E_CANNOTCONNECT"},
    NamedResult{CO_E_CLASSSTRING, "CO_E_CLASSSTRING"},
    NamedResult{CO_E_DLLNOTFOUND, "CO_E_DLLNOTFOUND"},
    NamedResult{CO_E_ERRORINDLL, "CO_E_ERRORINDLL"},
};

}  // namespace

std::optional<Guid> parseGuid(std::string_view s) {
  if (s.size() == 38 && s.front() == '{' && s.back() == '}') s = s.substr(1, 36);
  // The size test comes first and short-circuits, so the dash lookups and the readHex calls below
  // stay inside the text.
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-')
    return std::nullopt;
  Guid g;
  uint32_t v = 0;
  if (!readHex(s, 0, 8, g.data1)) return std::nullopt;
  if (!readHex(s, 9, 4, v)) return std::nullopt;
  g.data2 = static_cast<uint16_t>(v);
  if (!readHex(s, 14, 4, v)) return std::nullopt;
  g.data3 = static_cast<uint16_t>(v);
  // Offsets of the last eight bytes; the step from 21 to 24 skips the dash at 23.
  const size_t bytePos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!readHex(s, bytePos[i], 2, v)) return std::nullopt;
    g.data4[i] = static_cast<uint8_t>(v);
  }
  return g;
}

std::string guidText(const Guid& g) {
  // The text takes 38 characters and its terminator one more, so 40 bytes are enough.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1],
                g.data4[2], g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
  return buf;
}

std::string resultName(HRESULT hr) {
  for (const NamedResult& r : kResultNames)
    if (r.hr == hr) return r.name;
  char buf[16];
  // The cast keeps the bit pattern, so a negative code prints as eight digits, such as 0x80020010.
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(hr));
  return buf;
}

}  // namespace vok::com
