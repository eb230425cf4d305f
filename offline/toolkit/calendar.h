// CALENDAR: the calendar of one month drawn in a window.
#pragma once

#include <string>

#include "platform/textscreen.h"

namespace toolkit {

// Draws the month and returns at once. `position` is "row:column" (the interior's top row and
// left column) or a quadrant number. Status -2 for a month outside 1 to 12, -3 for a negative
// year; nothing is drawn then.
void CALENDAR(platform::TextScreen& screen, int month, int year, const std::string& position,
              int fg, int bg, int& shadow, int& status);

bool IsLeapYear(int year);
int DaysInMonth(int month, int year);
// The weekday of the month's first day, 0 Sunday to 6 Saturday.
int FirstWeekday(int month, int year);

}  // namespace toolkit
