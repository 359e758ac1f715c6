// Amounts of the simulated register: integers in euro cents, printed as "12,50".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vok::sim {

// The largest amount the register takes on one line or one payment (99.999,99 euro).
inline constexpr int64_t kMaxAmount = 9999999;

// A field's amount: blanks around decimal digits only; nullopt for anything else (an empty
// field included).
std::optional<int64_t> parseAmount(std::string_view text);
// True when the field is empty or only blanks.
bool isBlank(std::string_view text);
// "12,50", "-1,00", "0,05".
std::string formatAmount(int64_t cents);
// A percentage field "10%" or "12,5%": tenths of a percent; nullopt when it is not one.
std::optional<int64_t> parsePercent(std::string_view text);

}  // namespace vok::sim
