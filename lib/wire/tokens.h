// The texts of the datagrams: a keyword (lib/wire/keywords.h) in angle brackets followed by its
// argument, numbers in signed decimal, two numbers joined by '-'.
//
// Thread: any.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lib/wire/keywords.h"

namespace vok::protocol {

// "<KEYWORD>text"
std::string tokenText(std::string_view keyword, std::string_view text);
// "<KEYWORD>n"
std::string tokenNumber(std::string_view keyword, int32_t n);
// "<KEYWORD>a-b"
std::string tokenPair(std::string_view keyword, int32_t a, int32_t b);
// "WAIT;line" or "NOWAIT;line": the argument of a SENDCOMMAND request.
std::string commandArgument(bool wait, std::string_view line);
// "\\server\share": a share of the server as a client on another PC names it.
std::string uncPath(std::string_view server, std::string_view share);

}  // namespace vok::protocol
