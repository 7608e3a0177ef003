/*
 * Pins the text that timeDateStamp forms from a clock reading. The stamp is a length byte and then
 * the characters, and both tests go through one helper that splits the two, so a wrong length
 * fails beside a wrong text.
 */
#include "text/stamp.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

std::string stampText(ClockReading reading) {
  const Stamp stamp = timeDateStamp(reading);
  EXPECT_EQ(stamp[0], 28);
  return std::string(stamp.begin() + 1, stamp.end());
}

// The year shown is 1900 plus the last two digits read plus 12, so 1995 gives 2007 and 2000 gives
// 1912, while the weekday is that of the year read. A one-digit day gets a second space after its
// comma, which keeps the length at 28.
TEST(TimeDateStamp, FormsTheTwentyEightCharacters) {
  struct Case {
    ClockReading reading;
    const char* expected;
  } cases[] = {
      {{1995, 1, 5, 19, 5, 9, 0}, "07:05:09 PM Thu Jan 5,  2007"},
      {{1995, 12, 31, 0, 0, 0, 0}, "12:00:00 AM Sun Dec 31, 2007"},
      {{1995, 12, 31, 0, 30, 0, 0}, "12:30:00 AM Sun Dec 31, 2007"},
      {{1995, 6, 15, 12, 0, 0, 0}, "12:00:00 PM Thu Jun 15, 2007"},
      {{1995, 6, 15, 11, 59, 59, 0}, "11:59:59 AM Thu Jun 15, 2007"},
      {{1995, 6, 15, 13, 0, 0, 0}, "01:00:00 PM Thu Jun 15, 2007"},
      {{2000, 2, 29, 23, 59, 59, 0}, "11:59:59 PM Tue Feb 29, 1912"},
      {{2005, 3, 1, 11, 59, 59, 0}, "11:59:59 AM Tue Mar 1,  1917"},
      {{1999, 11, 7, 13, 0, 0, 0}, "01:00:00 PM Sun Nov 7,  2011"},
      {{1995, 1, 5, 10, 15, 59, 70}, "10:16:00 AM Thu Jan 5,  2007"},
      {{1995, 1, 5, 10, 15, 59, 49}, "10:15:59 AM Thu Jan 5,  2007"},
      {{2074, 8, 1, 9, 0, 0, 0}, "09:00:00 AM Wed Aug 1,  1986"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - std::begin(cases)));
    EXPECT_EQ(stampText(c.reading), c.expected);
  }
}

// Rounding comes before the year is shifted: the last moment of 1999 becomes 1 January 2000, shown
// as 1912.
TEST(TimeDateStamp, RoundingPastMidnightMovesTheDateOn) {
  EXPECT_EQ(stampText({1995, 1, 5, 23, 59, 59, 50}), "12:00:00 AM Fri Jan 6,  2007");
  EXPECT_EQ(stampText({2000, 2, 28, 23, 59, 59, 99}), "12:00:00 AM Tue Feb 29, 1912");
  EXPECT_EQ(stampText({1995, 2, 28, 23, 59, 59, 50}), "12:00:00 AM Wed Mar 1,  2007");
  EXPECT_EQ(stampText({1999, 12, 31, 23, 59, 59, 50}), "12:00:00 AM Sat Jan 1,  1912");
}

}  // namespace
}  // namespace gx
