#include "offline/toolkit/barmenu.h"

#include <cstdint>

#include "offline/toolkit/screen_testing.h"
#include "platform/cellbuffer.h"

namespace toolkit {
namespace {

using namespace toolkit::testing;

namespace keys = platform::keys;

// The help bar of the offline store manager.
const std::string kBar = "|   GENERAL   |   UPDATES    | STORE INFO | MANAGEMENT  |  SERVICES   |";

class BarmenuTest : public ScreenTest {
 protected:
  void SetUp() override {
    items = {{"General Help", "How Does it work?", "QUIT to Main Menu"},
             {"Updating To/From BBS", "Files Used"},
             {"Files Involved", "How to Update/Create Store Information", "File Updating on BBS"},
             {"Order Management", "Departments/Products Management", "Uploading to BBS"},
             {"Under Construction"}};
    counts = {3, 2, 3, 3, 1};
    widths = {15, 15, 15, 15, 15};
    FillScreen('Q', 0x08);
  }
  std::pair<int, int> Run() {
    int menu = 99, item = 99, status = 99;
    BARMENU(screen, kBar, 15, 1, 14, static_cast<int>(items.size()), widths, counts, items, menu,
            item, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(screen.scriptDone());
    EXPECT_FALSE(screen.pointerShown());
    return {menu, item};
  }
  std::vector<std::vector<std::string>> items;
  std::vector<int> counts;
  std::vector<int> widths;
};

TEST_F(BarmenuTest, OpenMenuLayoutAndWhatIsPutBack) {
  const platform::CellBuffer before = screen.cells();
  screen.PushSnapshot();
  screen.PushKey(keys::kRight);
  screen.PushKey(keys::kRight);
  screen.PushSnapshot();
  screen.PushKey(keys::kEscape);
  EXPECT_EQ(Run(), std::make_pair(0, 0));

  ASSERT_EQ(screen.snapshots().size(), 2u);
  const platform::CellBuffer& first = screen.snapshots()[0];
  EXPECT_EQ(first.RowText(2, 2, 1 + static_cast<int>(kBar.size())), kBar);
  EXPECT_EQ(first.At(2, 16).attr, 0x1F);
  for (int c = 2; c <= 15; ++c) EXPECT_EQ(first.At(2, c).attr, 241) << c;  // fg * 16 + bg, unmasked
  // Menu 1: interior rows 4 to 6 from column 3, as wide as "QUIT to Main Menu".
  EXPECT_EQ(first.RowText(3, 2, 20), "\xD5" + Repeat(17, 0xCD) + "\xB8");
  EXPECT_EQ(first.RowText(4, 2, 20), "\xB3General Help     \xB3");
  EXPECT_EQ(first.RowText(6, 2, 20), "\xB3QUIT to Main Menu\xB3");
  EXPECT_EQ(first.RowText(7, 2, 20), "\xD4" + Repeat(17, 0xCD) + "\xBE");
  EXPECT_EQ(first.At(4, 3).attr, 0x71);
  EXPECT_EQ(first.At(5, 3).attr, 0x1F);
  EXPECT_EQ(first.RowText(8, 2, 20), std::string(19, 'Q'));

  // Menu 3 open: menu 1's pull-down and highlight are gone again.
  const platform::CellBuffer& third = screen.snapshots()[1];
  EXPECT_EQ(third.RowText(4, 1, 29), std::string(29, 'Q'));
  EXPECT_EQ(third.At(2, 2).attr, 0x1F);
  EXPECT_EQ(third.At(2, 30).attr, 241);
  EXPECT_EQ(third.RowText(4, 31, 68), "Files Involved" + std::string(24, ' '));
  EXPECT_EQ(third.At(3, 30).ch, 0xD5);

  // On return everything is as before, the bar written in the colours found at (2, 2).
  platform::CellBuffer expected = before;
  for (size_t i = 0; i < kBar.size(); ++i)
    expected.Set(2, 2 + static_cast<int>(i), platform::Cell{static_cast<uint8_t>(kBar[i]), 0x08});
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c)
      ASSERT_EQ(screen.cells().At(r, c), expected.At(r, c)) << r << "," << c;
  }
}

struct BarKeyCase {
  const char* name;
  std::vector<std::string> keys;
  std::pair<int, int> expected;
  int tones;
};

TEST_F(BarmenuTest, KeyRules) {
  items[0] = {"Open", Repeat(15, 196), "Save", Repeat(10, 196), "Quit"};
  counts[0] = 5;
  const BarKeyCase cases[] = {
      {"enter chooses item 1 of menu 1", {}, {1, 1}, 0},
      {"escape", {keys::kDown, keys::kEscape}, {0, 0}, 0},
      {"right", {keys::kRight}, {2, 1}, 0},
      {"left wraps to the last menu", {keys::kLeft}, {5, 1}, 0},
      {"right wraps to the first menu", {keys::kLeft, keys::kRight}, {1, 1}, 0},
      {"down skips a separator", {keys::kDown}, {1, 3}, 0},
      {"up skips it back", {keys::kDown, keys::kUp}, {1, 1}, 0},
      {"a line of another width is an item", {keys::kDown, keys::kDown}, {1, 4}, 0},
      {"up wraps to the last item", {keys::kUp}, {1, 5}, 0},
      {"down wraps to the first", {keys::kUp, keys::kDown}, {1, 1}, 0},
      {"opening a menu starts on item 1",
       {keys::kRight, keys::kDown, keys::kLeft, keys::kRight},
       {2, 1},
       0},
      {"search moves without choosing", {keys::kRight, keys::kRight, "F"}, {3, 3}, 0},
      {"search is case-sensitive", {keys::kRight, keys::kRight, "f"}, {3, 1}, 1},
      {"search finding only the current item", {keys::kRight, keys::kRight, "H", "H"}, {3, 2}, 1},
      {"other extended keys", {keys::kHome, keys::kPageDown}, {1, 1}, 2},
  };
  for (const BarKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen.ClearTones();
    screen.PushKeys(c.keys);
    if (c.expected.first != 0) screen.PushKey(keys::kEnter);
    EXPECT_EQ(Run(), c.expected);
    EXPECT_EQ(screen.errorTones(), c.tones);
  }
}

TEST_F(BarmenuTest, LowerCaseSDoesNotFindAnItemWithACapitalS) {
  items[0] = {"General Help", "  Store Information", "Quit"};
  screen.PushKey("s");
  screen.PushKey("S");
  screen.PushKey(keys::kEnter);
  EXPECT_EQ(Run(), std::make_pair(1, 2));
  EXPECT_EQ(screen.errorTones(), 1);
}

struct BarMouseCase {
  const char* name;
  std::vector<std::pair<int, int>> moves;
  std::pair<int, int> press;
  bool enterAfter;
  std::pair<int, int> expected;
};

TEST_F(BarmenuTest, MouseRules) {
  // Slots of 14 columns from column 2: menu 3's title is columns 30 to 43, its pull-down has
  // interior rows 4 to 6 from column 31.
  const BarMouseCase cases[] = {
      {"pointer over a title opens it", {{2, 35}}, {0, 0}, true, {3, 1}},
      {"past the last title is the last menu", {{2, 79}}, {0, 0}, true, {5, 1}},
      {"press on the bar is ignored", {}, {2, 35}, true, {3, 1}},
      {"pointer over an item makes it current", {{5, 8}}, {0, 0}, true, {1, 2}},
      {"press on an item chooses it", {}, {6, 4}, false, {1, 3}},
      {"press on another menu's item", {{2, 31}}, {5, 40}, false, {3, 2}},
      {"press on the pull-down frame is Escape", {}, {7, 5}, false, {0, 0}},
      {"press elsewhere is Escape", {}, {20, 60}, false, {0, 0}},
  };
  for (const BarMouseCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto [row, col] : c.moves) screen.PushMouseMove(row, col);
    if (c.press.first != 0) screen.PushMousePress(c.press.first, c.press.second);
    if (c.enterAfter) screen.PushKey(keys::kEnter);
    EXPECT_EQ(Run(), c.expected);
  }
}

TEST_F(BarmenuTest, KeysStillWorkWithThePointerRestingOnTheBar) {
  screen.PushMouseMove(2, 5);  // over menu 1's title
  screen.PushKeys({keys::kRight, keys::kDown, keys::kEnter});
  EXPECT_EQ(Run(), std::make_pair(2, 2));
}

}  // namespace
}  // namespace toolkit
