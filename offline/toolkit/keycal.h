// KEYCAL: the month calendar paged through with the arrow keys.
#pragma once

#include <string>

#include "platform/textscreen.h"

namespace toolkit {

// Right and Left step the month (the year stays), Up and Down the year (never below 0).
// Returns on Enter (status 0) or Escape (status -1) with the month and year last shown; a bad
// month or year is refused as CALENDAR does (-2, -3) without drawing.
void KEYCAL(platform::TextScreen& screen, int& month, int& year, const std::string& position,
            int fg, int bg, int& shadow, int& status);

}  // namespace toolkit
