/*
 * Wraps the POSIX clocks: a monotonic one for measuring intervals, the real-time one for calendar
 * fields, and a sleep that signals do not cut short.
 */
#include "platform/clock.h"

#include <ctime>

namespace vok::clock {

uint32_t tickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms =
      static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<uint32_t>(ms);
}

LocalTime localNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm parts{};
  localtime_r(&ts.tv_sec, &parts);
  LocalTime t;
  t.year = parts.tm_year + 1900;
  t.month = parts.tm_mon + 1;
  t.day = parts.tm_mday;
  t.hour = parts.tm_hour;
  t.minute = parts.tm_min;
  t.second = parts.tm_sec;
  t.millisecond = static_cast<int>(ts.tv_nsec / 1000000);
  t.dayOfWeek = parts.tm_wday;
  return t;
}

void sleepMs(uint32_t ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // When a signal interrupts nanosleep, it writes the unslept time back into ts, so the next round
  // sleeps only the remainder.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace vok::clock
