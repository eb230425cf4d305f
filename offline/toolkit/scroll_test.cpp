/*
 * Rolls lines through a framed window and checks where the text lands, which colours it takes and
 * that the frame survives. Each test starts from the window SetUp draws and passes its interior,
 * rows 5 to 9 and columns 8 to 27, so SCROLL reads its colours from the frame corner at row 4,
 * column 7.
 */
#include "offline/toolkit/scroll.h"

#include "offline/toolkit/makewind.h"
#include "offline/toolkit/screen_testing.h"

namespace toolkit {
namespace {

using namespace toolkit::testing;

class ScrollTest : public ScreenTest {
 protected:
  void SetUp() override {
    int explode = 0, shadow = 0, status = 0;
    MAKEWIND(screen, 5, 8, 9, 27, 1, 13, 0, explode, shadow, "", status);  // frame attribute 0x0D
  }
};

TEST_F(ScrollTest, LinesRollInFromTheBottomInTheFrameColours) {
  const char* lines[] = {"     Quillsoft", "line two", "line three"};
  for (const char* line : lines) {
    // Starting from 99 proves that the 0 was set by the call.
    int status = 99;
    SCROLL(screen, 5, 8, 9, 27, 1, 1, line, status);
    EXPECT_EQ(status, 0);
  }
  // All three lines enter on row 9; two more scrolls carry the first up to row 7.
  EXPECT_EQ(Row(7, 8, 27), "     Quillsoft      ");
  EXPECT_EQ(Row(8, 8, 27), "line two            ");
  EXPECT_EQ(Row(9, 8, 27), "line three          ");
  EXPECT_EQ(Row(6, 8, 27), std::string(20, ' '));
  EXPECT_TRUE(RowAttr(9, 8, 27, 0x0D));
  EXPECT_EQ(CharAt(9, 28), 0xB3);  // the frame is untouched
}

TEST_F(ScrollTest, ScrollingDownWritesTheTopLine) {
  int status = 0;
  SCROLL(screen, 5, 8, 9, 27, 1, 1, "first", status);
  SCROLL(screen, 5, 8, 9, 27, 2, -1, "top", status);
  EXPECT_EQ(Row(5, 8, 12), "top  ");
  EXPECT_EQ(Row(6, 8, 12), "     ");
  EXPECT_EQ(Row(7, 8, 12), "     ");  // "first" moved down two lines, past the bottom
  EXPECT_EQ(Row(9, 8, 12), "     ");
}

TEST_F(ScrollTest, ALineWiderThanTheRectangleIsCutAtItsEdge) {
  const std::string address =
      "1234 Long Street Name, Springfield";  // 34 characters, the box is 20 wide
  // Uncut, the 34 characters would run from column 8 to 41, over the border at 28 and the blanks
  // beyond it.
  for (int direction : {1, -1}) {
    SCOPED_TRACE(direction);
    int status = 99;
    SCROLL(screen, 5, 8, 9, 27, 1, direction, address, status);
    const int row = direction == 1 ? 9 : 5;
    EXPECT_EQ(Row(row, 8, 27), address.substr(0, 20));
    EXPECT_EQ(CharAt(row, 28), 0xB3);  // the right border stays
    EXPECT_EQ(AttrAt(row, 28), 0x0D);
    EXPECT_EQ(Row(row, 29, 42), std::string(14, ' '));
  }
}

TEST_F(ScrollTest, OtherDirectionsOnlySetTheStatus) {
  screen.WriteText(6, 8, "keep", 0x0D);
  for (int direction : {0, 2, -2}) {
    int status = 0;
    SCROLL(screen, 5, 8, 9, 27, 1, direction, "new", status);
    EXPECT_EQ(status, -2);
    EXPECT_EQ(Row(6, 8, 11), "keep");
    // The bottom row is still blank, so the text was not written either.
    EXPECT_EQ(Row(9, 8, 10), "   ");
  }
}

}  // namespace
}  // namespace toolkit
