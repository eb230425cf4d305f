#include "offline/toolkit/poplist.h"

#include "offline/toolkit/popmenu.h"
#include "offline/toolkit/screen_testing.h"
#include "platform/cellbuffer.h"
#include "platform/clock.h"
#include "platform/goldenscreen_testing.h"

namespace toolkit {
namespace {

using namespace toolkit::testing;

namespace keys = platform::keys;

// The zero keeps items 1 to 99 at seven characters, so a list of them fills columns 10 to 16 and
// the number can be read back from offset 5.
std::vector<std::string> NumberedItems(int n) {
  std::vector<std::string> items;
  for (int k = 1; k <= n; ++k)
    items.push_back("Item " + std::string(k < 10 ? "0" : "") + std::to_string(k));
  return items;
}

class PoplistTest : public ScreenTest {
 protected:
  // A list of `items` at "5:10": title row 6, rule row 7, item rows 8 on, left column 10.
  int Run(const std::vector<std::string>& items, int visible, int choice,
          const std::string& position = "5:10") {
    // Starting from 99 lets the check below prove that POPLIST set the status itself.
    int shadow = 0, status = 99;
    POPLIST(screen, "LIST", visible, static_cast<int>(items.size()), items, 1, 7, 14, 1, position,
            shadow, choice, status);
    EXPECT_EQ(status, 0);
    // Input left in the queue would mean that the list closed too early, and it would leak into
    // the next case on the same screen.
    EXPECT_TRUE(screen.scriptDone());
    EXPECT_FALSE(screen.pointerShown());
    return choice;
  }
};

TEST_F(PoplistTest, MenuLayoutCellByCell) {
  FillScreen('.', 0x07);
  const std::vector<std::string> items = {"  Help", "  Store Information", "  Quit"};
  int shadow = 1, choice = 1, status = 99;
  screen.PushKey(keys::kEnter);
  POPMENU(screen, "MAIN MENU", 3, items, 1, 7, 14, 1, "8:55", shadow, choice, status);
  EXPECT_EQ(choice, 1);
  // Width 19; interior rows 9 to 13, columns 55 to 73; frame style 4 around it; the rule under
  // the title without a scroll marker (all items fit); the current item in inverse video; the
  // shadow on columns 52 and 53 from row 9 to 15 and on row 15 up to column 73.
  EXPECT_TRUE(platform::testing::MatchesGoldenScreen(
      screen.cells(), "offline/toolkit/testdata/mainmenu.screen", 7, 16));
  EXPECT_EQ(shadow, 1);
}

TEST_F(PoplistTest, ScrollMarkersOnlyWhenTheListScrolls) {
  screen.PushKey(keys::kEnter);
  Run(NumberedItems(10), 4, 1);
  // Width 7 at columns 10 to 16; the marker starts at nearest(10 + 3 - 3).
  EXPECT_EQ(Row(7, 10, 16), " \x1E \xCD \x1F ");
  EXPECT_EQ(Row(12, 9, 17), "\xD4 \x1E \xCD \x1F \xBE");
  EXPECT_EQ(Row(8, 10, 16), "Item 01");
  EXPECT_EQ(Row(11, 10, 16), "Item 04");

  // Four items in four rows is the limit at which nothing scrolls. The screen is not cleared, so
  // the plain rules also prove that the earlier markers were drawn over.
  screen.PushKey(keys::kEnter);
  Run(NumberedItems(4), 4, 1);
  EXPECT_EQ(Row(7, 10, 16), Repeat(7, 0xCD));
  EXPECT_EQ(Row(12, 9, 17), "\xD4" + Repeat(7, 0xCD) + "\xBE");
}

TEST_F(PoplistTest, TextAfterANulIsNeitherShownNorMeasured) {
  // The explicit lengths, 17 and 2, carry the NULs into the strings; built from a plain literal,
  // each would end at its first NUL.
  const std::vector<std::string> items = {std::string("Apple\0hidden part", 17), "Fig",
                                          std::string("\0Z", 2)};
  screen.PushKey(keys::kDown);
  screen.PushKey(keys::kEnter);
  EXPECT_EQ(Run(items, 3, 1), 2);
  // Width 5 ("Apple"): the right border follows at column 15.
  EXPECT_EQ(Row(8, 10, 15), "Apple\xB3");
  EXPECT_EQ(Row(9, 10, 15), "Fig  \xB3");
  // A NUL in first place does not cut the item.
  EXPECT_EQ(Row(10, 10, 15), std::string("\0Z   \xB3", 6));
}

struct PlaceCase {
  const char* position;
  int titleRow, leftCol;
};

TEST_F(PoplistTest, PlacementFromRowColumnOrQuadrant) {
  // Width 19 ("  Store Information"), 3 items.
  const std::vector<std::string> items = {"  Help", "  Store Information", "  Quit"};
  // Rows 0 and 30 both put the top border on row 2 and so the title on row 3. Column -3 becomes 2,
  // while 99 centres the list. Quadrant 9 lands where 0 does.
  const PlaceCase cases[] = {
      {"8:55", 9, 55}, {" 8 : 55 ", 9, 55}, {"30:5", 3, 5},  {"0:5", 3, 5},
      {":", 3, 2},     {"4:-3", 5, 2},      {"4:99", 5, 30},  // centred: nearest(40 - 9.5) is 30
      {"0", 10, 31},   {"1", 5, 11},        {"3", 16, 51},   {"9", 10, 31},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.position);
    // Neighbouring cases can expect the same place, so a title left by the one before could pass
    // for the new one.
    screen.cells().Clear();
    screen.PushKey(keys::kEnter);
    Run(items, 3, 1, c.position);
    EXPECT_EQ(Row(c.titleRow, c.leftCol, c.leftCol + 18), "       LIST        ");
    EXPECT_EQ(CharAt(c.titleRow - 1, c.leftCol - 1), 0xD5);
  }
}

struct KeyCase {
  const char* name;
  int count, visible, choice;
  std::vector<std::string> keys;
  int expected;
  int tones;
};

TEST_F(PoplistTest, KeyRules) {
  const std::string F1 = keys::Function(1);
  // A list that scrolls stops Up and Down at its ends with a tone; one that fits wraps round. Page
  // Down from 1 goes to 5 and then to 10, since only items 9 and 10 are left below the view of 5
  // to 8; from the last page it goes to 1. When everything fits it goes straight to item 1, or
  // sounds the tone if that is already current.
  const KeyCase cases[] = {
      {"down wraps when all fit", 3, 3, 3, {keys::kDown}, 1, 0},
      {"up wraps when all fit", 3, 3, 1, {keys::kUp}, 3, 0},
      {"down stops at the end", 10, 4, 10, {keys::kDown}, 10, 1},
      {"up stops at the start", 10, 4, 1, {keys::kUp}, 1, 1},
      {"down scrolls", 10, 4, 4, {keys::kDown, keys::kDown}, 6, 0},
      {"page down", 10, 4, 1, {keys::kPageDown}, 5, 0},
      {"page down past the end", 10, 4, 1, {keys::kPageDown, keys::kPageDown}, 10, 0},
      {"page down on the last page", 10, 4, 10, {keys::kPageDown}, 1, 0},
      {"page down when all fit", 3, 3, 2, {keys::kPageDown}, 1, 0},
      {"page down when all fit on item 1", 3, 3, 1, {keys::kPageDown}, 1, 1},
      {"page up", 10, 4, 9, {keys::kPageUp}, 5, 0},
      {"page up on the first page", 10, 4, 2, {keys::kPageUp}, 10, 0},
      {"home", 10, 4, 7, {keys::kHome}, 1, 0},
      {"home on item 1", 10, 4, 1, {keys::kHome}, 1, 1},
      {"end", 10, 4, 2, {keys::kEnd}, 10, 0},
      {"end on the last item", 10, 4, 10, {keys::kEnd}, 10, 1},
      {"choice out of range", 10, 4, 0, {}, 1, 0},
      {"choice above the count", 10, 4, 11, {}, 1, 0},
      {"other extended key", 10, 4, 3, {F1, keys::kInsert}, 3, 2},
      {"more visible than items", 3, 9, 3, {keys::kDown}, 1, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen.ClearTones();
    screen.PushKeys(c.keys);
    screen.PushKey(keys::kEnter);
    EXPECT_EQ(Run(NumberedItems(c.count), c.visible, c.choice), c.expected);
    EXPECT_EQ(screen.errorTones(), c.tones);
    // Each error tone is three entries in tones(), so the case with two refused keys expects six.
    // Comparing the full size also rules out stray sounds.
    EXPECT_EQ(screen.tones().size(), static_cast<size_t>(3 * c.tones));
  }
  screen.PushKey(keys::kDown);
  screen.PushKey(keys::kEscape);
  EXPECT_EQ(Run(NumberedItems(10), 4, 3), 0);
}

TEST_F(PoplistTest, TheViewFollowsTheCurrentItem) {
  struct ViewCase {
    int choice;
    std::vector<std::string> keys;
    const char* top;  // the item on the first item row
  };
  const ViewCase cases[] = {
      {5, {}, "Item 05"},  // not in the first page: the view starts at it
      {9, {}, "Item 07"},  // fewer than a page follow it: the view ends at the last item
      {4, {keys::kDown}, "Item 02"},
      {3, {keys::kPageDown}, "Item 05"},
      {9, {keys::kPageUp}, "Item 03"},
      {5, {keys::kUp}, "Item 04"},
      {9, {keys::kHome}, "Item 01"},
      {1, {keys::kEnd}, "Item 07"},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.choice);
    screen.PushKeys(c.keys);
    screen.PushKey(keys::kEnter);
    const int chosen = Run(NumberedItems(10), 4, c.choice);
    EXPECT_EQ(Row(8, 10, 16), c.top);
    // The top item's number is parsed from its label: with "Item 07" on top and 9 chosen, the
    // highlight is expected on row 8 + (9 - 7) = 10.
    const int currentRow = 8 + (chosen - std::stoi(std::string(c.top).substr(5)));
    EXPECT_TRUE(RowAttr(currentRow, 10, 16, 0x17));
  }
}

TEST_F(PoplistTest, TypingSearchesFromTheNextItemIgnoringCaseAndLeadingBlanks) {
  const std::vector<std::string> items = {"  Help", "  Store Information", "stocker", "  Quit",
                                          "Quarry"};
  struct SearchCase {
    int choice;
    std::string typed;
    int expected;
    int tones;
  };
  // From item 5, "q" passes over items 1 to 3 and finds 4. A typed blank finds nothing although
  // items 1, 2 and 4 begin with blanks, because those are skipped before comparing.
  const SearchCase cases[] = {
      {1, "s", 2, 0}, {2, "s", 3, 0}, {3, "S", 2, 0},  // cycles round past the end
      {4, "q", 5, 0}, {5, "q", 4, 0}, {1, "x", 1, 1},  // no item: tone
      {2, "h", 1, 0}, {1, "h", 1, 1},                  // only the current item matches: tone
      {1, " ", 1, 1},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.typed + " from " + std::to_string(c.choice));
    screen.ClearTones();
    screen.PushKey(c.typed);
    screen.PushKey(keys::kEnter);
    EXPECT_EQ(Run(items, 3, c.choice), c.expected);
    EXPECT_EQ(screen.errorTones(), c.tones);
  }
  // The view moves to the item found.
  std::vector<std::string> many = NumberedItems(10);
  many[8] = "Zebra";
  screen.PushKey("z");
  screen.PushKey(keys::kEnter);
  EXPECT_EQ(Run(many, 4, 1), 9);
  EXPECT_EQ(Row(8, 10, 16), "Item 07");
}

