/*
 * Builds the fixed-width creation stamp of a ship from a clock reading. The reading is rounded
 * first, and both the time and the date are taken from the result, so they agree across midnight.
 */
#include "text/stamp.h"

#include <algorithm>
#include <string>

#include "text/calendar.h"
#include "text/formatters.h"

namespace gx {

namespace {

// Half a second rounds up and carries field by field: 23:59:59.50 on December 31, 1999 becomes
// 00:00:00 on January 1, 2000.
ClockReading roundedToSecond(ClockReading r) {
  if (r.hundredths < 50) return r;
  r.hundredths = 0;
  if (++r.second < 60) return r;
  r.second = 0;
  if (++r.minute < 60) return r;
  r.minute = 0;
  if (++r.hour < 24) return r;
  r.hour = 0;
  if (++r.day <= daysInMonth(r.month, r.year)) return r;
  r.day = 1;
  if (++r.month <= 12) return r;
  r.month = 1;
  ++r.year;
  return r;
}

}  // namespace

Stamp timeDateStamp(const ClockReading& reading) {
  const ClockReading r = roundedToSecond(reading);
  const CalendarDate date = dateOf(r);

  int h = r.hour;
  const char* suffix = h <= 11 ? "AM" : "PM";
  // Hour 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 01 PM.
  if (h > 12) h -= 12;
  if (h == 0) h = 12;
  std::string hourText = numberText(h);
  if (h < 10) hourText = "0" + hourText;

  // Seven characters keep "Dec 31," or "Jan 5, " without the year, so either day width gives 28
  // characters.
  std::string text = hourText + ":" + zeroPadText(r.minute, 2) + ":" + zeroPadText(r.second, 2) + " " + suffix +
                     " " + weekdayText(date) + " " + shortDateText(date).substr(0, 7) + " " +
                     std::to_string(1912 + date.year2);

  Stamp stamp{};
  stamp[0] = static_cast<std::uint8_t>(text.size());
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), stamp.size() - 1), stamp.begin() + 1);
  return stamp;
}

}  // namespace gx
