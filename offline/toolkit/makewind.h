// MAKEWIND: a framed window with an optional title, an exploding opening and a shadow; and Window,
// the same drawing with its look given as named values.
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

// How Window draws: MAKEWIND's frame, colours, opening, shadow and title as values.
struct WindowStyle {
  int frame = 0;  // 0 (blanks) to 4
  int fg = 0;
  int bg = 0;
  bool explode = true;     // grows from its centre
  bool shadow = false;     // left out where it would leave the screen
  std::string title = {};  // in the top border when it fits
};

// MAKEWIND for a screen that needs none of its in/out arguments back: the window whose interior
// is top..bottom, left..right, drawn as `style` says.
void Window(platform::TextScreen& screen, int top, int left, int bottom, int right,
            const WindowStyle& style);

}  // namespace toolkit
