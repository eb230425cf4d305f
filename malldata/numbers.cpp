#include "malldata/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace malldata {

double DayNumber(int year, int month, int day) {
  int64_t a = (14 - month) / 12;
  int64_t y = static_cast<int64_t>(year) + 4800 - a;
  int64_t m = month + 12 * a - 3;
  int64_t jdn = day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
  return static_cast<double>(jdn);
}

double DayNumber(const CalendarDate& date) { return DayNumber(date.year, date.month, date.day); }

double DayNumber(const platform::DateTime& date) {
  return DayNumber(date.year, date.month, date.day);
}

CalendarDate DateOfDayNumber(double dayNumber) {
  // A sale date read from a product file can hold any double; dates stay within years 1..9999.
  const double first = DayNumber(1, 1, 1);
  const double last = DayNumber(9999, 12, 31);
  if (std::isnan(dayNumber)) dayNumber = first;
  dayNumber = std::clamp(std::floor(dayNumber), first, last);
  int64_t a = static_cast<int64_t>(dayNumber) + 32044;
  int64_t b = (4 * a + 3) / 146097;
  int64_t c = a - 146097 * b / 4;
  int64_t d = (4 * c + 3) / 1461;
  int64_t e = c - 1461 * d / 4;
  int64_t m = (5 * e + 2) / 153;
  CalendarDate date;
  date.day = static_cast<int>(e - (153 * m + 2) / 5 + 1);
  date.month = static_cast<int>(m + 3 - 12 * (m / 10));
  date.year = static_cast<int>(100 * b + d - 4800 + m / 10);
  return date;
}

}  // namespace malldata
