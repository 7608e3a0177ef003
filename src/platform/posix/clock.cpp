/*
 * Reads the wall clock once and breaks that instant into local date and time, so that all fields
 * belong together.
 */
#include "platform/clock.h"

#include <ctime>

namespace gx {

ClockReading SystemClock::now() {
  struct timespec moment {};
  clock_gettime(CLOCK_REALTIME, &moment);
  struct tm local {};
  localtime_r(&moment.tv_sec, &local);
  ClockReading reading;
  reading.year = local.tm_year + 1900;
  reading.month = local.tm_mon + 1;
  reading.day = local.tm_mday;
  reading.hour = local.tm_hour;
  reading.minute = local.tm_min;
  reading.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second reads as :59
  // Cut, not rounded: 999,999,999 ns gives 99, never 100.
  reading.hundredths = static_cast<int>(moment.tv_nsec / 10'000'000);
  return reading;
}

}  // namespace gx
