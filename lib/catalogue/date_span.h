// Calendar dates of report commands, written DDMMYYYY, and the number of days between two.
// Days are counted on the calendar itself, so no time zone or daylight-saving change can make
// a span one day shorter or longer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vok::catalogue {

struct CivilDate {
  int32_t day = 0;
  int32_t month = 0;
  int32_t year = 0;
};

// Characters 1-2 the day, 3-4 the month, 5-8 the year, each read as the C library reads a
// decimal number. nullopt when the result is not a date of the Gregorian calendar (year 1..9999).
[[nodiscard]] std::optional<CivilDate> parseDdMmYyyy(std::string_view field);

// Whole days from first to second; a span of 0 days, or a second date before the first,
// counts as 1 day.
[[nodiscard]] uint32_t daySpan(const CivilDate& first, const CivilDate& second);

}  // namespace vok::catalogue
