// Framed boxes with a title, a fill and a drop shadow read back from the local screen.
#pragma once

#include <string_view>

#include "door/portico/session.h"

namespace portico {

// Box from (top, left) to (bottom, right); style 1 single, 2 double, 3 double sides, 4 double
// top and bottom, other blank; fill when fillFg or fillBg is not 0; shadow when shadowBg is 0-7.
void DrawBox(Session& session, int top, int left, int bottom, int right, int style, int frameFg,
             int frameBg, int fillFg, int fillBg, int fillChar, int shadowBg,
             std::string_view title, int titleFg, int titleBg);

}  // namespace portico
