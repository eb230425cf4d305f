// The day numbers of the mall files' calendar dates. The decimal texts, text values and
// half-even rounding the mall files share with every program are in platform/numbers.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace malldata {

// A calendar date.
struct CalendarDate {
  int year = 1994;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
};

// The Julian Day Number of a date of the Gregorian calendar (1 Jan 1994 = 2449354).
double DayNumber(int year, int month, int day);
double DayNumber(const CalendarDate& date);
double DayNumber(const platform::DateTime& date);
// The calendar date of a day number (the whole part of `dayNumber`); one before 1 Jan 1 or after
// 31 Dec 9999, or not a number, gives the nearer of those two days (not a number: the first).
CalendarDate DateOfDayNumber(double dayNumber);

}  // namespace malldata
