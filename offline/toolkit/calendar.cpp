#include "offline/toolkit/calendar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "offline/toolkit/basics.h"
#include "offline/toolkit/makewind.h"
#include "offline/toolkit/setquad.h"

namespace toolkit {

namespace {

constexpr std::array<const char*, 12> kMonthNames = {
    "January  ", "February ", "March    ", "April    ", "May      ", "June     ",
    "July     ", "August   ", "September", "October ",  "November",  "December"};
constexpr std::array<int, 12> kMonthDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

bool IsLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

int DaysInMonth(int month, int year) {
  return kMonthDays[static_cast<size_t>(month - 1)] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

int FirstWeekday(int month, int year) {
  const double y = year;
  double n = 365 * y + std::floor((y - 1) / 4) - std::floor(0.75 * (std::floor((y - 1) / 100) + 1));
  for (int m = 1; m < month; ++m) n += kMonthDays[static_cast<size_t>(m - 1)];
  n += 1;
  if (IsLeapYear(year) && month > 2) n += 1;
  return static_cast<int>(n + 6 + 7 * std::floor(-n / 7));
}

void CALENDAR(platform::TextScreen& screen, int month, int year, const std::string& position,
              int fg, int bg, int& shadow, int& status) {
  status = kStatusOk;
  if (month < 1 || month > 12) {
    status = kStatusBadArgument;
    return;
  }
  if (year < 0) {
    status = kStatusNegativeYear;
    return;
  }

  int top = 0, left = 0;
  const Position where = ReadPosition(position, 1);
  if (where.rowColumn) {
    top = where.row;
    left = where.column;
    if (top <= 0 || top > 24) top = 2;
    if (left <= 0) left = 2;
    if (left > 80) left = 30;
  } else {
    int quadrant = where.quadrant;
    int centreRow = 0, centreCol = 0, quadStatus = 0;
    SETQUAD(quadrant, centreRow, centreCol, 0, 0, quadStatus);
    top = centreRow - 4;
    left = centreCol - 12;
  }
  const int bottom = top + 9;
  const int right = left + 21;

  int noExplode = 0, makeStatus = 0;
  MAKEWIND(screen, top, left, bottom, right, 4, fg, bg, noExplode, shadow, "", makeStatus);
  const uint8_t attr = Attr(fg, bg);
  for (int row = top + 4; row <= bottom; ++row)
    screen.WriteText(row, left, std::string(21, ' '), attr);

  const std::string name = kMonthNames[static_cast<size_t>(month - 1)];
  // 22 characters in all; a year of more than four digits takes its extra digits from the gap,
  // so the header never runs over the frame.
  const std::string yearText = std::to_string(year);
  const int extraDigits = std::max(0, static_cast<int>(yearText.size()) - 4);
  const int gap = std::max(0, right - left - 6 - static_cast<int>(name.size()) - extraDigits);
  const std::string header =
      " " + name + std::string(static_cast<size_t>(gap), ' ') + " " + yearText + " ";
  screen.WriteText(top, left, header, attr);
  screen.WriteText(top + 1, left, std::string(22, '\xCD'), attr);
  screen.WriteText(top + 2, left + 1, "S  M  T  W  T  F  S", attr);

  const int weekday = FirstWeekday(month, year);
  const int days = DaysInMonth(month, year);
  for (int cell = 1; cell <= 42; ++cell) {
    const int day = cell - weekday;
    if (day < 1 || day > days) continue;
    const int row = top + 4 + (cell - 1) / 7;
    const int col = left + 1 + 3 * ((cell - 1) % 7);
    screen.WriteText(row, col, std::to_string(day), attr);
  }
}

}  // namespace toolkit
