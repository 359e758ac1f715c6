/*
 * Puts together the protocol's short texts by concatenation, without escaping or checking the
 * arguments. The number forms turn their values into decimal and go through tokenText, so the
 * bracket layout is made in one place.
 */
#include "lib/wire/tokens.h"

namespace vok::protocol {

std::string tokenText(std::string_view keyword, std::string_view text) {
  std::string out;
  // The 2 is for the angle brackets.
  out.reserve(keyword.size() + text.size() + 2);
  out += '<';
  out += keyword;
  out += '>';
  out += text;
  return out;
}

std::string tokenNumber(std::string_view keyword, int32_t n) {
  return tokenText(keyword, std::to_string(n));
}

// A negative second number keeps its sign: 5 and -3 give "<KEYWORD>5--3".
std::string tokenPair(std::string_view keyword, int32_t a, int32_t b) {
  return tokenText(keyword, std::to_string(a) + "-" + std::to_string(b));
}

std::string commandArgument(bool wait, std::string_view line) {
  std::string out(wait ? kWaitPrefix : kNoWaitPrefix);
  out += kPrefixSeparator;
  out += line;
  return out;
}

std::string uncPath(std::string_view server, std::string_view share) {
  std::string out = "\\\\";
  out += server;
  out += '\\';
  out += share;
  return out;
}

}  // namespace vok::protocol
