/*
 * Checks day numbers against known dates, then both directions against each other, and last the
 * limits put on doubles that are no usable day.
 */
#include "malldata/numbers.h"

#include <cmath>

#include <gtest/gtest.h>

namespace malldata {
namespace {

TEST(DayNumberTest, JulianDayNumbersBothWays) {
  EXPECT_EQ(DayNumber(1994, 1, 1), 2449354);
  EXPECT_EQ(DayNumber(2000, 1, 1), 2451545);
  EXPECT_EQ(DayNumber(2000, 3, 1) - DayNumber(2000, 2, 28), 2);  // 2000 was a leap year
  EXPECT_EQ(DayNumber(1900, 3, 1) - DayNumber(1900, 2, 28), 1);  // 1900 was not
  EXPECT_EQ(DayNumber(platform::DateTime{2026, 12, 22, 17, 0, 0, 0}), DayNumber(2026, 12, 22));
  // A step of 97 days lands on changing days and months across 120 years without trying each day.
  for (double day = DayNumber(1980, 1, 1); day < DayNumber(2100, 1, 1); day += 97) {
    CalendarDate d = DateOfDayNumber(day);
    EXPECT_EQ(DayNumber(d), day);
  }
  CalendarDate d = DateOfDayNumber(2451545);
  EXPECT_EQ(d.year, 2000);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
}

// 0 lies below 1721426, the number of 1 Jan 1, so it gives that day, while 2451545.75 loses its
// fraction and stays 1 Jan 2000.
TEST(DayNumberTest, AnyDoubleFromAFileGivesADate) {
  struct Case {
    double dayNumber;
    int year, month, day;
  } cases[] = {{2451545.75, 2000, 1, 1}, {1e300, 9999, 12, 31}, {HUGE_VAL, 9999, 12, 31},
               {-1e300, 1, 1, 1},        {0, 1, 1, 1},          {std::nan(""), 1, 1, 1}};
  for (const Case& c : cases) {
    CalendarDate d = DateOfDayNumber(c.dayNumber);
    EXPECT_EQ(d.year, c.year) << c.dayNumber;
    EXPECT_EQ(d.month, c.month) << c.dayNumber;
    EXPECT_EQ(d.day, c.day) << c.dayNumber;
  }
}

}  // namespace
}  // namespace malldata
