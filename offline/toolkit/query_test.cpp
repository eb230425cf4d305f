/*
 * Scripts keys and mouse presses into a test screen, runs the QUERY and WARNING dialogs on it, and
 * checks the answer, the error tones and the cells left behind. Input has to be queued before the
 * call, because the dialog reads until a choice or Escape ends it. The box stays on the screen
 * afterwards, so text and colours can be read back by row and column.
 */
#include "offline/toolkit/query.h"

#include "offline/toolkit/screen_testing.h"
#include "offline/toolkit/warning.h"
#include "platform/goldenscreen_testing.h"

namespace toolkit {
namespace {

using namespace toolkit::testing;

namespace keys = platform::keys;

// The last line is 44 characters long and sets the box width, so changing its length moves the
// columns that the drawing and mouse tests expect.
const std::vector<std::string> kDeleteLines = {"You are about to Delete A file That ",
                                               "contains Information about your business", " ",
                                               "ARE YOU ABSOLUTELY SURE YOU WANT TO DO THIS?"};

class QueryTest : public ScreenTest {
 protected:
  // Runs WARNING on the input queued by the caller and returns the answer. It also checks that the
  // whole script was used up and that the mouse pointer is hidden again on return.
  int Warn(int answer = 0) {
    WARNING(screen, 4, kDeleteLines, "0", answer);
    EXPECT_TRUE(screen.scriptDone());
    EXPECT_FALSE(screen.pointerShown());
    return answer;
  }
};

TEST_F(QueryTest, WarningBoxCellByCell) {
  screen.PushKey(keys::kEnter);
  EXPECT_EQ(Warn(), 0);
  // Content width 44 (the longest line), box width 46; centred: interior rows 6 to 17 (12 rows),
  // columns 17 to 62, frame style 1 in white on red, the title blinking; the buttons on row 16,
  // each 8 wide in its own one-row frame, "Cancel" highlighted.
  EXPECT_TRUE(platform::testing::MatchesGoldenScreen(
      screen.cells(), "offline/toolkit/testdata/warning.screen", 4, 19));
}

// answerIn picks the button highlighted at the start, keys are typed in order, and tones is how
// many error tones they should cause.
struct AnswerCase {
  const char* name;
  int answerIn;
  std::vector<std::string> keys;
  int expected;
  int tones;
};

TEST_F(QueryTest, WarningKeys) {
  const AnswerCase cases[] = {
      {"enter takes cancel", 0, {keys::kEnter}, 0, 0},
      {"right then enter continues", 0, {keys::kRight, keys::kEnter}, 1, 0},
      {"left toggles too", 0, {keys::kLeft, keys::kEnter}, 1, 0},
      {"escape", 0, {keys::kEscape}, -1, 0},
      {"c moves to continue", 0, {"c", keys::kEnter}, 1, 0},
      {"C moves back", 0, {"c", "C", keys::kEnter}, 0, 0},
      {"any other answer highlights continue first", 7, {keys::kEnter}, 1, 0},
      {"other keys sound the tone", 0, {"x", keys::kDown, " ", keys::kEnter}, 0, 3},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one screen, so the tone count has to start from zero each time.
    screen.ClearTones();
    screen.PushKeys(c.keys);
    EXPECT_EQ(Warn(c.answerIn), c.expected);
    EXPECT_EQ(screen.errorTones(), c.tones);
  }
  // Escape ends the call while Continue is highlighted, so Cancel must be back in white on red and
  // Continue must carry the highlight 0x70.
  screen.PushKeys({"c", keys::kEscape});
  Warn();
  EXPECT_EQ(Row(16, 28, 35), " Cancel ");
  EXPECT_TRUE(RowAttr(16, 28, 35, 0x47));  // redrawn after the highlight moved
  EXPECT_TRUE(RowAttr(16, 44, 51, 0x70));
}

// The first button's list is y, the second's n and N. Y is in neither and sounds a tone; y while
// Yes is highlighted sounds one too, since a key counts only when it moves the highlight.
TEST_F(QueryTest, KeyListsAreExactAndOnlyMoveTowardsTheirButton) {
  const AnswerCase cases[] = {
      {"n moves to no", 0, {"n", keys::kEnter}, 1, 0},
      {"Y is no key at all", 0, {"Y", keys::kEnter}, 0, 1},
      {"y on yes already", 0, {"y", keys::kEnter}, 0, 1},
      {"y comes back", 0, {"n", "y", keys::kEnter}, 0, 0},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen.ClearTones();
    screen.PushKeys(c.keys);
    int answer = c.answerIn;
    QUERY(screen, 1, {"Save the file?"}, "0", "  Question ", " Yes", "y", "No", "nN", 2, answer);
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(screen.errorTones(), c.tones);
  }
}

TEST_F(QueryTest, ButtonsShareOneWidthAndThePlainLookIsBrown) {
  screen.PushKey(keys::kEnter);
  int answer = 0;
  QUERY(screen, 1, {"Go?"}, "3:10", "Ask", "Continue please", "", "Stop", "", 0, answer);
  // b = 15, content width 2 * 15 + 8 = 38, box width 40: interior rows 4 to 12, columns 10 to 49,
  // centre column nearest(10 + 19.5 + 0.5) = 30.
  EXPECT_EQ(CharAt(3, 9), 0xDA);
  EXPECT_EQ(CharAt(13, 50), 0xD9);
  EXPECT_TRUE(RowAttr(3, 9, 50, 0x60));
  EXPECT_EQ(Row(5, 10, 27), std::string(17, ' ') + "A");
  EXPECT_EQ(AttrAt(5, 27), 0x60);
  EXPECT_EQ(Row(8, 11, 13), "Go?");  // nearest(30 - 20 + 1)
  // Button row 4 + 1 + 6 = 11: button 1 at columns 11 to 25, button 2 at 34 to 48.
  EXPECT_EQ(Row(11, 11, 25), "Continue please");
  EXPECT_TRUE(RowAttr(11, 11, 25, 0x70));
  EXPECT_EQ(Row(11, 34, 48), "     Stop      ");  // "  Stop  " and then 3 blanks before, 4 after
  EXPECT_TRUE(RowAttr(11, 34, 48, 0x60));
  // The second button's own frame has its corner one row above and one column left of the button's
  // first cell at row 11, column 34.
  EXPECT_EQ(CharAt(10, 33), 0xDA);
}

// presses holds row and column pairs. enterAfter is set where the presses alone leave the box
// open, so an Enter is needed to end the call.
struct QueryMouseCase {
  const char* name;
  std::vector<std::pair<int, int>> presses;
  bool enterAfter;
  int expected;
};

TEST_F(QueryTest, WarningMouse) {
  // Box frame rows 5 and 18, columns 16 and 63; buttons on row 16: Cancel 28-35, Continue 44-51.
  const QueryMouseCase cases[] = {
      {"press on the highlighted button", {{16, 30}}, false, 0},
      {"press on its frame", {{17, 36}}, false, 0},
      {"press on the other button moves the highlight", {{15, 47}}, true, 1},
      {"and a second press chooses it", {{16, 47}, {16, 47}}, false, 1},
      {"press outside the box", {{3, 30}}, false, -1},
      {"press on the box frame is inside", {{18, 40}}, true, 0},
      {"press inside the box off the buttons", {{10, 40}}, true, 0},
  };
  for (const QueryMouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto [row, col] : c.presses) screen.PushMousePress(row, col);
    if (c.enterAfter) screen.PushKey(keys::kEnter);
    EXPECT_EQ(Warn(), c.expected);
  }
}

}  // namespace
}  // namespace toolkit
