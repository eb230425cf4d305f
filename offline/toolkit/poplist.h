// POPLIST: a framed pick list that scrolls, with keyboard search and mouse support.
#pragma once

#include <string>
#include <vector>

#include "platform/textscreen.h"

namespace toolkit {

// Shows `count` of `items` in a list of `visible` rows under `title` and waits for a choice.
// `position` is "row:column" (the row of the top border, the first interior column) or a
// quadrant number. `choice` is the item highlighted first (out of range means 1); on return it
// is the chosen item, or 0 after Escape. Part of an item after a NUL (not its first character)
// travels with it unseen. The drawing is left on the screen.
void POPLIST(platform::TextScreen& screen, const std::string& title, int visible, int count,
             const std::vector<std::string>& items, int fg, int bg, int titleFg, int titleBg,
             const std::string& position, int& shadow, int& choice, int& status);

// The text of an item as the list shows it: up to a NUL that is not its first character.
std::string DisplayedText(const std::string& item);

}  // namespace toolkit