// `enterAfter` is for events that only move the highlight. For a press that closes the list it has
// to stay false, or the Enter would remain queued and fail the check in Run.
struct MouseCase {
  const char* name;
  int count;
  std::vector<std::pair<int, int>> moves;  // pointer moves before the press
  std::pair<int, int> press;               // (0, 0): no press, Enter instead
  bool enterAfter;
  int expected;
};

// The list opens on item 1, so a page down shows as 5 and a page up as 10, while 0 means that the
// press closed the list. Away from the arrows, the upper marker row pages up and the bottom border
// pages down. When all items fit, both rows close the list, as the title row does.
TEST_F(PoplistTest, MouseRules) {
  // 10 items, 4 rows: title row 6, marker row 7 (" ▲ ═ ▼ " at columns 10 to 16), items on rows
  // 8 to 11, bottom border row 12 with the marker. All-fit list of 4: the same rows.
  const MouseCase cases[] = {
      {"pointer over another item makes it current", 10, {{9, 12}}, {0, 0}, true, 2},
      {"press on an item chooses it", 10, {}, {10, 16}, false, 3},
      {"press left of the frame is Escape", 10, {}, {9, 8}, false, 0},
      {"press right of the frame is Escape", 10, {}, {9, 18}, false, 0},
      {"press on the frame column is not", 10, {}, {7, 9}, true, 10},  // marker row: Page Up, acts
                                                                       // as End
      {"down arrow on the top marker row", 10, {}, {7, 15}, true, 5},
      {"up arrow on the top marker row", 10, {}, {7, 11}, true, 10},
      {"up arrow on the bottom border", 10, {}, {12, 11}, true, 10},
      {"down arrow on the bottom border", 10, {}, {12, 15}, true, 5},
      {"bottom border elsewhere", 10, {}, {12, 13}, true, 5},
      {"press on the title row", 10, {}, {6, 12}, false, 0},
      {"rule row when all fit", 4, {}, {7, 12}, false, 0},
      {"bottom border when all fit", 4, {}, {12, 12}, false, 0},
  };
  for (const MouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto [row, col] : c.moves) screen.PushMouseMove(row, col);
    if (c.press.first != 0) screen.PushMousePress(c.press.first, c.press.second);
    if (c.enterAfter) screen.PushKey(keys::kEnter);
    EXPECT_EQ(Run(NumberedItems(c.count), 4, 1), c.expected);
  }
}

