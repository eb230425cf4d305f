// SCROLL: scrolls a rectangle by some lines and writes a new line into it (text rolling in).
#pragma once

#include <string>

#include "platform/textscreen.h"

namespace toolkit {

// Direction 1 scrolls up and writes `text` at (bottom, left); -1 scrolls down and writes it at
// (top, left). The text is cut to the rectangle's width. Freed lines and the text take the
// attribute of the cell at (top - 1, left - 1), the frame corner of a window interior. Any
// other direction only sets status -2.
void SCROLL(platform::TextScreen& screen, int top, int left, int bottom, int right, int lines,
            int direction, const std::string& text, int& status);

}  // namespace toolkit
