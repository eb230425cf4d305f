/*
 * Picks a fixed centre for the quadrant, then shifts it by half the box size if the box would
 * cross the outer edges on that side.
 */
#include "offline/toolkit/setquad.h"

#include "offline/toolkit/basics.h"

namespace toolkit {

void SETQUAD(int& quadrant, int& centreRow, int& centreCol, int width, int height, int& status) {
  status = kStatusOk;
  // A quadrant outside 0 to 4 sets none of these flags, so it falls through to row 12, column 40.
  const bool left = quadrant == 1 || quadrant == 4;
  const bool right = quadrant == 2 || quadrant == 3;
  const bool upper = quadrant == 1 || quadrant == 2;
  const bool lower = quadrant == 3 || quadrant == 4;
  if (quadrant < 0 || quadrant > 4) {
    quadrant = 0;
    status = kStatusBadArgument;
  }
  centreRow = upper ? 7 : lower ? 18 : 12;
  centreCol = left ? 20 : right ? 60 : 40;
  if (left && width / 2 >= 20) centreCol = width / 2;
  if (right && width / 2 + centreCol >= 80) centreCol = 79 - width / 2;
  if (upper && centreRow - height / 2 < 1) centreRow = height / 2 + 1;
  if (lower && height / 2 + centreRow >= 24) centreRow = 23 - height / 2;
}

}  // namespace toolkit
