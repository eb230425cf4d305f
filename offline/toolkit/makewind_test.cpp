#include "offline/toolkit/makewind.h"

#include <vector>

#include "offline/toolkit/screen_testing.h"
#include "platform/cellbuffer.h"
#include "platform/clock.h"

namespace toolkit {
namespace {

using namespace toolkit::testing;

class MakewindTest : public ScreenTest {
 protected:
  void Draw(int top, int left, int bottom, int right, int frame, const std::string& title = "",
            int explode = 0, int shadow = 0) {
    explode_ = explode;
    shadow_ = shadow;
    MAKEWIND(screen, top, left, bottom, right, frame, 14, 9, explode_, shadow_, title, status_);
  }
  int explode_ = 0;
  int shadow_ = 0;
  int status_ = 99;
};

struct FrameCase {
  int frame;
  const char* corners;  // top left, horizontal, top right, vertical, bottom left, bottom right
};

TEST_F(MakewindTest, DrawsEachFrameStyleOneCellOutsideTheInterior) {
  const FrameCase cases[] = {
      {0, "      "},
      {1, "\xDA\xC4\xBF\xB3\xC0\xD9"},
      {2, "\xC9\xCD\xBB\xBA\xC8\xBC"},
      {3, "\xD6\xC4\xB7\xBA\xD3\xBD"},
      {4, "\xD5\xCD\xB8\xB3\xD4\xBE"},
      {5, "      "},
      {-1, "      "},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.frame);
    FillScreen('.', 0x07);
    Draw(5, 10, 7, 20, c.frame);
    const std::string k = c.corners;
    EXPECT_EQ(status_, 0);
    EXPECT_EQ(Row(4, 8, 22), "." + k.substr(0, 1) + std::string(11, k[1]) + k.substr(2, 1) + ".");
    for (int row = 5; row <= 7; ++row)
      EXPECT_EQ(Row(row, 8, 22),
                "." + k.substr(3, 1) + std::string(11, ' ') + k.substr(3, 1) + ".");
    EXPECT_EQ(Row(8, 8, 22), "." + k.substr(4, 1) + std::string(11, k[1]) + k.substr(5, 1) + ".");
    EXPECT_EQ(Row(3, 8, 22), std::string(15, '.'));
    EXPECT_EQ(Row(9, 8, 22), std::string(15, '.'));
    // Background 9 is masked to 1: yellow on blue, never blinking.
    for (int row = 4; row <= 8; ++row) EXPECT_TRUE(RowAttr(row, 9, 21, 0x1E));
  }
}

TEST_F(MakewindTest, WholeScreenWindowsLoseOnlyTheCellsOffTheScreen) {
  Draw(1, 1, 24, 80, 2);
  EXPECT_EQ(Row(1, 1, 80),
            std::string(80, ' '));  // the top border fell on row 0, the sides on 0 and 81
  EXPECT_EQ(Row(25, 1, 80), std::string(80, '\xCD'));
  EXPECT_TRUE(RowAttr(25, 1, 80, 0x1E));
  EXPECT_TRUE(RowAttr(1, 1, 80, 0x1E));
}

TEST_F(MakewindTest, TitleIsCentredInBracketsOnlyWhenItFits) {
  // Interior 10..20: the top line is 13 wide, so a title of up to 8 characters fits.
  Draw(5, 10, 7, 20, 1, "ABCDEFGH");
  EXPECT_EQ(Row(4, 9, 21), "\xDA[ABCDEFGH]\xC4\xBF");
  Draw(5, 10, 7, 20, 1, "ABCDEFGHI");
  EXPECT_EQ(Row(4, 9, 21), "\xDA" + std::string(11, '\xC4') + "\xBF");
  // nearest(6.5 - 2) is 4, a half going to the even neighbour: "[ABC]" starts at position 4.
  Draw(5, 10, 7, 20, 1, "ABC");
  EXPECT_EQ(Row(4, 9, 21), "\xDA\xC4\xC4[ABC]\xC4\xC4\xC4\xC4\xBF");
}

TEST_F(MakewindTest, ExplodingGrowsFromTheCentreAndEndsAsThePlainWindow) {
  platform::TestTextScreen plain(clock);
  int noExplode = 0, noShadow = 0, status = 0;
  MAKEWIND(plain, 5, 10, 15, 50, 2, 14, 9, noExplode, noShadow, "T", status);

  screen.RecordWrites(true);
  Draw(5, 10, 15, 50, 2, "T", 1);
  EXPECT_EQ(explode_, 0);
  // Each box's top line is written first; every box is larger than the one before it.
  std::vector<platform::TestTextScreen::Write> tops;
  int lastBottom = -1;
  for (const auto& w : screen.writes()) {
    if (w.text.front() == '\xC9') tops.push_back(w);
    if (w.text.front() == '\xC8') lastBottom = w.row;
  }
  ASSERT_GE(tops.size(), 3u);
  for (size_t i = 1; i < tops.size(); ++i) {
    EXPECT_LE(tops[i].row, tops[i - 1].row);
    EXPECT_GT(tops[i].text.size(), tops[i - 1].text.size());
  }
  EXPECT_EQ(tops.back().row, 4);
  EXPECT_EQ(tops.back().col, 9);
  EXPECT_EQ(lastBottom, 16);
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(screen.cells().RowText(row), plain.cells().RowText(row)) << row;
}

TEST_F(MakewindTest, ShadowFallsToTheLowerLeftKeepingTheCharacters) {
  FillScreen('x', 0x1F);
  Draw(5, 4, 7, 20, 1, "", 0, 1);
  EXPECT_EQ(shadow_, 1);
  for (int row = 5; row <= 9; ++row) {
    EXPECT_EQ(AttrAt(row, 1), 0x07) << row;
    EXPECT_EQ(AttrAt(row, 2), 0x07) << row;
    EXPECT_EQ(CharAt(row, 1), 'x');
  }
  EXPECT_EQ(AttrAt(4, 1), 0x1F);  // the shadow starts below the top border
  EXPECT_TRUE(RowAttr(9, 1, 20, 0x07));
  EXPECT_EQ(AttrAt(9, 21), 0x1F);
  EXPECT_EQ(Row(9, 1, 21), std::string(21, 'x'));
  EXPECT_EQ(AttrAt(10, 1), 0x1F);
}

TEST_F(MakewindTest, NoShadowLeftOfColumnFour) {
  for (int left : {1, 2, 3}) {
    FillScreen('x', 0x1F);
    Draw(5, left, 7, 20, 1, "", 0, 1);
    EXPECT_EQ(shadow_, 0) << left;
    EXPECT_EQ(AttrAt(9, 5), 0x1F) << left;
  }
}

TEST_F(MakewindTest, InsideOutWindowsNeitherHangNorStrayOffTheScreen) {
  const int boxes[][4] = {
      {10, 30, 5, 20}, {5, 30, 10, 20}, {10, 20, 5, 30}, {-5, -9, 40, 120}, {12, 40, 12, 40}};
  for (const auto& b : boxes) {
    Draw(b[0], b[1], b[2], b[3], 2, "title", 1, 1);
    EXPECT_EQ(explode_, 0);
    EXPECT_EQ(status_, 0);
  }
}

// Window draws what MAKEWIND draws for the same frame, colours, opening, shadow and title.
TEST_F(MakewindTest, WindowIsMakewindWithItsArgumentsAsValues) {
  struct Case {
    WindowStyle style;
    int explode, shadow;
  };
  const Case cases[] = {
      {{.fg = 1, .bg = 1}, 1, 0},
      {{.frame = 2, .fg = 0, .bg = 7, .shadow = true}, 1, 1},
      {{.frame = 4, .fg = 14, .bg = 9, .explode = false, .title = "TITLE"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style.frame);
    FillScreen('.', 0x07);
    Window(screen, 8, 20, 12, 50, c.style);
    const platform::CellBuffer drawn = screen.cells();
    FillScreen('.', 0x07);
    int explode = c.explode, shadow = c.shadow;
    MAKEWIND(screen, 8, 20, 12, 50, c.style.frame, c.style.fg, c.style.bg, explode, shadow,
             c.style.title, status_);
    EXPECT_TRUE(drawn == screen.cells());
  }
}

}  // namespace
}  // namespace toolkit
