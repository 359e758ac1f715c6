/*
 * Converts between the automation date, a double counting days from 30 December 1899, and calendar
 * parts or day-first text. dateFromText scans the text into DateParts and leaves the range checks
 * to dateFromParts; dateToText formats what dateToParts returns. Before day 0 the time fraction
 * still counts forward within its day, so the whole day is found by cutting toward zero, not by
 * rounding down. Input that cannot be converted gives an empty optional or an empty string.
 */
#include "platform/automation_date.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace vok::com {

namespace {

// Day 0 of the automation date (30 December 1899) counted from 1 January 1970.
constexpr int64_t kEpochOffset = -25569;
constexpr double kMinDate = -657434.0;       // 1 January 100
constexpr double kMaxDate = 2958465.999995;  // 31 December 9999, 23:59:59

// Days from 1 January 1970 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months of the year before, which puts the leap day last. 1
  // January 1970 becomes year 1969 with doy 306, doe 135080 and era 4: 584388 + 135080 - 719468 =
  // 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil, through the same March-based year. Day 0 gives doe 135080, yoe
// 369, doy 306 and mp 10, hence 1 January, and the last line moves the year on from 1969 to 1970.
void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// The month must be 1 to 12, as it indexes the table. 2000 is a leap year, 1900 is not.
int daysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return kDays[m - 1];
}

// A small scanner over the text being converted.
struct Scanner {
  std::string_view s;
  size_t pos = 0;

  void skipBlanks() {
    while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
  }
  bool atEnd() const { return pos >= s.size(); }
  // Up to maxDigits decimal digits; false when there is none.
  bool number(int& out, int& digits, int maxDigits = 4) {
    out = 0;
    digits = 0;
    // Further digits stay unread for the next step to trip on: a year of "12345" leaves the 5
    // behind, and dateFromText then refuses the text.
    while (pos < s.size() && digits < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
      out = out * 10 + (s[pos] - '0');
      ++pos;
      ++digits;
    }
    return digits > 0;
  }
  bool take(char c) {
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  // Each separator is matched on its own, so "24-12.2023" is read too.
  bool takeDateSeparator() { return take('/') || take('-') || take('.'); }
};

// "h:mm[:ss]"; the outputs are written only when the whole time was read.
bool scanTime(Scanner& sc, int& hOut, int& miOut, int& seOut) {
  int h = 0, mi = 0, se = 0, digits = 0;
  if (!sc.number(h, digits, 2)) return false;
  if (!sc.take(':')) return false;
  if (!sc.number(mi, digits, 2)) return false;
  if (sc.take(':') && !sc.number(se, digits, 2)) return false;
  hOut = h;
  miOut = mi;
  seOut = se;
  return true;
}

}  // namespace

std::optional<Date> dateFromParts(const DateParts& p) {
  // The month is checked before the day because daysInMonth relies on it.
  if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12) return std::nullopt;
  if (p.day < 1 || p.day > daysInMonth(p.year, p.month)) return std::nullopt;
  if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59)
    return std::nullopt;
  const int64_t days =
      daysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) -
      kEpochOffset;
  const double time = (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
  // 29 December 1899 at 06:00 is day -1 and time 0.25, stored as -1.25. Adding the time would give
  // -0.75, which reads back as 18:00 on day 0.
  return days >= 0 ? static_cast<double>(days) + time : static_cast<double>(days) - time;
}

std::optional<DateParts> dateToParts(Date date) {
  if (!(date >= kMinDate && date <= kMaxDate)) return std::nullopt;  // also rejects NaN
  int64_t days = static_cast<int64_t>(std::trunc(date));
  const double fraction = std::fabs(date - static_cast<double>(days));
  // Rounding to the nearest second absorbs the binary error of the fraction; cutting could show a
  // time one second early.
  int64_t seconds = std::llround(fraction * 86400.0);
  // A fraction just under a full day can round up to 24:00:00: 1.999999 gives 86400 seconds and
  // becomes midnight of day 2. The carry is +1 for negative dates too, as -1.999999 is the end of
  // day -1 and day 0 follows.
  if (seconds >= 86400) {
    seconds -= 86400;
    days += 1;
  }
  DateParts p;
  civilFromDays(days + kEpochOffset, p.year, p.month, p.day);
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds / 60 % 60);
  p.second = static_cast<int>(seconds % 60);
  return p;
}

std::string dateToText(Date date) {
  const std::optional<DateParts> p = dateToParts(date);
  if (!p) return {};
  const bool noTime = p->hour == 0 && p->minute == 0 && p->second == 0;
  const bool noDate = p->year == 1899 && p->month == 12 && p->day == 30;
  char buf[48];
  // Day 0 stands for "no date", so 0.25 prints as "06:00:00"; 0 itself has neither part and falls
  // through to "30/12/1899".
  if (noDate && !noTime) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p->hour, p->minute, p->second);
  } else if (noTime) {
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", p->day, p->month, p->year);
  } else {
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", p->day, p->month, p->year,
                  p->hour, p->minute, p->second);
  }
  return buf;
}

std::optional<Date> dateFromText(std::string_view text, DateKeep keep) {
  Scanner sc{text};
  sc.skipBlanks();
  DateParts p;
  const size_t start = sc.pos;
  int h = 0, mi = 0, se = 0;
  // A time is tried first, since both forms open with a number. The failed try has already moved
  // the scanner, hence the reset to start.
  if (scanTime(sc, h, mi, se)) {
    sc.skipBlanks();
    if (!sc.atEnd()) return std::nullopt;
  } else {
    sc.pos = start;
    int day = 0, month = 0, year = 0, digits = 0;
    if (!sc.number(day, digits, 2) || !sc.takeDateSeparator()) return std::nullopt;
    if (!sc.number(month, digits, 2) || !sc.takeDateSeparator()) return std::nullopt;
    if (!sc.number(year, digits, 4)) return std::nullopt;
    // digits still holds the length of the year as typed: "29" becomes 2029 and "30" becomes 1930,
    // while "0029" stays 29 and is refused by dateFromParts.
    if (digits <= 2) year += year < 30 ? 2000 : 1900;
    p.day = day;
    p.month = month;
    p.year = year;
    const size_t beforeBlanks = sc.pos;
    sc.skipBlanks();
    if (!sc.atEnd()) {
      // At least one blank must part the date from the time.
      if (sc.pos == beforeBlanks || !scanTime(sc, h, mi, se)) return std::nullopt;
      sc.skipBlanks();
      if (!sc.atEnd()) return std::nullopt;
    }
  }
  p.hour = h;
  p.minute = mi;
  p.second = se;
  std::optional<Date> d = dateFromParts(p);
  if (!d) return std::nullopt;
  if (keep == DateKeep::DateOnly) return dateOnly(*d);
  // The difference is negative before day 0: -1.25 less -1 is -0.25, and the time is 0.25.
  if (keep == DateKeep::TimeOnly) return std::fabs(*d - dateOnly(*d));
  return d;
}

// Cuts toward zero, so -1.25 stays on day -1; floor would give -2.
Date dateOnly(Date date) { return std::trunc(date); }

}  // namespace vok::com
