/*
 * Turns clock readings into two-digit-year dates, and those into day counts, weekdays and short
 * text. The weekday comes from the day count, which builds on the day of the year. Months must be
 * 1 to 12, since they index the tables.
 */
#include "text/calendar.h"

namespace gx {

namespace {
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr const char kMonthNames[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr const char kWeekdayNames[] = "MonTueWedThuFriSatSun";

bool isGregorianLeap(int fullYear) {
  return fullYear % 4 == 0 && (fullYear % 100 != 0 || fullYear % 400 == 0);
}
}  // namespace

CalendarDate dateOf(const ClockReading& reading) {
  // Adding 100 keeps a negative year's remainder within 0..99.
  return {reading.month, reading.day, ((reading.year % 100) + 100) % 100};
}

bool isLeapYear(int y) { return isGregorianLeap(y < 80 ? 2000 + y : 1900 + y); }

int daysInMonth(int month, int fullYear) {
  if (month == 2 && isGregorianLeap(fullYear)) return 29;
  return kMonthDays[month - 1];
}

int dayOfYear(const CalendarDate& date) {
  int n = date.day;
  for (int m = 1; m < date.month; ++m) n += kMonthDays[m - 1];
  // The table gives February 28 days, so 1 March 1980 is 1 + 31 + 28 + 1 = 61.
  if (isLeapYear(date.year2) && date.month > 2) n += 1;
  return n;
}

int dayNumber(const CalendarDate& date) {
  int n = dayOfYear(date);
  // 2000..2079 become 100..179 to follow 99: 1 January 2000 is 1 + 7305.
  const int lastYear = date.year2 < 80 ? date.year2 + 100 : date.year2;
  for (int y = 80; y < lastYear; ++y) n += isLeapYear(y) ? 366 : 365;
  return n;
}

std::string weekdayText(const CalendarDate& date) {
  // Day 1 was a Tuesday, so remainder 0 is Monday.
  return std::string(kWeekdayNames + 3 * (dayNumber(date) % 7), 3);
}

std::string shortDateText(const CalendarDate& date) {
  return std::string(kMonthNames + 3 * (date.month - 1), 3) + " " + std::to_string(date.day) + ", " +
         zeroPadText(date.year2, 2);
}

std::string zeroPadText(int n, int w) {
  std::string t = std::to_string(n < 0 ? -n : n);
  if (t.size() < static_cast<std::size_t>(w)) return std::string(static_cast<std::size_t>(w) - t.size(), '0') + t;
  // Keeps the low digits: 123 at width 2 gives 23.
  return t.substr(t.size() - static_cast<std::size_t>(w));
}

}  // namespace gx
