/*
 * Takes the local time in one call, so the fields belong to one instant; milliseconds are cut, not
 * rounded: 987 gives 98.
 */
#include "platform/clock.h"

#include <windows.h>

namespace gx {

ClockReading SystemClock::now() {
  SYSTEMTIME local{};
  ::GetLocalTime(&local);
  ClockReading reading;
  reading.year = local.wYear;
  reading.month = local.wMonth;
  reading.day = local.wDay;
  reading.hour = local.wHour;
  reading.minute = local.wMinute;
  reading.second = local.wSecond > 59 ? 59 : local.wSecond;
  reading.hundredths = local.wMilliseconds / 10;
  return reading;
}

}  // namespace gx
