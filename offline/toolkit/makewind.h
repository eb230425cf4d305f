// MAKEWIND: a framed window with an optional title, an exploding opening and a shadow.
#pragma once

#include <string>

#include "platform/textscreen.h"

namespace toolkit {

// Draws the window whose interior is top..bottom, left..right, the frame one cell outside it
// (cells off the screen are not drawn). Frame styles 0 (blanks) to 4; others count as 0. The
// title is shown in the top border only when it fits. `explode` is reset to 0 after the window
// has grown from its centre; `shadow` is reset to 0 when the shadow would leave the screen.
void MAKEWIND(platform::TextScreen& screen, int top, int left, int bottom, int right, int frame,
              int fg, int bg, int& explode, int& shadow, const std::string& title, int& status);

}  // namespace toolkit
