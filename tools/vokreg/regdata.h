// Value data as vokreg shows and takes it: UTF-8 on the terminal and in .reg files, CP1252 in
// the store; hexadecimal bytes; REG_MULTI_SZ lists; UTF-16LE as .reg files carry hex(1)/hex(7).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace vok::regtool {

// UTF-8 -> the store's CP1252; nullopt when the text is malformed or holds a character that
// CP1252 cannot hold (nothing is silently replaced).
std::optional<std::string> storeText(std::string_view utf8);

// UTF-8 <-> UTF-16LE bytes; false for malformed input.
[[nodiscard]] bool utf8ToUtf16le(std::string_view utf8, std::string& out);
[[nodiscard]] bool utf16leToUtf8(std::string_view bytes, std::string& out);

// The value of a hexadecimal digit, or -1.
int hexDigit(char c);
// 1 to 8 hexadecimal digits, as dword: and hex(N) write them.
[[nodiscard]] bool parseHexNumber(std::string_view digits, uint32_t& n);

// A number as typed: decimal, or hexadecimal after "0x"; 0..4294967295.
[[nodiscard]] bool parseNumber(std::string_view s, uint32_t& n);
// Hexadecimal bytes as typed: pairs of digits, optionally separated by ',', ':' or spaces.
[[nodiscard]] bool parseHexBytes(std::string_view s, std::string& bytes);

// "0102ff".
std::string hexString(std::string_view bytes);

// REG_MULTI_SZ data from its texts (each followed by NUL, then the final NUL) and back.
using reg::multiData;
using reg::multiTexts;

// "REG_SZ", "REG_DWORD", ...; "REG_0x%X" for a kind this store does not use.
std::string kindName(uint32_t kind);

// The plain data of a value in UTF-8: the text, the decimal number, hex bytes, or the
// multi-string's texts one per line. Ends with a newline unless empty.
std::string plainData(const reg::Value& v);
// The data on one line, for listings (a multi-string's texts joined by "\0", as reg does).
std::string lineData(const reg::Value& v);

}  // namespace vok::regtool
