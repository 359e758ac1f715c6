// The automation date: days since 30 December 1899 as a double, the fraction being the time of
// day. Before that day the integer part counts backwards while the fraction still counts
// forwards (-1.25 is 29 December 1899, 06:00).
//
// Text forms follow the Italian regional settings of the register's PC: day first,
// "dd/mm/yyyy" and "hh:mm:ss".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vok::com {

using Date = double;

struct DateParts {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Years 100 to 9999; nullopt for parts out of range (30 February, 25:00, ...).
std::optional<Date> dateFromParts(const DateParts& parts);
// Rounded to the nearest second; nullopt outside years 100 to 9999.
std::optional<DateParts> dateToParts(Date date);

// The default conversion of a date to text: "dd/mm/yyyy" when the time is midnight,
// "hh:mm:ss" when the date is 30/12/1899, both separated by a blank otherwise.
std::string dateToText(Date date);

// What a text-to-date conversion keeps.
enum class DateKeep { DateAndTime, DateOnly, TimeOnly };

// The default conversion of text to a date: "d/m/yyyy" (also with '-' or '.'; a two-digit year
// is 2000-2029 below 30, else 19xx), optionally followed by blanks and "h:mm[:ss]"; or a time
// alone. Surrounding blanks are ignored. nullopt when the text is not a date.
std::optional<Date> dateFromText(std::string_view text, DateKeep keep = DateKeep::DateAndTime);

// The date part (midnight) of a date.
Date dateOnly(Date date);

}  // namespace vok::com
