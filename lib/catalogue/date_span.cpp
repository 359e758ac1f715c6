#include "lib/catalogue/date_span.h"

#include "platform/text.h"

namespace vok::catalogue {

namespace {

// The part of the field at [offset, offset + count), shorter or empty when the field ends first.
std::string_view partOf(std::string_view field, size_t offset, size_t count) {
  if (offset >= field.size()) return {};
  return field.substr(offset, count);
}

constexpr bool isLeapYear(int32_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int32_t daysInMonth(int32_t month, int32_t year) {
  constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1 January 1970 of a valid Gregorian date (the civil-from-days inverse, counting
// eras of 400 years so every step is exact integer arithmetic).
constexpr int64_t daysSinceEpoch(const CivilDate& date) {
  const int64_t year = date.month <= 2 ? date.year - 1 : date.year;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t monthFromMarch = date.month > 2 ? date.month - 3 : date.month + 9;
  const int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

static_assert(daysSinceEpoch({1, 1, 1970}) == 0);
static_assert(daysSinceEpoch({1, 3, 2000}) - daysSinceEpoch({28, 2, 2000}) == 2);

}  // namespace

std::optional<CivilDate> parseDdMmYyyy(std::string_view field) {
  const CivilDate date{vok::text::atoi32(partOf(field, 0, 2)),
                       vok::text::atoi32(partOf(field, 2, 2)),
                       vok::text::atoi32(partOf(field, 4, 4))};
  if (date.year < 1 || date.month < 1 || date.month > 12) return std::nullopt;
  if (date.day < 1 || date.day > daysInMonth(date.month, date.year)) return std::nullopt;
  return date;
}

uint32_t daySpan(const CivilDate& first, const CivilDate& second) {
  const int64_t days = daysSinceEpoch(second) - daysSinceEpoch(first);
  return days < 1 ? 1u : static_cast<uint32_t>(days);
}

}  // namespace vok::catalogue
