/*
 * Converts registry value data between the store's CP1252 bytes, the UTF-8 seen by users, and the
 * UTF-16LE and hexadecimal forms used by .reg text. The converters and number parsers report
 * malformed input through their result instead of repairing it, so a caller must look at that
 * result before using the output. The two display functions at the end choose a form by the
 * value's kind and fall back to hex bytes. Nothing here keeps state or touches the registry.
 */
#include "tools/vokreg/regdata.h"

#include <cstdio>

#include "platform/text.h"

namespace vok::regtool {
namespace {

// Low byte first; unit must fit in 16 bits, so larger code points are split before the call.
void appendUnit(std::string& out, uint32_t unit) {
  out.push_back(static_cast<char>(unit & 0xFF));
  out.push_back(static_cast<char>(unit >> 8));
}

}  // namespace

std::optional<std::string> storeText(std::string_view utf8) {
  std::string cp = text::utf8ToCp1252(utf8);
  // Converting back exposes any substitution: a character CP1252 lacks does not return as itself,
  // so the texts differ.
  if (text::cp1252ToUtf8(cp) != utf8) return std::nullopt;
  return cp;
}

bool utf8ToUtf16le(std::string_view utf8, std::string& out) {
  out.clear();
  size_t i = 0;
  while (i < utf8.size()) {
    const int32_t decoded = text::decodeUtf8(utf8, i);
    if (decoded < 0) return false;
    uint32_t cp = static_cast<uint32_t>(decoded);
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // A surrogate pair carries 20 bits: U+1F600 less 0x10000 is 0xF600, which gives D83D and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      appendUnit(out, 0xD800 | (cp >> 10));
      appendUnit(out, 0xDC00 | (cp & 0x3FF));
    } else {
      appendUnit(out, cp);
    }
  }
  return true;
}

bool utf16leToUtf8(std::string_view bytes, std::string& out) {
  out.clear();
  if (bytes.size() % 2 != 0) return false;
  const auto unitAt = [&](size_t i) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
  };
  for (size_t i = 0; i < bytes.size(); i += 2) {
    uint32_t cp = unitAt(i);
    // A low surrogate is legal only behind a high one, and the pair branch below consumes those.
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // The second unit takes bytes i + 2 and i + 3, so a high surrogate at the end is refused
      // before unitAt reads past it.
      if (i + 3 >= bytes.size()) return false;
      const uint32_t low = unitAt(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    }
    text::appendUtf8(out, cp);
  }
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool parseHexNumber(std::string_view digits, uint32_t& n) {
  // Eight digits fill 32 bits exactly, so the loop cannot overflow.
  if (digits.empty() || digits.size() > 8) return false;
  uint32_t value = 0;
  for (char c : digits) {
    const int d = hexDigit(c);
    if (d < 0) return false;
    value = value * 16 + static_cast<uint32_t>(d);
  }
  n = value;
  return true;
}

bool parseNumber(std::string_view s, uint32_t& n) {
  int base = 10;
  // A bare "0x" is not taken as a prefix; it goes on as decimal and fails at the 'x'.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  uint64_t value = 0;
  for (char c : s) {
    const int d = hexDigit(c);
    if (d < 0 || d >= base) return false;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    // Checking after each digit keeps the 64-bit product from ever wrapping, however long the
    // input.
    if (value > 0xFFFFFFFFull) return false;
  }
  n = static_cast<uint32_t>(value);
  return true;
}

bool parseHexBytes(std::string_view s, std::string& bytes) {
  bytes.clear();
  // The first digit of an unfinished pair, or -1 between pairs. "0102" and "01:02" both give two
  // bytes, "1,2" fails, and empty input gives no bytes.
  int high = -1;
  for (char c : s) {
    if (c == ',' || c == ':' || c == ' ') {
      if (high >= 0) return false;  // a separator inside a pair
      continue;
    }
    const int d = hexDigit(c);
    if (d < 0) return false;
    if (high < 0) {
      high = d;
    } else {
      bytes.push_back(static_cast<char>(high * 16 + d));
      high = -1;
    }
  }
  return high < 0;
}

std::string hexString(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // Without the unsigned cast a byte such as 0xFF could be negative and index outside kDigits.
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

std::string kindName(uint32_t kind) {
  switch (kind) {
    case reg::kSz:
      return "REG_SZ";
    case reg::kBinary:
      return "REG_BINARY";
    case reg::kDword:
      return "REG_DWORD";
    case reg::kMultiSz:
      return "REG_MULTI_SZ";
    default:
      break;
  }
  char name[24];
  std::snprintf(name, sizeof name, "REG_0x%X", kind);
  return name;
}

std::string plainData(const reg::Value& v) {
  if (v.kind == reg::kSz) return text::cp1252ToUtf8(v.data) + "\n";
  if (const std::optional<uint32_t> n = reg::dwordOf(v)) return std::to_string(*n) + "\n";
  if (v.kind == reg::kMultiSz) {
    std::string out;
    // A list without texts prints nothing at all, while an empty text still prints its newline.
    for (const std::string& t : multiTexts(v.data)) out += text::cp1252ToUtf8(t) + "\n";
    return out;
  }
  return hexString(v.data) + "\n";
}

std::string lineData(const reg::Value& v) {
  if (v.kind == reg::kSz) return text::cp1252ToUtf8(v.data);
  if (const std::optional<uint32_t> n = reg::dwordOf(v)) return std::to_string(*n);
  if (v.kind == reg::kMultiSz) {
    std::string out;
    for (const std::string& t : multiTexts(v.data)) {
      if (!out.empty()) out += "\\0";
      out += text::cp1252ToUtf8(t);
    }
    return out;
  }
  return hexString(v.data);
}

}  // namespace vok::regtool
