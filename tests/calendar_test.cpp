/*
 * Checks the calendar functions against fixed dates: the day count and its weekdays, leap years,
 * the day of the year, the short date text, zero padding and the date taken from a clock reading.
 * Years are given by two digits, and the count runs from January 1, 1980 as day 1, so 80-99 come
 * before 00-79.
 */
#include "text/calendar.h"

#include <gtest/gtest.h>

namespace gx {
namespace {

TEST(Calendar, DayNumbersAndWeekdays) {
  // January 1, 1995 is 15 years of 365 days, 4 leap days and 1, or 5480. The rows around February
  // 29, 2000 pin that leap day.
  struct Case {
    CalendarDate date;
    int dayNumber;
    const char* weekday;
  } cases[] = {
      {{1, 1, 80}, 1, "Tue"},       {{1, 7, 80}, 7, "Mon"},        {{1, 1, 95}, 5480, "Sun"},
      {{12, 31, 99}, 7305, "Fri"},  {{1, 1, 0}, 7306, "Sat"},      {{2, 28, 0}, 7364, "Mon"},
      {{2, 29, 0}, 7365, "Tue"},    {{3, 1, 0}, 7366, "Wed"},      {{9, 16, 69}, 32767, "Mon"},
      // Past the 16-bit count the weekday stays true.
      {{9, 17, 69}, 32768, "Tue"},  {{12, 31, 79}, 36525, "Sun"},  {{1, 1, 70}, 32874, "Wed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - std::begin(cases)));
    EXPECT_EQ(dayNumber(c.date), c.dayNumber) << c.date.month << "/" << c.date.day << "/" << c.date.year2;
    EXPECT_EQ(weekdayText(c.date), c.weekday) << c.date.month << "/" << c.date.day << "/" << c.date.year2;
  }
}

TEST(Calendar, LeapYearsAndDayOfYear) {
  EXPECT_TRUE(isLeapYear(0));    // 2000 is a century year and a leap year
  EXPECT_TRUE(isLeapYear(96));
  EXPECT_FALSE(isLeapYear(95));
  EXPECT_FALSE(isLeapYear(1));
  EXPECT_TRUE(isLeapYear(120));  // the count's 2020
  // March 1 is 31 + 28 + 1 = 60, and one more in a leap year.
  EXPECT_EQ(dayOfYear({3, 1, 95}), 60);
  EXPECT_EQ(dayOfYear({3, 1, 96}), 61);
  EXPECT_EQ(dayOfYear({12, 31, 0}), 366);
  EXPECT_EQ(dayOfYear({1, 1, 95}), 1);
}

TEST(Calendar, ShortDatesAndZeroPadding) {
  EXPECT_EQ(shortDateText({1, 5, 95}), "Jan 5, 95");
  EXPECT_EQ(shortDateText({12, 31, 5}), "Dec 31, 05");
  EXPECT_EQ(shortDateText({5, 7, 0}), "May 7, 00");
  EXPECT_EQ(zeroPadText(0, 2), "00");
  EXPECT_EQ(zeroPadText(5, 2), "05");
  EXPECT_EQ(zeroPadText(95, 2), "95");
  // Padding also cuts: a number wider than the field keeps its last digits.
  EXPECT_EQ(zeroPadText(123, 2), "23");
}

TEST(Calendar, AReadingsDateTakesTheYearsLastTwoDigits) {
  // The month and day differ, so a swap of the two would show.
  const CalendarDate today = dateOf({2085, 7, 4, 10, 0, 0, 0});
  EXPECT_EQ(today.month, 7);
  EXPECT_EQ(today.day, 4);
  EXPECT_EQ(today.year2, 85);
}

}  // namespace
}  // namespace gx
