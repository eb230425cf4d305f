// QUERY: a dialog box with a title, message lines and two buttons.
#pragma once

#include <string>
#include <vector>

#include "platform/textscreen.h"

namespace toolkit {

// Shows the first `count` of `lines` and the buttons, and waits. `answer` on entry picks the
// button highlighted first (0 the first, anything else the second); on return it is 0 or 1
// for the button chosen, -1 after Escape. `keys1` and `keys2` are the characters that move the
// highlight to the first or second button (compared exactly). Style 1 is the red warning look,
// any other style the plain brown one. The box is left on the screen.
void QUERY(platform::TextScreen& screen, int count, const std::vector<std::string>& lines,
           const std::string& position, const std::string& title, const std::string& button1,
           const std::string& keys1, const std::string& button2, const std::string& keys2,
           int style, int& answer);

}  // namespace toolkit
