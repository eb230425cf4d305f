#include "offline/toolkit/basics.h"

#include <functional>
#include <vector>

#include "offline/toolkit/barmenu.h"
#include "offline/toolkit/keycal.h"
#include "offline/toolkit/poplist.h"
#include "offline/toolkit/query.h"
#include "offline/toolkit/screen_testing.h"
#include "platform/clock.h"

namespace toolkit {
namespace {

using namespace toolkit::testing;

TEST(BasicsTest, NearestTakesHalvesToTheEvenNeighbour) {
  const std::pair<double, int> cases[] = {{2.5, 2},   {3.5, 4},    {-2.5, -2}, {4.5, 4},
                                          {30.5, 30}, {2.4999, 2}, {-0.6, -1}};
  for (auto [x, expected] : cases) EXPECT_EQ(Nearest(x), expected) << x;
}

TEST(BasicsTest, PositionStrings) {
  struct Case {
    const char* text;
    bool rowColumn;
    int row, column, quadrant;
  };
  const Case cases[] = {
      {"8:55", true, 8, 55, 0},     {"  8 : 55  ", true, 8, 55, 0},
      {":", true, 7, 0, 0},         {":12", true, 7, 12, 0},
      {"9:", true, 9, 0, 0},        {"x:y", true, 0, 0, 0},
      {"2.5:3.5", true, 2, 4, 0},   {"3", false, 0, 0, 3},
      {" 2 ", false, 0, 0, 2},      {"", false, 0, 0, 0},
      {"quadrant", false, 0, 0, 0}, {"99999999999:1", true, 100000, 1, 0},
  };
  for (const Case& c : cases) {
    const Position p = ReadPosition(c.text, 7);
    EXPECT_EQ(p.rowColumn, c.rowColumn) << c.text;
    EXPECT_EQ(p.row, c.row) << c.text;
    EXPECT_EQ(p.column, c.column) << c.text;
    EXPECT_EQ(p.quadrant, c.quadrant) << c.text;
  }
}

TEST(BasicsTest, ErrorToneIsThreeTones) {
  platform::TestClock clock;
  platform::TestTextScreen screen(clock);
  ErrorTone(screen);
  const std::vector<platform::TestTextScreen::ToneCall> expected = {{1000, 1}, {1500, 2}, {500, 1}};
  EXPECT_EQ(screen.tones(), expected);
}

// Every widget that waits for input sleeps until input comes: no clock tick wakes it.
TEST(BasicsTest, WidgetsSleepUntilInputComes) {
  const std::vector<std::string> items = {"One", "Two", "Three"};
  const std::vector<std::vector<std::string>> menus = {items, items};
  const std::pair<const char*, std::function<void(platform::TextScreen&)>> widgets[] = {
      {"POPLIST",
       [&](platform::TextScreen& s) {
         int shadow = 0, choice = 1, status = 0;
         POPLIST(s, "T", 2, 3, items, 1, 7, 14, 1, "0", shadow, choice, status);
       }},
      {"BARMENU",
       [&](platform::TextScreen& s) {
         int menu = 0, item = 0, status = 0;
         BARMENU(s, "| A | B |", 15, 1, 4, 2, {5, 5}, {3, 3}, menus, menu, item, status);
       }},
      {"QUERY",
       [&](platform::TextScreen& s) {
         int answer = 0;
         QUERY(s, 1, {"Go?"}, "0", "Q", "Yes", "y", "No", "n", 0, answer);
       }},
      {"KEYCAL",
       [&](platform::TextScreen& s) {
         int month = 1, year = 1995, shadow = 0, status = 0;
         KEYCAL(s, month, year, "0", 0, 7, shadow, status);
       }},
  };
  for (const auto& [name, run] : widgets) {
    SCOPED_TRACE(name);
    platform::TestClock clock;
    platform::TestTextScreen screen(clock);
    screen.PushPause(2000);
    screen.PushKey(platform::keys::kEnter);
    run(screen);
    EXPECT_TRUE(screen.scriptDone());
    EXPECT_GE(clock.waitedMilliseconds(), 2000);
    EXPECT_EQ(screen.longestWait(), 0) << "no wait with a time limit";
    EXPECT_LE(screen.waitCount(), 2);
  }
}

}  // namespace
}  // namespace toolkit
