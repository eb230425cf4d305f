#include "offline/toolkit/calendar.h"

#include <vector>

#include "offline/toolkit/keycal.h"
#include "offline/toolkit/screen_testing.h"
#include "platform/cellbuffer.h"

namespace toolkit {
namespace {

using namespace toolkit::testing;

namespace keys = platform::keys;

TEST(CalendarRulesTest, WeekdayOfTheFirstAndLeapYears) {
  struct Case {
    int month, year, weekday, days;
  };
  const Case cases[] = {
      {1, 1995, 0, 31}, {3, 2000, 3, 31}, {2, 1900, 4, 28},  {2, 2000, 2, 29}, {2, 1996, 4, 29},
      {2, 2100, 1, 28}, {1, 1, 1, 31},    {12, 1995, 5, 31}, {2, 0, 2, 29},    {9, 1752, 5, 30},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstWeekday(c.month, c.year), c.weekday) << c.month << "/" << c.year;
    EXPECT_EQ(DaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
  }
}

class CalendarTest : public ScreenTest {
 protected:
  int Draw(int month, int year, const std::string& position = "3:5", int shadow = 0) {
    int status = 99;
    CALENDAR(screen, month, year, position, 0, 7, shadow, status);
    return status;
  }
  // The 22 interior characters of a row of a calendar drawn at "3:5".
  std::string Line(int row) const { return Row(row, 5, 26); }
};

struct MonthCase {
  int year;
  std::vector<std::string> weeks;
};

TEST_F(CalendarTest, FebruaryOf1900And2000And1996) {
  const MonthCase cases[] = {
      {1900,
       {"             1  2  3  ", " 4  5  6  7  8  9  10 ", " 11 12 13 14 15 16 17 ",
        " 18 19 20 21 22 23 24 ", " 25 26 27 28          ", "                      "}},
      {2000,
       {"       1  2  3  4  5  ", " 6  7  8  9  10 11 12 ", " 13 14 15 16 17 18 19 ",
        " 20 21 22 23 24 25 26 ", " 27 28 29             ", "                      "}},
      {1996,
       {"             1  2  3  ", " 4  5  6  7  8  9  10 ", " 11 12 13 14 15 16 17 ",
        " 18 19 20 21 22 23 24 ", " 25 26 27 28 29       ", "                      "}},
  };
  for (const MonthCase& c : cases) {
    SCOPED_TRACE(c.year);
    screen.cells().Clear();
    EXPECT_EQ(Draw(2, c.year), 0);
    EXPECT_EQ(Line(3), " February " + std::string(6, ' ') + " " + std::to_string(c.year) + " ");
    EXPECT_EQ(Line(4), Repeat(22, 0xCD));
    EXPECT_EQ(Line(5), " S  M  T  W  T  F  S  ");
    EXPECT_EQ(Line(6), std::string(22, ' '));
    for (int week = 0; week < 6; ++week)
      EXPECT_EQ(Line(7 + week), c.weeks[static_cast<size_t>(week)]) << week;
    // Frame style 4 around interior rows 3 to 12, columns 5 to 26, black on light grey.
    EXPECT_EQ(Row(2, 4, 27), "\xD5" + Repeat(22, 0xCD) + "\xB8");
    EXPECT_EQ(Row(13, 4, 27), "\xD4" + Repeat(22, 0xCD) + "\xBE");
    for (int row = 2; row <= 13; ++row) EXPECT_TRUE(RowAttr(row, 4, 27, 0x70)) << row;
  }
}

TEST_F(CalendarTest, HeaderIsTwentyTwoCharacters) {
  Draw(9, 1995);
  EXPECT_EQ(Line(3), " September" + std::string(6, ' ') + " 1995 ");
  EXPECT_EQ(Row(3, 5, 27),
            " September" + std::string(6, ' ') + " 1995 \xB3");  // 22 and then the frame
  Draw(10, 1995);
  EXPECT_EQ(Line(3), " October " + std::string(7, ' ') + " 1995 ");  // "October " is 8 long
  Draw(5, 1995);
  EXPECT_EQ(Line(3), " May      " + std::string(6, ' ') + " 1995 ");
  // A year paged up past 9999 still leaves the frame alone.
  Draw(9, 10000);
  EXPECT_EQ(Row(3, 5, 27), " September" + std::string(5, ' ') + " 10000 \xB3");
}

TEST_F(CalendarTest, PlacementAndRefusals) {
  struct PlaceCase {
    const char* position;
    int top, left;
  };
  const PlaceCase cases[] = {{"0", 8, 28},   {"1", 3, 8},    {"3", 14, 48},
                             {"30:0", 2, 2}, {":99", 1, 30}, {" 4:6 ", 4, 6}};
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.position);
    screen.cells().Clear();
    EXPECT_EQ(Draw(1, 1995, c.position), 0);
    if (c.top > 1) {
      EXPECT_EQ(CharAt(c.top - 1, c.left - 1), 0xD5);
    }
    EXPECT_EQ(CharAt(c.top + 10, c.left + 22), 0xBE);
    EXPECT_EQ(Row(c.top, c.left, c.left + 9), " January  ");
  }
  screen.cells().Clear();
  const platform::CellBuffer blank = screen.cells();
  EXPECT_EQ(Draw(0, 1995), -2);
  EXPECT_EQ(Draw(13, 1995), -2);
  EXPECT_EQ(Draw(5, -1), -3);
  EXPECT_EQ(Draw(13, -1), -2);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(screen.cells().RowText(r), blank.RowText(r));
}

