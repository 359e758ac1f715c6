/*
 * Converts amounts and percentages between text and scaled integers, so that no fraction is ever
 * rounded. Both parsers trim blanks first and answer nullopt for malformed text.
 */
#include "devices/sim/model/money.h"

#include <cstdio>

namespace vok::sim {

namespace {
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}
}  // namespace

std::optional<int64_t> parseAmount(std::string_view text) {
  std::string_view s = trim(text);
  // Twelve digits cannot overflow the 64-bit sum. The register's own limit, kMaxAmount, is not
  // applied here.
  if (s.empty() || s.size() > 12) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

bool isBlank(std::string_view text) { return trim(text).empty(); }

std::string formatAmount(int64_t cents) {
  const bool negative = cents < 0;
  // The sign is printed apart because the whole part of -5 cents is 0 and would lose it: the
  // result is "-0,05".
  const uint64_t abs = negative ? static_cast<uint64_t>(-cents) : static_cast<uint64_t>(cents);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s%llu,%02llu", negative ? "-" : "",
                static_cast<unsigned long long>(abs / 100),
                static_cast<unsigned long long>(abs % 100));
  return buf;
}

std::optional<int64_t> parsePercent(std::string_view text) {
  std::string_view s = trim(text);
  if (s.size() < 2 || s.back() != '%') return std::nullopt;
  s.remove_suffix(1);
  int64_t whole = 0, tenths = 0;
  size_t i = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) whole = whole * 10 + (s[i] - '0');
  if (i == 0 || whole > 100) return std::nullopt;
  if (i < s.size()) {
    // Exactly one digit must follow the separator.
    if ((s[i] != ',' && s[i] != '.') || i + 2 != s.size() || s[i + 1] < '0' || s[i + 1] > '9')
      return std::nullopt;
    tenths = s[i + 1] - '0';
  }
  const int64_t v = whole * 10 + tenths;
  // Catches what the whole part alone lets through: "100,5%" has whole 100 but comes to 1005.
  if (v == 0 || v > 1000) return std::nullopt;
  return v;
}

}  // namespace vok::sim
