// Text helpers shared by every module: the system stores and sends single-byte Windows-1252
// ("ANSI") text; sources and terminals are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vok::text {

// CP1252 bytes -> UTF-8. Bytes that CP1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the C1 control of the same number, so no byte is lost.
std::string cp1252ToUtf8(std::string_view cp1252);

// UTF-8 -> CP1252. A character CP1252 cannot hold, or a malformed sequence, becomes '?'.
std::string utf8ToCp1252(std::string_view utf8);

// UTF-8 primitives: appends one code point (up to U+10FFFF); decodes the sequence at s[i] and
// advances i past it, returning -1 for a malformed or truncated sequence.
void appendUtf8(std::string& out, uint32_t codePoint);
int32_t decodeUtf8(std::string_view s, size_t& i);

// Shorthand for Italian literals in UTF-8 sources: the CP1252 bytes of the text.
inline std::string ansi(std::string_view utf8) { return utf8ToCp1252(utf8); }

// Inline: name hashing and line making call them once per byte.
constexpr char toUpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char toLowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
// An ASCII control character: the bytes below 0x20 (NUL, tab, CR, LF included) and DEL. The
// bytes from 0x80 are CP1252 letters and signs, never control characters here.
constexpr bool isControlChar(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}
std::string upperAscii(std::string_view s);
std::string lowerAscii(std::string_view s);

// lstrcmpi-like: compares with ASCII letters folded; <0, 0, >0.
int compareNoCase(std::string_view a, std::string_view b);
bool equalsNoCase(std::string_view a, std::string_view b);
bool startsWithNoCase(std::string_view s, std::string_view prefix);

// C library number readings: leading white space, optional sign, digits up to the first
// non-digit; no digits gives 0. Overflow wraps as 32-bit arithmetic does (never undefined).
int32_t atoi32(std::string_view s);
int32_t atol32(std::string_view s);

// Copies at most capacity-1 bytes and a NUL into dst (capacity > 0); returns the bytes copied.
size_t copyCString(char* dst, size_t capacity, std::string_view src);

}  // namespace vok::text