struct KeycalCase {
  const char* name;
  int month, year;
  std::vector<std::string> keys;
  int monthOut, yearOut, status, tones;
};

TEST_F(CalendarTest, KeycalKeys) {
  const KeycalCase cases[] = {
      {"enter", 6, 1995, {keys::kEnter}, 6, 1995, 0, 0},
      {"escape", 6, 1995, {keys::kEscape}, 6, 1995, -1, 0},
      {"right from december keeps the year", 12, 1995, {keys::kRight, keys::kEnter}, 1, 1995, 0, 0},
      {"left from january keeps the year", 1, 1995, {keys::kLeft, keys::kEscape}, 12, 1995, -1, 0},
      {"up and down change the year",
       3,
       1995,
       {keys::kUp, keys::kUp, keys::kDown, keys::kEnter},
       3,
       1996,
       0,
       0},
      {"not below year 0", 3, 1, {keys::kDown, keys::kDown, keys::kEnter}, 3, 0, 0, 1},
      {"other keys", 3, 1995, {"x", keys::kHome, keys::kEnter}, 3, 1995, 0, 2},
      {"bad month", 13, 1995, {}, 13, 1995, -2, 0},
      {"negative year", 1, -5, {}, 1, -5, -3, 0},
  };
  for (const KeycalCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen.ClearTones();
    screen.PushKeys(c.keys);
    int month = c.month, year = c.year, shadow = 1, status = 99;
    KEYCAL(screen, month, year, "3:5", 0, 7, shadow, status);
    EXPECT_EQ(month, c.monthOut);
    EXPECT_EQ(year, c.yearOut);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(screen.errorTones(), c.tones);
    EXPECT_TRUE(screen.scriptDone());
  }
  // The last month shown is the one drawn.
  screen.PushKeys({keys::kRight, keys::kEnter});
  int month = 12, year = 1995, shadow = 1, status = 0;
  KEYCAL(screen, month, year, "3:5", 0, 7, shadow, status);
  EXPECT_EQ(Line(3), " January  " + std::string(6, ' ') + " 1995 ");
  EXPECT_EQ(AttrAt(8, 2), 0x07);  // with its shadow
}

}  // namespace
}  // namespace toolkit
