// SETQUAD: the centre point of a box placed in one of the screen's quadrants.
#pragma once

namespace toolkit {

// Quadrant 0 centre, 1 upper left, 2 upper right, 3 lower right, 4 lower left. Sets centreRow
// and centreCol for a box of the given width and height, pulled in so it stays on the screen.
// Any other quadrant becomes 0 (the centre) with status -2.
void SETQUAD(int& quadrant, int& centreRow, int& centreCol, int width, int height, int& status);

}  // namespace toolkit