// A mouse event the keyboard poll took is looked at before the list sleeps: the pointer over the
// second item makes it current with no sleep in between (a real wait would last until the next
// key).
TEST_F(PoplistTest, AMouseMoveIsServedBeforeTheListSleeps) {
  screen.PushMouseMove(9, 12);
  screen.PushKey(keys::kEnter);
  EXPECT_EQ(Run(NumberedItems(10), 4, 1), 2);
  EXPECT_EQ(screen.waitCount(), 0);
}

TEST_F(PoplistTest, KeysStillMoveTheHighlightUnderARestingPointer) {
  screen.PushMouseMove(8, 12);  // resting on item 1
  // The pointer sets the current item only when it moves. Were the resting pointer applied again
  // after each key, item 1 would return and Enter could not give 3.
  screen.PushKeys({keys::kDown, keys::kDown, keys::kEnter});
  EXPECT_EQ(Run(NumberedItems(10), 4, 1), 3);
}

TEST_F(PoplistTest, PressesMadeBeforeTheListOpenedAreDropped) {
  screen.PushMousePress(9, 12);
  screen.InKey();  // the press happens before the call
  screen.PushKey(keys::kEnter);
  EXPECT_EQ(Run(NumberedItems(10), 4, 1), 1);
}

TEST_F(PoplistTest, WorksWithoutAMouse) {
  platform::TestTextScreen noMouse(clock, false);
  noMouse.PushMousePress(9, 12);
  noMouse.PushKeys({keys::kDown, keys::kEnter});
  const std::vector<std::string> items = NumberedItems(5);
  int shadow = 0, choice = 1, status = 0;
  POPLIST(noMouse, "LIST", 4, 5, items, 1, 7, 14, 1, "5:10", shadow, choice, status);
  EXPECT_EQ(choice, 2);
}

// Nothing is queued here: with a count of 0 the call has to return at once and turn the 1 passed
// in into 0.
TEST_F(PoplistTest, NoItemsReturnsNothingChosen) { EXPECT_EQ(Run({}, 4, 1), 0); }

}  // namespace
}  // namespace toolkit
