/*
 * Checks the centre for each quadrant with small boxes, which keep the default point, and with
 * large ones, which are pushed back from the edge. Quadrant 0 keeps row 12, column 40 even for a
 * 70 by 30 box, and numbers out of range end there too.
 */
#include "offline/toolkit/setquad.h"

#include <gtest/gtest.h>

namespace toolkit {
namespace {

struct QuadCase {
  int quadrant, width, height;
  int row, col, quadrantAfter, status;
};

TEST(SetquadTest, PlacesTheCentreAndPullsLargeBoxesBackOnTheScreen) {
  const QuadCase cases[] = {
      {0, 70, 30, 12, 40, 0, 0},
      {1, 10, 4, 7, 20, 1, 0},
      {1, 40, 4, 7, 20, 1, 0},   // width / 2 = 20 reaches the edge: the column becomes 20
      {1, 50, 14, 8, 25, 1, 0},  // 7 - 7 < 1: the row becomes 8
      {2, 10, 12, 7, 60, 2, 0},
      {2, 42, 14, 8, 58, 2, 0},   // 21 + 60 >= 80: the column becomes 79 - 21
      {3, 42, 14, 16, 58, 3, 0},  // 7 + 18 >= 24: the row becomes 23 - 7
      {3, 10, 10, 18, 60, 3, 0},
      {3, 10, 12, 17, 60, 3, 0},
      {4, 50, 12, 17, 25, 4, 0},
      {5, 10, 4, 12, 40, 0, -2},
      {-1, 10, 4, 12, 40, 0, -2},
  };
  for (const QuadCase& c : cases) {
    // The quadrant is copied because SETQUAD may rewrite it; 99 shows that the status is set on
    // success as well.
    int quadrant = c.quadrant, row = 0, col = 0, status = 99;
    SETQUAD(quadrant, row, col, c.width, c.height, status);
    EXPECT_EQ(row, c.row) << c.quadrant << " " << c.width << "x" << c.height;
    EXPECT_EQ(col, c.col) << c.quadrant << " " << c.width << "x" << c.height;
    EXPECT_EQ(quadrant, c.quadrantAfter);
    EXPECT_EQ(status, c.status);
  }
}

}  // namespace
}  // namespace toolkit
