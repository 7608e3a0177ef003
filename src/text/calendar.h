#pragma once

#include <string>


namespace gx {

// One reading of the local clock and calendar, taken at one moment.
struct ClockReading {
  int year = 0;   // four digits
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

// A date in the window 1980..2079: year2 below 80 is 20xx, from 80 on 19xx.
struct CalendarDate {
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int year2 = 0;  // 0..99
};

// The date part of one clock reading.
CalendarDate dateOf(const ClockReading& reading);

// y is a window year: 0..79 for 2000..2079, 80..178 for 1980..2078.
bool isLeapYear(int y);
int dayOfYear(const CalendarDate& date);
// Days counted from 1 January 1980 as day 1. The count is wider than 16 bits,
// so that it goes on past 16 September 2069 (day 32767) to the end of 2079.
int dayNumber(const CalendarDate& date);
// "Mon" to "Sun".
std::string weekdayText(const CalendarDate& date);
// "Jan 5, 95" or "Jan 15, 95".
std::string shortDateText(const CalendarDate& date);
// n's digits, zero-filled on the left to w, or only its last w digits.
std::string zeroPadText(int n, int w);

// The days in a month of a full (four-digit) year.
int daysInMonth(int month, int fullYear);

}  // namespace gx
