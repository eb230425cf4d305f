/*
 * Drives the text screen through a scripted test screen and a test clock, with no terminal
 * involved. The tests call the drawing, printing, input and waiting functions and then read the
 * cells, cursor, mouse state or clock back. Rows and columns count from 1, and an attribute byte
 * holds the background in its high half and the foreground in its low half.
 */
#include "platform/textscreen.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace platform {
namespace {

class TextScreenTest : public ::testing::Test {
 protected:
  // Declared before the screen, which is constructed with a reference to it; members are built in
  // declaration order.
  TestClock clock{DateTime{1995, 6, 15, 12, 0, 0, 0}};
  TestTextScreen screen{clock};
};

TEST_F(TextScreenTest, WritesTextAsGlyphsAndDropsWhatFallsOffTheScreen) {
  // Columns 78 to 80 take a, b and 0x07; the escape and the carriage return would land on columns
  // 81 and 82 and are dropped.
  screen.WriteText(1, 78, std::string("ab\x07\x1B\r", 5), 0x1E);
  EXPECT_EQ(screen.ReadChar(1, 78), 'a');
  EXPECT_EQ(screen.ReadChar(1, 80), 0x07);  // the bell is a glyph, not a sound
  EXPECT_EQ(screen.ReadAttr(1, 80), 0x1E);
  EXPECT_EQ(screen.ReadChar(2, 1), ' ');  // nothing wrapped
  screen.WriteText(0, 1, "x", 0x1E);
  screen.WriteText(26, 1, "x", 0x1E);
  EXPECT_EQ(screen.cells().RowText(25), std::string(80, ' '));
}

TEST_F(TextScreenTest, SavedRectanglesComeBackAsTheyWere) {
  screen.WriteText(3, 3, "hello", 0x4F);
  // Rows 3 to 4, columns 2 to 8, so "hello" in columns 3 to 7 is saved with a blank on either
  // side.
  SavedRect saved = screen.SaveRect(3, 2, 4, 8);
  screen.cells().Fill(1, 1, 25, 80, Cell{'#', 0x07});
  screen.RestoreRect(saved);
  EXPECT_EQ(screen.cells().RowText(3, 1, 9), "# hello #");
  EXPECT_EQ(screen.ReadAttr(3, 3), 0x4F);
  EXPECT_EQ(screen.cells().RowText(4, 1, 9), "#       #");
}

TEST_F(TextScreenTest, ScrollsRectanglesUpDownAndBlanksThemWithZeroLines) {
  for (int r = 1; r <= 4; ++r)
    screen.WriteText(r, 1, std::string(4, static_cast<char>('0' + r)), 0x07);
  screen.ScrollRect(1, 2, 4, 3, 1, true, 0x30);
  EXPECT_EQ(screen.cells().RowText(1, 1, 4), "1221");
  EXPECT_EQ(screen.cells().RowText(4, 1, 4), "4  4");
  EXPECT_EQ(screen.ReadAttr(4, 2), 0x30);
  // Columns 2 and 3 hold 2, 3, 4 and blank from the top; moved down by two they hold blank, blank,
  // 2 and 3, so row 3 reads "3223".
  screen.ScrollRect(1, 2, 4, 3, 2, false, 0x07);
  EXPECT_EQ(screen.cells().RowText(1, 1, 4), "1  1");
  EXPECT_EQ(screen.cells().RowText(3, 1, 4), "3223");
  screen.ScrollRect(1, 1, 4, 4, 0, true, 0x07);
  EXPECT_EQ(screen.cells().RowText(3, 1, 4), "    ");
}

TEST_F(TextScreenTest, PrintWrapsAndScrollsThePrintAreaOfRowsOneToTwentyFour) {
  screen.SetColor(14, 1);
  screen.WriteText(25, 1, "status", 0x07);
  screen.Locate(24, 79);
  screen.Print(
      "abc");  // wraps onto a new row 24 after scrolling once, then the line end scrolls again
  EXPECT_EQ(screen.cells().RowText(22, 79, 80), "ab");
  EXPECT_EQ(screen.cells().RowText(23, 1, 1), "c");
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorCol(), 1);
  EXPECT_EQ(screen.ReadAttr(22, 79), 0x1E);
  EXPECT_EQ(screen.cells().RowText(25, 1, 6), "status");
  // Adding 16 to the foreground sets the top bit of the attribute: 0x80 + 4 * 16 + 15 = 0xCF.
  screen.SetColor(16 + 15, 4);
  screen.ClearScreen();
  EXPECT_EQ(screen.ReadAttr(25, 80), 0xCF);
  EXPECT_EQ(screen.cursorRow(), 1);
}

TEST_F(TextScreenTest, KeysAndMouseEventsArriveInScriptOrder) {
  screen.PushKey("a");
  screen.PushMousePress(5, 7, MouseButton::kRight);
  screen.PushKey(keys::kDown);
  EXPECT_TRUE(screen.MouseReset());
  EXPECT_EQ(screen.InKey(), "a");
  EXPECT_EQ(screen.InKey(), "");  // the press is carried out
  EXPECT_EQ(screen.MousePosition(), (MousePoint{5, 7}));
  EXPECT_EQ(screen.MousePresses(MouseButton::kLeft), 0);
  EXPECT_EQ(screen.MousePresses(MouseButton::kRight), 1);
  EXPECT_EQ(screen.MousePresses(MouseButton::kRight), 0);  // reading clears
  // The explicit length keeps the leading NUL, which would otherwise end the string at once.
  EXPECT_EQ(screen.InKey(), std::string("\0P", 2));
}

TEST_F(TextScreenTest, WithoutAMouseEveryMouseOperationDoesNothing) {
  TestTextScreen noMouse(clock, false);
  noMouse.PushMousePress(5, 7);
  EXPECT_FALSE(noMouse.MouseReset());
  noMouse.MouseMove(3, 3);
  noMouse.MouseShow();
  EXPECT_EQ(noMouse.InKey(), "");
  EXPECT_EQ(noMouse.MousePosition(), (MousePoint{0, 0}));
  EXPECT_EQ(noMouse.MousePresses(MouseButton::kLeft), 0);
  EXPECT_FALSE(noMouse.pointerShown());
}

TEST_F(TextScreenTest, WaitsMoveTheClockAndAWidgetLeftWaitingIsStopped) {
  const double before = screen.TimeOfDay();
  screen.WaitForInput(550);
  EXPECT_NEAR(screen.TimeOfDay() - before, 0.55, 1e-6);
  screen.Tone(1000, 2);
  EXPECT_EQ(clock.waitedMilliseconds(), 550 + 110);
  TestTextScreen spinning(clock);
  spinning.spinLimit = 5;
  EXPECT_THROW(
      {
        for (int i = 0; i < 10; ++i) spinning.InKey();
      },
      std::logic_error);
  TestTextScreen pausing(clock);
  // The key is held back until 100 ms have been waited: 60 is too early, 120 is enough.
  pausing.PushPause(100);
  pausing.PushKey("k");
  EXPECT_EQ(pausing.InKey(), "");
  pausing.WaitForInput(60);
  EXPECT_EQ(pausing.InKey(), "");
  pausing.WaitForInput(60);
  EXPECT_EQ(pausing.InKey(), "k");
  screen.idleLimit = 3;
  EXPECT_THROW(
      {
        for (int i = 0; i < 10; ++i) screen.WaitForInput(1);
      },
      std::logic_error);
}

}  // namespace
}  // namespace platform
