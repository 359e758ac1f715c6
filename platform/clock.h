// Time as the system reads it.
#pragma once

#include <cstdint>

namespace vok::clock {

// GetTickCount: milliseconds of a monotonic clock truncated to 32 bits (it wraps).
uint32_t tickCount();
// Milliseconds elapsed from start to now, correct across one wrap of the tick count.
inline uint32_t ticksSince(uint32_t start) { return tickCount() - start; }

struct LocalTime {
  int year = 0;   // e.g. 2026
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int dayOfWeek = 0;  // 0 = Sunday
};
LocalTime localNow();

void sleepMs(uint32_t ms);

}  // namespace vok::clock
